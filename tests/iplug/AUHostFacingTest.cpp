// What a host written against the public API sees of the framework: editor edits reach its listeners (and
// its own parameter calls do not), parameter information strings are its own to release, render
// notifications through the host-side calls, and the errors for properties the unit does not serve.
#include "AUTestPlug.h"

#include <AudioToolbox/AudioUnitUtilities.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr AudioUnitScope kGlobal = kAudioUnitScope_Global;

// One event as the listener received it. The defaulted comparison is exact, floats included, so
// expected values must be narrowed to AudioUnitParameterValue first.
struct Heard
{
    AudioUnitEventType type;
    AudioUnitParameterID id;
    AudioUnitParameterValue value;
    bool operator==(const Heard&) const = default;
};

void Record(void* refCon, void*, const AudioUnitEvent* event, UInt64, AudioUnitParameterValue value)
{
    // Reading mParameter from the argument union is valid because Listening registers parameter
    // events only.
    static_cast<std::vector<Heard>*>(refCon)->push_back(
        {event->mEventType, event->mArgument.mParameter.mParameterID, value});
}

// An event listener registered for the three parameter events of every parameter of the unit.
struct Listening
{
    explicit Listening(AudioUnit unit)
    {
        // The address of heard goes to the listener as its refCon, so this object must stay where
        // it is while the listener exists. The interval is 0.05 s, and a granularity of zero keeps
        // value changes that follow each other closely as separate events; the edit test counts on
        // hearing both of its values.
        EXPECT_EQ(AUEventListenerCreate(Record, &heard, nullptr, nullptr, 0.05f, 0.0f, &listener), noErr);
        for (AudioUnitParameterID id = 0; id < kParamCount; ++id)
            for (AudioUnitEventType type :
                 {kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_BeginParameterChangeGesture,
                  kAudioUnitEvent_EndParameterChangeGesture})
            {
                AudioUnitEvent event{};
                event.mEventType = type;
                event.mArgument.mParameter = {unit, id, kGlobal, 0};
                EXPECT_EQ(AUEventListenerAddEventType(listener, nullptr, &event), noErr);
            }
    }
    // The destructor body runs before the members are destroyed, so the listener is gone before
    // the vector it writes to. Tests declare this object after the TestUnit, which makes it end
    // before the unit as well.
    ~Listening() { AUListenerDispose(listener); }
    // A copy would dispose the same listener twice, and the callback would still write to the
    // first object's vector.
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

    AUEventListenerRef listener = nullptr;
    std::vector<Heard> heard;
};

TEST(HostListeners, AnEditorEditIsBeginValueEnd)
{
    TestUnit u;
    Listening l(u.unit);
    u.plug->BeginInformHostOfParamChangeFromUI(kFrequencyIn);
    u.plug->SendParameterValueFromUI(kFrequencyIn, 0.25);
    u.plug->SendParameterValueFromUI(kFrequencyIn, 0.5);
    u.plug->EndInformHostOfParamChangeFromUI(kFrequencyIn);
    // The editor sends normalized values while listeners hear real ones, so the expected values go
    // through the parameter's own mapping and are then narrowed to float, as the event carries
    // them.
    const auto v1 =
        static_cast<AudioUnitParameterValue>(u.plug->GetParam(kFrequencyIn)->FromNormalized(0.25));
    const auto v2 = static_cast<AudioUnitParameterValue>(u.plug->GetParam(kFrequencyIn)->FromNormalized(0.5));
    const std::vector<Heard> expected = {{kAudioUnitEvent_BeginParameterChangeGesture, kFrequencyIn, v1},
                                         {kAudioUnitEvent_ParameterValueChange, kFrequencyIn, v1},
                                         {kAudioUnitEvent_ParameterValueChange, kFrequencyIn, v2},
                                         {kAudioUnitEvent_EndParameterChangeGesture, kFrequencyIn, v2}};
    // The begin event reads the value when it is sent: before the first change.
    ASSERT_EQ(l.heard.size(), 4u);
    // Only the type of the first event is compared; the v1 in the first expected row is never
    // checked. The other three must match in full, and the end event has to carry v2, the last
    // value sent.
    EXPECT_EQ(l.heard[0].type, kAudioUnitEvent_BeginParameterChangeGesture);
    EXPECT_EQ(std::vector<Heard>(l.heard.begin() + 1, l.heard.end()),
              std::vector<Heard>(expected.begin() + 1, expected.end()));
}

TEST(HostListeners, TheHostsOwnCallsNotifyNobody)
{
    TestUnit u;
    Listening l(u.unit);
    ASSERT_EQ(AudioUnitSetParameter(u.unit, kFrequencyIn, kGlobal, 0, 500, 0), noErr);
    // Second way for a host to set a value: a scheduled event. An immediate event is read from the
    // immediate member of the union, and the zeroed offset places it at the start of the buffer.
    AudioUnitParameterEvent event{};
    event.scope = kGlobal;
    event.parameter = kAttackIn;
    event.eventType = kParameterEvent_Immediate;
    event.eventValues.immediate.value = 7;
    ASSERT_EQ(AudioUnitScheduleParameters(u.unit, &event, 1), noErr);
    // The direct call is repeated on another parameter with the editor marked open, since that
    // state must not turn a host change into a notification either.
    u.plug->SetEditorOpen(true);
    ASSERT_EQ(AudioUnitSetParameter(u.unit, kSustainIn, kGlobal, 0, 50, 0), noErr);
    u.plug->SetEditorOpen(false);
    // The listener covers every parameter and all three event types, so an empty list rules out
    // gestures as well as value changes.
    EXPECT_TRUE(l.heard.empty());
}

// Under kAudioUnitParameterFlag_CFNameRelease the host releases both strings; thousands of queries with
// both released run clean under the address sanitizer, and the strings stay valid for the next query.
TEST(ParameterInfoStrings, TheHostOwnsWhatItIsToRelease)
{
    TestUnit u;
    for (int round = 0; round < 2000; ++round)
        for (AudioUnitParameterID id = 0; id < kParamCount; ++id)
        {
            // A fresh, zeroed record for each query, so no string pointer released in an earlier
            // pass can be mistaken for a new one.
            AudioUnitParameterInfo info{};
            UInt32 size = sizeof info;
            ASSERT_EQ(
                AudioUnitGetProperty(u.unit, kAudioUnitProperty_ParameterInfo, kGlobal, id, &info, &size),
                noErr);
            // Checked before any release: this flag is what hands the strings to the host, and
            // without it the releases below would take references the host does not own.
            ASSERT_TRUE(info.flags & kAudioUnitParameterFlag_CFNameRelease);
            char name[64] = {};
            // The conversion fails if the text does not fit the 64 bytes, so a cut-off name cannot
            // pass unnoticed.
            ASSERT_TRUE(CFStringGetCString(info.cfNameString, name, sizeof name, kCFStringEncodingUTF8));
            EXPECT_STREQ(name, u.plug->GetParam(static_cast<int>(id))->GetName());
            CFRelease(info.cfNameString);
            // unitName is read and released only for custom units, where the property defines it.
            if (info.unit == kAudioUnitParameterUnit_CustomUnit)
            {
                char unit[64] = {};
                ASSERT_TRUE(CFStringGetCString(info.unitName, unit, sizeof unit, kCFStringEncodingUTF8));
                EXPECT_STREQ(unit, u.plug->GetParam(static_cast<int>(id))->GetLabel());
                CFRelease(info.unitName);
            }
        }
}

// A host that releases neither: each query's unit name is one more reference to the same cached string,
// and the names are new each time; nothing else is kept.
TEST(ParameterInfoStrings, AHostThatReleasesNothingHoldsOnlyItsOwnReferences)
{
    TestUnit u;
    AudioUnitParameterInfo first{}, second{};
    UInt32 size = sizeof first;
    AudioUnitParameterID id = 0;
    // Stops at the first parameter with a custom unit and keeps both its strings for the checks
    // below. Names of the parameters passed over are released here; if none has a custom unit, id
    // ends at 9 and the assertion after the loop fails.
    for (; id < 9; ++id)
    {
        ASSERT_EQ(AudioUnitGetProperty(u.unit, kAudioUnitProperty_ParameterInfo, kGlobal, id, &first, &size),
                  noErr);
        if (first.unit == kAudioUnitParameterUnit_CustomUnit)
            break;
        CFRelease(first.cfNameString);
    }
    ASSERT_LT(id, 9u) << "a parameter with a unit name";
    // The absolute count includes references held inside the framework, so only its growth over
    // this baseline means anything.
    const CFIndex held = CFGetRetainCount(first.unitName);
    ASSERT_EQ(AudioUnitGetProperty(u.unit, kAudioUnitProperty_ParameterInfo, kGlobal, id, &second, &size),
              noErr);
    // A pointer comparison: both queries must return the same string object and not merely equal
    // text.
    EXPECT_EQ(second.unitName, first.unitName);
    EXPECT_EQ(CFGetRetainCount(first.unitName), held + 1);
    // A count of 1 means that the host's reference is the only one, so releasing the name frees
    // it.
    EXPECT_EQ(CFGetRetainCount(first.cfNameString), 1);
    EXPECT_EQ(CFGetRetainCount(second.cfNameString), 1);
    // Two releases on one object, one for each query that handed out a reference.
    CFRelease(first.unitName);
    CFRelease(second.unitName);
    CFRelease(first.cfNameString);
    CFRelease(second.cfNameString);
}

struct Notified
{
    std::vector<AudioUnitRenderActionFlags> flags;
};

OSStatus OnRender(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, UInt32, UInt32,
                  AudioBufferList*)
{
    // Stores the flags by value, because the pointer is only good during the callback.
    static_cast<Notified*>(refCon)->flags.push_back(*flags);
    return noErr;
}

// Input callback that supplies zeros. It treats each buffer as a single channel of floats, which
// matches the one-channel buffers built in the test below.
OSStatus Silence(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                 AudioBufferList* io)
{
    for (UInt32 c = 0; c < io->mNumberBuffers; ++c)
        for (UInt32 i = 0; i < frames; ++i)
            static_cast<float*>(io->mBuffers[c].mData)[i] = 0.0f;
    return noErr;
}

TEST(RenderNotify, HostSideCallsReachTheUnit)
{
    TestUnit u;
    Notified notified;
    ASSERT_EQ(AudioUnitAddRenderNotify(u.unit, OnRender, &notified), noErr);
    // Silence ignores its refCon, so null will do.
    AURenderCallbackStruct input{Silence, nullptr};
    ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                                   &input, sizeof input),
              noErr);
    ASSERT_EQ(AudioUnitInitialize(u.unit), noErr);
    float samples[2][64] = {};
    // AudioBufferList is declared with room for one buffer only. This struct has the same leading
    // layout with space for two, which is why its address can be passed as a list below.
    struct
    {
        UInt32 count = 2;
        AudioBuffer buffers[2];
    } list;
    // One channel per buffer, 64 floats or 256 bytes each, which is exactly the number of frames
    // rendered.
    for (int c = 0; c < 2; ++c)
        list.buffers[c] = {1, sizeof samples[c], samples[c]};
    AudioTimeStamp stamp{};
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    auto* io = reinterpret_cast<AudioBufferList*>(&list);
    ASSERT_EQ(AudioUnitRender(u.unit, &flags, &stamp, 0, 64, io), noErr);
    // The callback and refCon together identify the registration, so both must be the same as when
    // it was added.
    ASSERT_EQ(AudioUnitRemoveRenderNotify(u.unit, OnRender, &notified), noErr);
    ASSERT_EQ(AudioUnitRender(u.unit, &flags, &stamp, 0, 64, io), noErr);
    // The first render notifies twice, before and after; the render following the removal must add
    // nothing, so the total stays at 2.
    ASSERT_EQ(notified.flags.size(), 2u);
    // Tested as bits, since other flags may be set along with the phase.
    EXPECT_TRUE(notified.flags[0] & kAudioUnitRenderAction_PreRender);
    EXPECT_TRUE(notified.flags[1] & kAudioUnitRenderAction_PostRender);
}

// Properties the unit does not serve: kAudioUnitErr_InvalidProperty from every call, whatever the scope.
TEST(UnservedProperties, AnswerInvalidProperty)
{
    TestUnit u;
    // Eight properties in three scopes, with four calls for each pair.
    for (AudioUnitPropertyID id :
         {kAudioUnitProperty_CPULoad, kAudioUnitProperty_RenderQuality, kAudioUnitProperty_IconLocation,
          kAudioUnitProperty_PresentationLatency, kAudioUnitProperty_DependentParameters,
          kAudioUnitProperty_NickName, kAudioUnitProperty_HostCallbacks, kAudioUnitProperty_ElementName})
        for (AudioUnitScope scope : {kAudioUnitScope_Global, kAudioUnitScope_Input, kAudioUnitScope_Output})
        {
            UInt32 size = 0;
            Boolean writable = false;
            char data[64] = {};
            EXPECT_EQ(AudioUnitGetPropertyInfo(u.unit, id, scope, 0, &size, &writable),
                      kAudioUnitErr_InvalidProperty)
                << id;
            // Set again to the full 64 bytes, because the info call above was given the same
            // variable to write to.
            size = sizeof data;
            EXPECT_EQ(AudioUnitGetProperty(u.unit, id, scope, 0, data, &size), kAudioUnitErr_InvalidProperty)
                << id;
            // Null data is how a host asks for the size alone; that form must be refused too and
            // not answered with a size.
            EXPECT_EQ(AudioUnitGetProperty(u.unit, id, scope, 0, nullptr, &size),
                      kAudioUnitErr_InvalidProperty)
                << id;
            EXPECT_EQ(AudioUnitSetProperty(u.unit, id, scope, 0, data, sizeof data),
                      kAudioUnitErr_InvalidProperty)
                << id;
        }
}
} // namespace
