// End to end through the public API: the test component is found by discovery, opened by its factory and
// by its Component Manager entry, its properties read and set, audio rendered, and closed.
#include "TestGainProperties.h"

#include "TestGainSearch.h"

#include <AudioToolbox/AudioToolbox.h>
#include <CoreFoundation/CoreFoundation.h>
#include <QuarnelPlatform/ComponentBundle.h>
#include <QuarnelPlatform/ComponentEntry.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The length of every StereoBuffers channel and Render's default slice, so a plain Render asks for
// exactly as many frames as the buffers hold.
constexpr UInt32 kFrames = 64;

std::string PathOf(CFURLRef url)
{
    char buffer[2048];
    return CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(buffer), sizeof buffer)
               ? buffer
               : "<none>";
}

// The signal fed to the unit: 1, 2, 3 and so on in channel 0, the same values negated in the
// other. No sample is zero and no two in a channel are alike, so silence, swapped channels or
// shifted frames all fail the comparison. The ramp restarts at 1 on each call, because the time
// stamp is ignored.
OSStatus Ramp(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
              AudioBufferList* io)
{
    for (UInt32 c = 0; c < io->mNumberBuffers; ++c)
        for (UInt32 i = 0; i < frames; ++i)
            static_cast<float*>(io->mBuffers[c].mData)[i] =
                static_cast<float>(i + 1) * (c == 0 ? 1.0f : -1.0f);
    return noErr;
}

// Two non-interleaved channels; null data asks the unit for its own buffers.
struct StereoBuffers
{
    // The member initialisers have run by now, so both the list and the sample vectors exist. The
    // byte size is filled in even when the data pointer is null, which tells the unit how much
    // room each channel needs: 64 frames of 4 bytes, 256 in all.
    explicit StereoBuffers(bool ownData)
    {
        list->mNumberBuffers = 2;
        for (int c = 0; c < 2; ++c)
            list->mBuffers[c] = {1, kFrames * sizeof(float), ownData ? samples[c].data() : nullptr};
    }
    // The list came from calloc, so free releases it. The vectors free the samples, and buffers
    // the unit put into the list stay the unit's.
    ~StereoBuffers() { std::free(list); }
    // A copy would free the same list twice, and its data pointers would lead into the other
    // object's samples.
    StereoBuffers(const StereoBuffers&) = delete;
    StereoBuffers& operator=(const StereoBuffers&) = delete;
    // Reads through the list and not through the vectors, so it also sees buffers the unit
    // supplied. With null data it may be called only after a successful render has filled in the
    // pointers.
    float At(int c, UInt32 i) const { return static_cast<const float*>(list->mBuffers[c].mData)[i]; }

    // Allocated as the API expects: the header and one AudioBuffer per channel.
    AudioBufferList* list = static_cast<AudioBufferList*>(
        std::calloc(1, offsetof(AudioBufferList, mBuffers) + 2 * sizeof(AudioBuffer)));
    std::vector<float> samples[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
};

// Finds the component for each test but opens nothing, so that a test can choose between the
// factory, through Open, and the Component Manager entry. Whichever way fills unit, TearDown
// closes it.
class Host : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kSearchPathSet);
        component = AudioComponentFindNext(nullptr, &kTestGain);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests use
        // component without checking it again.
        ASSERT_NE(component, nullptr) << "TestGain.component not found in " << QUARNEL_TEST_COMPONENT_DIR;
    }
    void Open() { ASSERT_EQ(AudioComponentInstanceNew(component, &unit), noErr); }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion and for tests that open nothing. A null unit
        // means there is nothing to close.
        if (unit != nullptr)
        {
            EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
        }
    }
    // Needs an open unit. The input callback goes in before initialisation, and Render succeeds
    // only after both.
    void PrepareToRender()
    {
        AURenderCallbackStruct input{Ramp, nullptr};
        ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                                       &input, sizeof input),
                  noErr);
        ASSERT_EQ(AudioUnitInitialize(unit), noErr);
    }
    // Returns the status without asserting, because some tests expect a particular error. Every
    // call renders output bus 0 at sample time 0, the only time field marked valid.
    OSStatus Render(StereoBuffers& buffers, UInt32 frames = kFrames)
    {
        AudioTimeStamp stamp{};
        stamp.mFlags = kAudioTimeStampSampleTimeValid;
        AudioUnitRenderActionFlags flags = 0;
        return AudioUnitRender(unit, &flags, &stamp, 0, frames, buffers.list);
    }

    AudioComponent component = nullptr;
    AudioUnit unit = nullptr;
};

TEST_F(Host, DiscoveredComponentCarriesItsInfoPlistIdentity)
{
    const AudioComponentDescription any{};
    bool seen = false;
    // The walk has no early exit, so it also shows that the enumeration comes to an end with null.
    for (AudioComponent c = AudioComponentFindNext(nullptr, &any); c != nullptr;
         c = AudioComponentFindNext(c, &any))
        seen = seen || c == component;
    EXPECT_TRUE(seen) << "a zero description matches every component";

    AudioComponentDescription description{};
    ASSERT_EQ(AudioComponentGetDescription(component, &description), noErr);
    EXPECT_EQ(description.componentType, 0x61756678u);
    CFStringRef name = nullptr;
    ASSERT_EQ(AudioComponentCopyName(component, &name), noErr);
    EXPECT_TRUE(CFEqual(name, CFSTR("Quarnel Tests: TestGain")));
    // The Copy call handed over a reference, which is the caller's to release.
    CFRelease(name);
    UInt32 version = 0;
    ASSERT_EQ(AudioComponentGetVersion(component, &version), noErr);
    EXPECT_EQ(version, 65538u);
}

// Where the bundle lies comes from discovery's own record; a registered factory has none.
TEST_F(Host, TheComponentsBundleURLIsDiscoverysRecord)
{
    CFURLRef url = nullptr;
    ASSERT_EQ(QuarnelAudioComponentCopyBundleURL(component, &url), noErr);
    ASSERT_NE(url, nullptr);
    EXPECT_TRUE(CFURLHasDirectoryPath(url));
    const std::string path = PathOf(url);
    // The path is already a string of its own, so the URL can go before the checks below.
    CFRelease(url);
    const std::string tail = "/TestGain.component";
    EXPECT_TRUE(path.size() > tail.size() &&
                path.compare(path.size() - tail.size(), tail.size(), tail) == 0 && path.front() == '/')
        << path;

    // A component that exists only through registration. Its factory may return null because this
    // test asks for the bundle URL and never opens it.
    const AudioComponentDescription registered{kAudioUnitType_Effect, 0x72654275 /* reBu */, 0x51747374, 0,
                                               0};
    const AudioComponent own = AudioComponentRegister(
        &registered, CFSTR("registered"), 1,
        [](const AudioComponentDescription*) -> AudioComponentPlugInInterface* { return nullptr; });
    ASSERT_NE(own, nullptr);
    // A non-null filler, never dereferenced. The null found afterwards must therefore have been
    // written by the call, which reports success: having no bundle is an answer, while a null
    // argument is an error.
    url = reinterpret_cast<CFURLRef>(&url);
    EXPECT_EQ(QuarnelAudioComponentCopyBundleURL(own, &url), noErr);
    EXPECT_EQ(url, nullptr);
    EXPECT_EQ(QuarnelAudioComponentCopyBundleURL(nullptr, &url), kAudio_ParamError);
    EXPECT_EQ(QuarnelAudioComponentCopyBundleURL(component, nullptr), kAudio_ParamError);
}

TEST_F(Host, PropertiesReadAndSetWithListeners)
{
    Open();
    EXPECT_EQ(AudioComponentInstanceGetComponent(unit), component);

    AudioStreamBasicDescription format{};
    UInt32 size = sizeof format;
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format,
                                   &size),
              noErr);
    // The size goes in as the room available and comes back as the bytes written: one 8-byte
    // double and eight 4-byte fields make 40.
    EXPECT_EQ(size, 40u);
    EXPECT_EQ(format.mFormatID, kAudioFormatLinearPCM);
    EXPECT_EQ(format.mFormatFlags, 41u);
    EXPECT_EQ(format.mChannelsPerFrame, 2u);
    // The same property in a scope that does not carry it must be refused by its scope.
    EXPECT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Global, 0, &format,
                                   &size),
              kAudioUnitErr_InvalidScope);

    UInt32 infoSize = 0;
    Boolean writable = false;
    ASSERT_EQ(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global,
                                       0, &infoSize, &writable),
              noErr);
    EXPECT_EQ(infoSize, 4u);
    EXPECT_TRUE(writable);
    EXPECT_EQ(AudioUnitGetPropertyInfo(unit, 9999, kAudioUnitScope_Global, 0, &infoSize, &writable),
              kAudioUnitErr_InvalidProperty);

    // Keeps the number of calls and the arguments of the latest one, so a second, unwanted call is
    // noticed.
    struct Heard
    {
        int calls = 0;
        AudioUnit unit = nullptr;
        AudioUnitPropertyID id = 0;
    };
    // One listener function registered twice, told apart only by its user data. That is what
    // separates the two ways of removal below: one takes out a single pair of function and data,
    // the other goes by the function alone.
    Heard a, b;
    const AudioUnitPropertyListenerProc listener =
        [](void* user, AudioUnit u, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement)
    {
        auto* heard = static_cast<Heard*>(user);
        ++heard->calls;
        heard->unit = u;
        heard->id = id;
    };
    ASSERT_EQ(AudioUnitAddPropertyListener(unit, kAudioUnitProperty_MaximumFramesPerSlice, listener, &a),
              noErr);
    ASSERT_EQ(AudioUnitAddPropertyListener(unit, kAudioUnitProperty_MaximumFramesPerSlice, listener, &b),
              noErr);
    const UInt32 frames = 512;
    ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                   &frames, sizeof frames),
              noErr);
    // The count is read straight after the set returns, so listeners have to be called within the
    // set itself.
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.unit, unit) << "the listener hears the host's own instance";
    EXPECT_EQ(a.id, static_cast<AudioUnitPropertyID>(kAudioUnitProperty_MaximumFramesPerSlice));

    ASSERT_EQ(AudioUnitRemovePropertyListenerWithUserData(unit, kAudioUnitProperty_MaximumFramesPerSlice,
                                                          listener, &a),
              noErr);
    // Sets the same 512 again. Listener b still goes from 1 to 2, so a set notifies even when the
    // value stays as it was, and the removed a stays at 1.
    ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                   &frames, sizeof frames),
              noErr);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 2);
    // Without user data the function is removed for b as well, whose count then stays at 2.
    ASSERT_EQ(AudioUnitRemovePropertyListener(unit, kAudioUnitProperty_MaximumFramesPerSlice, listener),
              noErr);
    ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                   &frames, sizeof frames),
              noErr);
    EXPECT_EQ(b.calls, 2);

    UInt32 got = 0;
    size = sizeof got;
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                   &got, &size),
              noErr);
    EXPECT_EQ(got, 512u);
}

TEST_F(Host, RendersThroughTheRenderCallbackWithHostAndUnitBuffers)
{
    Open();
    // Before initialisation even a well-formed request has to be refused.
    StereoBuffers early(true);
    EXPECT_EQ(Render(early), kAudioUnitErr_Uninitialized);
    PrepareToRender();
    // 0.5 and its products with the small whole numbers of the ramp are exact in a float, which is
    // why the samples can be compared with plain equality.
    ASSERT_EQ(AudioUnitSetParameter(unit, kTestGainParam_Gain, kAudioUnitScope_Global, 0, 0.5f, 0), noErr);
    AudioUnitParameterValue gain = 0;
    ASSERT_EQ(AudioUnitGetParameter(unit, kTestGainParam_Gain, kAudioUnitScope_Global, 0, &gain), noErr);
    EXPECT_EQ(gain, 0.5f);

    for (bool hostBuffers : {true, false})
    {
        StereoBuffers buffers(hostBuffers);
        ASSERT_EQ(Render(buffers), noErr);
        ASSERT_NE(buffers.list->mBuffers[0].mData, nullptr);
        // With host buffers the pointer must still be the host's own. With null data the unit must
        // have supplied another one, since the vectors were never offered to it.
        EXPECT_EQ(hostBuffers, buffers.list->mBuffers[0].mData == buffers.samples[0].data());
        // The first frame gives 0.5 and -0.5, the last, with i at 63, gives 32 and -32.
        for (UInt32 i = 0; i < kFrames; ++i)
        {
            EXPECT_EQ(buffers.At(0, i), 0.5f * static_cast<float>(i + 1));
            EXPECT_EQ(buffers.At(1, i), -0.5f * static_cast<float>(i + 1));
        }
    }

    // The zeroed event leaves element and buffer offset at 0, so the new gain holds from the first
    // frame of the next render.
    AudioUnitParameterEvent event{};
    event.scope = kAudioUnitScope_Global;
    event.parameter = kTestGainParam_Gain;
    event.eventType = kParameterEvent_Immediate;
    event.eventValues.immediate.value = 2.0f;
    ASSERT_EQ(AudioUnitScheduleParameters(unit, &event, 1), noErr);
    StereoBuffers doubled(true);
    ASSERT_EQ(Render(doubled), noErr);
    // Frame 9 of the ramp is 10, and 10 * 2 = 20. The earlier gain of 0.5 would have left 5.
    EXPECT_EQ(doubled.At(0, 9), 20.0f);

    // The buffers hold 64 frames, so the unit has to refuse 4096 before it writes a single sample.
    StereoBuffers tooLong(true);
    EXPECT_EQ(Render(tooLong, 4096), kAudioUnitErr_TooManyFramesToProcess);
    EXPECT_EQ(AudioUnitReset(unit, kAudioUnitScope_Global, 0), noErr);
    EXPECT_EQ(AudioUnitUninitialize(unit), noErr);
}

// The component links the same CoreFoundation and host-side libraries: it finds its own bundle in the
// registry the host side filled, its objects have the host's type IDs, and its calls into the host side
// reach the host's instance.
TEST_F(Host, ComponentSharesTheHostsCoreFoundationAndHostSide)
{
    Open();
    CFBundleRef own = nullptr;
    UInt32 size = sizeof own;
    ASSERT_EQ(AudioUnitGetProperty(unit, kTestGainProperty_OwnBundle, kAudioUnitScope_Global, 0, &own, &size),
              noErr);
    ASSERT_NE(own, nullptr);
    // The very same object, not an equal one: both sides look in one bundle registry. Neither
    // side's reference is released here.
    EXPECT_EQ(own, CFBundleGetBundleWithIdentifier(CFSTR(TEST_GAIN_BUNDLE_ID)));

    CFURLRef resources = nullptr;
    size = sizeof resources;
    ASSERT_EQ(AudioUnitGetProperty(unit, kTestGainProperty_ResourcesURL, kAudioUnitScope_Global, 0,
                                   &resources, &size),
              noErr);
    // Type IDs are handed out at run time, so equal IDs show that both sides use one
    // CoreFoundation.
    EXPECT_EQ(CFGetTypeID(resources), CFURLGetTypeID());
    EXPECT_EQ(PathOf(resources),
              std::string(QUARNEL_TEST_COMPONENT_DIR) + "/TestGain.component/Contents/Resources");
    // Unlike the bundle above, this URL comes with a reference that the host has to release.
    CFRelease(resources);

    CFTypeID stringType = 0;
    size = sizeof stringType;
    ASSERT_EQ(AudioUnitGetProperty(unit, kTestGainProperty_StringTypeID, kAudioUnitScope_Global, 0,
                                   &stringType, &size),
              noErr);
    EXPECT_EQ(stringType, CFStringGetTypeID());

    // A value unlike the 1024 an untouched unit reports, so the answer can only come from the
    // instance set here.
    const UInt32 frames = 333;
    ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                   &frames, sizeof frames),
              noErr);
    UInt32 viaHost = 0;
    size = sizeof viaHost;
    ASSERT_EQ(AudioUnitGetProperty(unit, kTestGainProperty_MaxFramesViaHost, kAudioUnitScope_Global, 0,
                                   &viaHost, &size),
              noErr);
    EXPECT_EQ(viaHost, 333u);
}

TEST_F(Host, ComponentManagerEntryServesTheSameUnit)
{
    // Takes the place of Open. It fills the same member, so TearDown closes this instance too.
    ASSERT_EQ(QuarnelAudioComponentInstanceNewWithEntry(component, "TestGain_Entry", &unit), noErr);
    EXPECT_NE(GetComponentInstanceStorage(unit), nullptr) << "open set the instance's storage";
    EXPECT_EQ(AudioComponentInstanceGetComponent(unit), component);
    EXPECT_NE(QuarnelAudioComponentGetSymbol(component, "TestGain_Entry"), nullptr);

    // Set before initialisation, so the render below also shows that initialising keeps the value:
    // frame 3 of the ramp is 4, and 4 * 0.25 = 1.
    ASSERT_EQ(AudioUnitSetParameter(unit, kTestGainParam_Gain, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);
    AudioUnitParameterValue gain = 0;
    ASSERT_EQ(AudioUnitGetParameter(unit, kTestGainParam_Gain, kAudioUnitScope_Global, 0, &gain), noErr);
    EXPECT_EQ(gain, 0.25f);
    PrepareToRender();
    StereoBuffers buffers(true);
    ASSERT_EQ(Render(buffers), noErr);
    EXPECT_EQ(buffers.At(0, 3), 1.0f);

    // The component's own call back into the host side goes through the entry too.
    UInt32 viaHost = 0;
    UInt32 size = sizeof viaHost;
    EXPECT_EQ(AudioUnitGetProperty(unit, kTestGainProperty_MaxFramesViaHost, kAudioUnitScope_Global, 0,
                                   &viaHost, &size),
              noErr);
    // Nothing in this test sets the limit, so this is the value the unit starts with.
    EXPECT_EQ(viaHost, 1024u);

    // The entry refuses what it does not serve.
    UInt32 infoSize = 0;
    // Reading a property through this entry worked just above. What is refused is the call that
    // asks for a property's information, which the factory's interface does answer.
    EXPECT_EQ(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                       &infoSize, nullptr),
              badComponentSelector);
    EXPECT_EQ(AudioUnitUninitialize(unit), noErr);
}

TEST_F(Host, MissingEntrySymbolFailsCleanly)
{
    // Starts non-null to show that a failed opening clears the result. It is a local variable, so
    // TearDown has nothing to close.
    AudioUnit none = reinterpret_cast<AudioUnit>(1);
    EXPECT_EQ(QuarnelAudioComponentInstanceNewWithEntry(component, "NoSuch_Entry", &none),
              kAudioUnitErr_FailedInitialization);
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(AudioComponentFindNext(nullptr, &kTestGain), nullptr) << "the component stays usable";
}
} // namespace
