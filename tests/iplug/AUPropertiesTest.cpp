/*
 * Exercises the unit's properties as a host does: the status for a bad ID, scope, element, size or
 * pointer, the values of a fresh unit, and the effect of a set call on the plug and its listeners.
 * Tables of cases feed the parameterised tests, and the single tests follow sequences where the
 * order of calls counts. Effects are read from the plug object: its sample rate, block size, buses
 * and the list of calls it recorded. Two things outlive a TestUnit and need care when tests are
 * added: the list filled by the listener function, and the bundle registered for the view test.
 */
#include "AUTestPlug.h"

#include <QuarnelPlatform/CFBundleRegistry.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr AudioUnitScope kGlobal = kAudioUnitScope_Global;
constexpr AudioUnitScope kIn = kAudioUnitScope_Input;
constexpr AudioUnitScope kOut = kAudioUnitScope_Output;

struct StatusCase
{
    const char* what;
    AudioUnitPropertyID id;
    AudioUnitScope scope;
    AudioUnitElement element;
    // The size the host claims to have, which may be smaller than the buffer really passed.
    UInt32 size;
    OSStatus status;
};

class PropertyStatus : public testing::TestWithParam<StatusCase>
{
};

// Checks run in a fixed order: property ID, then scope and element, then size. Property 999 with
// scope 7, element 9 and size 0 is wrong in each respect and reports the unknown property. A
// stream format in global scope with size 1 reports the scope.
TEST_P(PropertyStatus, ScopeAndElementFirstThenSize)
{
    const StatusCase& c = GetParam();
    TestUnit u;
    // Large enough for the biggest size in the table and aligned for the pointers and doubles
    // written into it.
    alignas(16) unsigned char buffer[256] = {};
    UInt32 size = c.size;
    const OSStatus status = AudioUnitGetProperty(u.unit, c.id, c.scope, c.element, buffer, &size);
    EXPECT_EQ(status, c.status);
    // Class info hands the caller a reference to release. The other successful cases return a
    // plain number or the plug object's pointer, which must not be released.
    if (status == noErr && c.id == kAudioUnitProperty_ClassInfo)
        CFRelease(*reinterpret_cast<CFTypeRef*>(buffer));
}

// Limits are tested at their edges. There is one input bus and two output buses, so input element
// 1 and output element 2 are the first invalid ones; the names count buses from 1. A stream format
// needs 40 bytes, so 39 is refused, and parameter info needs 104, so 103 is. Frequency is a valid
// parameter without value strings, hence an invalid property, while ID 9 is an invalid parameter.
// Class info and the plug object ignore scope and element.
INSTANTIATE_TEST_SUITE_P(
    Properties, PropertyStatus,
    testing::Values(
        StatusCase{"unknown property", 999, kGlobal, 0, 256, kAudioUnitErr_InvalidProperty},
        StatusCase{"unknown before a bad scope", 999, 7, 9, 0, kAudioUnitErr_InvalidProperty},
        StatusCase{"class info in any scope and element", kAudioUnitProperty_ClassInfo, 7, 9, 8, noErr},
        StatusCase{"sample rate in group scope", kAudioUnitProperty_SampleRate, kAudioUnitScope_Group, 0, 8,
                   kAudioUnitErr_InvalidScope},
        StatusCase{"sample rate global element 1", kAudioUnitProperty_SampleRate, kGlobal, 1, 8,
                   kAudioUnitErr_InvalidElement},
        StatusCase{"sample rate of output bus 2", kAudioUnitProperty_SampleRate, kOut, 1, 8, noErr},
        StatusCase{"stream format in global scope", kAudioUnitProperty_StreamFormat, kGlobal, 0, 40,
                   kAudioUnitErr_InvalidScope},
        StatusCase{"stream format of output bus 3", kAudioUnitProperty_StreamFormat, kOut, 2, 40,
                   kAudioUnitErr_InvalidElement},
        StatusCase{"stream format of input bus 2", kAudioUnitProperty_StreamFormat, kIn, 1, 40,
                   kAudioUnitErr_InvalidElement},
        StatusCase{"stream format, scope before size", kAudioUnitProperty_StreamFormat, kGlobal, 0, 1,
                   kAudioUnitErr_InvalidScope},
        StatusCase{"stream format too small", kAudioUnitProperty_StreamFormat, kOut, 1, 39,
                   kAudio_ParamError},
        StatusCase{"sample rate too small", kAudioUnitProperty_SampleRate, kGlobal, 0, 4, kAudio_ParamError},
        StatusCase{"parameter info of ID 9", kAudioUnitProperty_ParameterInfo, kGlobal, 9, 104,
                   kAudioUnitErr_InvalidParameter},
        StatusCase{"parameter info too small", kAudioUnitProperty_ParameterInfo, kGlobal, kModeIn, 103,
                   kAudio_ParamError},
        StatusCase{"value strings of Freq", kAudioUnitProperty_ParameterValueStrings, kGlobal, kFrequencyIn,
                   8, kAudioUnitErr_InvalidProperty},
        StatusCase{"channel list too small", kAudioUnitProperty_SupportedNumChannels, kGlobal, 0, 4,
                   kAudio_ParamError},
        StatusCase{"render callback in output scope", kAudioUnitProperty_SetRenderCallback, kOut, 0, 16,
                   kAudioUnitErr_InvalidScope},
        StatusCase{"plug-in object in any scope", iplug::IPlugAU::kPlugObjectPropertyID, 5, 77, 8, noErr},
        StatusCase{"plug-in object too small", iplug::IPlugAU::kPlugObjectPropertyID, kGlobal, 0, 7,
                   kAudio_ParamError}),
    [](const testing::TestParamInfo<StatusCase>& param)
    {
        // The descriptions contain spaces and commas, which GoogleTest does not accept in a test
        // name. They must still differ after the replacement.
        std::string name = param.param.what;
        // The cast is needed because isalnum is undefined for negative char values.
        for (char& ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

struct InfoCase
{
    AudioUnitPropertyID id;
    AudioUnitScope scope;
    AudioUnitElement element;
    UInt32 size;
    bool writable;
};

TEST(PropertyInfo, SizesAndWritableFlags)
{
    // Sizes are those of a 64-bit build. The parameter list is 9 IDs of 4 bytes, 36 in all, and
    // the channel list is 2 entries of 4 bytes. The string-from-value request takes 24: a 4-byte
    // ID padded to 8, then two pointers. A new parameter or channel layout changes the first two.
    const InfoCase cases[] = {
        {kAudioUnitProperty_ClassInfo, kGlobal, 0, 8, true},
        {kAudioUnitProperty_MakeConnection, kIn, 0, 16, true},
        {kAudioUnitProperty_SampleRate, kGlobal, 0, 8, true},
        {kAudioUnitProperty_ParameterList, kGlobal, 0, 36, false},
        {kAudioUnitProperty_ParameterInfo, kGlobal, kStereoLinkLsIn, 104, false},
        {kAudioUnitProperty_StreamFormat, kOut, 1, 40, true},
        {kAudioUnitProperty_ElementCount, kOut, 0, 4, false},
        {kAudioUnitProperty_Latency, kGlobal, 0, 8, false},
        {kAudioUnitProperty_SupportedNumChannels, kGlobal, 0, 8, false},
        {kAudioUnitProperty_MaximumFramesPerSlice, kGlobal, 0, 4, true},
        {kAudioUnitProperty_ParameterValueStrings, kGlobal, kModeIn, 8, false},
        {kAudioUnitProperty_TailTime, kGlobal, 0, 8, false},
        {kAudioUnitProperty_BypassEffect, kGlobal, 0, 4, true},
        {kAudioUnitProperty_LastRenderError, kGlobal, 0, 4, false},
        {kAudioUnitProperty_SetRenderCallback, kIn, 0, 16, true},
        {kAudioUnitProperty_FactoryPresets, kGlobal, 0, 8, false},
        {kAudioUnitProperty_InPlaceProcessing, kGlobal, 0, 4, true},
        {kAudioUnitProperty_CocoaUI, kGlobal, 0, 16, false},
        {kAudioUnitProperty_ParameterStringFromValue, kGlobal, 0, 24, false},
        {kAudioUnitProperty_ParameterClumpName, kGlobal, 0, 16, false},
        {kAudioUnitProperty_PresentPreset, kGlobal, 0, 16, true},
        {kAudioUnitProperty_ParameterValueFromString, kGlobal, 0, 24, false},
        {kAudioUnitProperty_ShouldAllocateBuffer, kOut, 1, 4, true},
        {kAudioUnitProperty_SupportsMPE, kGlobal, 0, 4, false},
        {iplug::IPlugAU::kPlugObjectPropertyID, kOut, 3, 8, false},
    };
    TestUnit u;
    for (const InfoCase& c : cases)
    {
        UInt32 size = 0;
        // Starts as neither true nor false. If the call left it alone, it would read as writable
        // and fail the read-only rows.
        Boolean writable = 2;
        ASSERT_EQ(AudioUnitGetPropertyInfo(u.unit, c.id, c.scope, c.element, &size, &writable), noErr)
            << c.id;
        EXPECT_EQ(size, c.size) << c.id;
        EXPECT_EQ(writable != 0, c.writable) << c.id;
        // Both outputs are optional, so a host can ask merely whether the property exists.
        EXPECT_EQ(AudioUnitGetPropertyInfo(u.unit, c.id, c.scope, c.element, nullptr, nullptr), noErr)
            << c.id;
    }
}

TEST(PropertyPointers, NullPointersAndReadOnlyProperties)
{
    TestUnit u;
    UInt32 size = 0;
    Float64 rate = 0;
    // No data pointer: a size query.
    EXPECT_EQ(AudioUnitGetProperty(u.unit, kAudioUnitProperty_SampleRate, kGlobal, 0, nullptr, &size), noErr);
    EXPECT_EQ(size, 8u);
    // The size pointer is required even when the data pointer is valid.
    EXPECT_EQ(AudioUnitGetProperty(u.unit, kAudioUnitProperty_SampleRate, kGlobal, 0, &rate, nullptr),
              kAudio_ParamError);
    EXPECT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_SampleRate, kGlobal, 0, nullptr, 8),
              kAudio_ParamError);
    // Class info is an object and not a plain number, but a null data pointer is refused in the
    // same way.
    EXPECT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_ClassInfo, kGlobal, 0, nullptr, 8),
              kAudio_ParamError);
    rate = 44100;
    // The rate is valid but 4 bytes cannot hold a Float64, so the size alone causes the refusal.
    EXPECT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_SampleRate, kGlobal, 0, &rate, 4),
              kAudio_ParamError);
    const Float64 latency = 1;
    // Size and value are in order here; the property is refused because it is read-only.
    EXPECT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_Latency, kGlobal, 0, &latency, 8),
              kAudioUnitErr_PropertyNotWritable);
    // None of the refused calls may have stored a rate or reached the plug's callbacks.
    EXPECT_EQ(u.plug->GetSampleRate(), 48000.0);
    EXPECT_TRUE(u.plug->calls.empty());
}

// Reads a property of fixed size. T must match it exactly, since the returned size is compared
// with sizeof T. A failed call gives a zeroed value, so pointer results need a null check, and
// Core Foundation objects are the caller's to release.
template <typename T>
T Get(const TestUnit& u, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement el)
{
    T value{};
    UInt32 size = sizeof value;
    EXPECT_EQ(AudioUnitGetProperty(u.unit, id, scope, el, &value, &size), noErr) << id;
    EXPECT_EQ(size, sizeof value) << id;
    return value;
}

TEST(PropertyValues, WhatAFreshUnitReports)
{
    TestUnit u;
    EXPECT_EQ(Get<UInt32>(u, kAudioUnitProperty_ElementCount, kGlobal, 0), 1u);
    EXPECT_EQ(Get<UInt32>(u, kAudioUnitProperty_ElementCount, kIn, 0), 1u);
    EXPECT_EQ(Get<UInt32>(u, kAudioUnitProperty_ElementCount, kOut, 0), 2u);
    EXPECT_EQ(Get<Float64>(u, kAudioUnitProperty_Latency, kGlobal, 0), 0.0);
    EXPECT_EQ(Get<Float64>(u, kAudioUnitProperty_TailTime, kGlobal, 0), 0.0);
    EXPECT_EQ(Get<Float64>(u, kAudioUnitProperty_SampleRate, kGlobal, 0), 48000.0);
    EXPECT_EQ(Get<UInt32>(u, kAudioUnitProperty_MaximumFramesPerSlice, kGlobal, 0), 512u);
    EXPECT_EQ(Get<UInt32>(u, kAudioUnitProperty_SupportsMPE, kGlobal, 0), 0u);
    EXPECT_EQ(Get<UInt32>(u, kAudioUnitProperty_BypassEffect, kGlobal, 0), 0u);
    EXPECT_EQ(Get<UInt32>(u, kAudioUnitProperty_InPlaceProcessing, kGlobal, 0), 1u);
    EXPECT_EQ(Get<OSStatus>(u, kAudioUnitProperty_LastRenderError, kGlobal, 0), noErr);

    AUChannelInfo channels[2] = {};
    UInt32 size = sizeof channels;
    ASSERT_EQ(
        AudioUnitGetProperty(u.unit, kAudioUnitProperty_SupportedNumChannels, kGlobal, 0, channels, &size),
        noErr);
    // The first layout fills both stereo output buses from the stereo input, and the second fills
    // just one.
    EXPECT_EQ(channels[0].inChannels, 2);
    EXPECT_EQ(channels[0].outChannels, 4);
    EXPECT_EQ(channels[1].inChannels, 2);
    EXPECT_EQ(channels[1].outChannels, 2);

    AudioUnitParameterID ids[kParamCount] = {};
    size = sizeof ids;
    ASSERT_EQ(AudioUnitGetProperty(u.unit, kAudioUnitProperty_ParameterList, kGlobal, 0, ids, &size), noErr);
    // Parameter IDs equal the indexes, which lets other tests use either.
    for (AudioUnitParameterID i = 0; i < kParamCount; ++i)
        EXPECT_EQ(ids[i], i);

    // Having no factory presets is reported as an empty array and not as null, and that array must
    // still be released.
    const auto presets = Get<CFArrayRef>(u, kAudioUnitProperty_FactoryPresets, kGlobal, 0);
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(CFArrayGetCount(presets), 0);
    CFRelease(presets);

    const auto preset = Get<AUPreset>(u, kAudioUnitProperty_PresentPreset, kGlobal, 0);
    EXPECT_EQ(preset.presetNumber, -1);
    ASSERT_NE(preset.presetName, nullptr);
    EXPECT_EQ(CFStringGetLength(preset.presetName), 0);
    CFRelease(preset.presetName);
    EXPECT_EQ(u.plug->NPresets(), 0) << "the open call removed the uninitialised slot";

    const auto format = Get<AudioStreamBasicDescription>(u, kAudioUnitProperty_StreamFormat, kOut, 1);
    EXPECT_EQ(format.mSampleRate, 48000.0);
    // 41 is 1 + 8 + 32: float, packed and non-interleaved. The big-endian flag, 2, is not set.
    EXPECT_EQ(format.mFormatFlags, 41u);
    EXPECT_EQ(format.mChannelsPerFrame, 2u);
    EXPECT_EQ(format.mBitsPerChannel, 32u);
}

TEST(StreamFormat, OnlyNonInterleavedFloat32WithUpToTheBusChannels)
{
    // Starts from an acceptable stereo format and applies one change, so a refusal can be traced
    // to that change.
    auto with = [](auto change)
    {
        AudioStreamBasicDescription format = FloatFormat(2, 44100);
        change(format);
        return format;
    };
    const AudioStreamBasicDescription refused[] = {
        with([](auto& f) { f.mFormatID = 0x696D6134; }),
        with(
            [](auto& f)
            {
                f.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked |
                                 kAudioFormatFlagIsNonInterleaved;
            }),
        with([](auto& f) { f.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked; }),
        with([](auto& f) { f.mFormatFlags |= kAudioFormatFlagIsBigEndian; }),
        with(
            [](auto& f)
            {
                // The byte counts change together with the bit depth, 64 bits being 8 bytes, so
                // the format is consistent in itself and is refused for its sample width.
                f.mBitsPerChannel = 64;
                f.mBytesPerFrame = f.mBytesPerPacket = 8;
            }),
        with([](auto& f) { f.mChannelsPerFrame = 3; }),
        with([](auto& f) { f.mChannelsPerFrame = 0; }),
    };
    TestUnit u;
    for (const AudioStreamBasicDescription& format : refused)
        EXPECT_EQ(
            AudioUnitSetProperty(u.unit, kAudioUnitProperty_StreamFormat, kOut, 0, &format, sizeof format),
            kAudioUnitErr_FormatNotSupported);
    // The refused formats carry a rate of 44100, so reading 48000 shows that no part of them was
    // taken over.
    EXPECT_EQ(u.plug->GetSampleRate(), 48000.0) << "a refused format stores nothing";
    EXPECT_FALSE(u.plug->GetBuses(iplug::kOutput)[0].mConnected);

    const AudioStreamBasicDescription format = FloatFormat(2, 44100);
    ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_StreamFormat, kOut, 1, &format, sizeof format),
              noErr);
    // The rate belongs to the whole plug, so a format set on one bus changes it for the others
    // too.
    EXPECT_EQ(u.plug->GetSampleRate(), 44100.0);
    EXPECT_TRUE(u.plug->calls.empty()) << "a stream format makes no reset call";
    EXPECT_TRUE(u.plug->GetBuses(iplug::kOutput)[1].mConnected);
    EXPECT_EQ(u.plug->GetBuses(iplug::kOutput)[1].mNHostChannels, 2);
    // Channels are numbered across buses: the first output bus has 0 and 1, the second has 2 and
    // 3. Setting the second bus leaves channel 0 unconnected.
    EXPECT_TRUE(u.plug->IsChannelConnected(iplug::kOutput, 2));
    EXPECT_TRUE(u.plug->IsChannelConnected(iplug::kOutput, 3));
    EXPECT_FALSE(u.plug->IsChannelConnected(iplug::kOutput, 0));

    // A rate of 0 does not make the format invalid. Its channel count is still applied, and one
    // channel is allowed on a bus that holds two.
    const AudioStreamBasicDescription noRate = FloatFormat(1, 0);
    ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_StreamFormat, kIn, 0, &noRate, sizeof noRate),
              noErr);
    EXPECT_EQ(u.plug->GetSampleRate(), 44100.0) << "a rate of 0 is not stored";
    EXPECT_EQ(Get<AudioStreamBasicDescription>(u, kAudioUnitProperty_StreamFormat, kIn, 0).mChannelsPerFrame,
              1u);
}

TEST(ResetCalls, WhichPropertiesResetAndInWhatOrder)
{
    // The calls run on a single unit and their effects are compared at the end, so moving or
    // adding a step changes the expected lists.
    TestUnit u;
    const Float64 rate = 96000;
    ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_SampleRate, kGlobal, 0, &rate, sizeof rate),
              noErr);
    EXPECT_EQ(u.plug->GetSampleRate(), 96000.0);
    const UInt32 frames = 4096;
    ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_MaximumFramesPerSlice, kGlobal, 0, &frames,
                                   sizeof frames),
              noErr);
    EXPECT_EQ(u.plug->GetBlockSize(), 4096);
    const UInt32 on = 1, off = 0;
    ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_BypassEffect, kGlobal, 0, &on, sizeof on),
              noErr);
    EXPECT_TRUE(u.plug->GetBypassed());
    ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_BypassEffect, kGlobal, 0, &off, sizeof off),
              noErr);
    ASSERT_EQ(AudioUnitReset(u.unit, kGlobal, 0), noErr);
    ASSERT_EQ(AudioUnitInitialize(u.unit), noErr);
    // The rate, the block size and the host's own reset account for one reset each. Switching
    // bypass on gives deactivate and then reset, switching it off gives activate and then reset.
    const std::vector<std::string> expected = {"reset",    "reset", "deactivate", "reset",
                                               "activate", "reset", "reset"};
    EXPECT_EQ(u.plug->calls, expected) << "Initialize makes no reset call";
    // Over the whole sequence each of the nine parameters is reported once, in index order.
    EXPECT_EQ(u.plug->changes, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(ResetCalls, RefusedValuesChangeNothing)
{
    TestUnit u;
    // The sample-rate property refuses 0, whereas a stream format with a rate of 0 is accepted and
    // keeps the old rate.
    for (const Float64 rate : {0.0, -44100.0, static_cast<double>(NAN), static_cast<double>(INFINITY)})
        EXPECT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_SampleRate, kGlobal, 0, &rate, sizeof rate),
                  kAudioUnitErr_InvalidPropertyValue);
    const UInt32 frames = 0;
    EXPECT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_MaximumFramesPerSlice, kGlobal, 0, &frames,
                                   sizeof frames),
              kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(u.plug->GetSampleRate(), 48000.0);
    EXPECT_EQ(u.plug->GetBlockSize(), 512);
    EXPECT_TRUE(u.plug->calls.empty());
}

// One notification, with the arguments exactly as the listener received them.
struct Heard
{
    void* userData;
    AudioUnit unit;
    AudioUnitPropertyID id;
    AudioUnitScope scope;
    AudioUnitElement element;
};
// Shared by the uses of Listen and not tied to a unit, so a test must clear it before each step it
// wants to observe.
std::vector<Heard> gHeard;

void Listen(void* userData, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
            AudioUnitElement element)
{
    gHeard.push_back({userData, unit, id, scope, element});
}

TEST(PropertyListeners, AddRemoveWithAndWithoutUserData)
{
    TestUnit u;
    gHeard.clear();
    int a = 0, b = 0;
    // The same function with different user data makes two separate registrations, and they are
    // called in the order they were added. The third one listens to another property.
    ASSERT_EQ(AudioUnitAddPropertyListener(u.unit, kAudioUnitProperty_StreamFormat, Listen, &a), noErr);
    ASSERT_EQ(AudioUnitAddPropertyListener(u.unit, kAudioUnitProperty_StreamFormat, Listen, &b), noErr);
    ASSERT_EQ(AudioUnitAddPropertyListener(u.unit, kAudioUnitProperty_SampleRate, Listen, &a), noErr);
    const AudioStreamBasicDescription format = FloatFormat(2, 44100);
    ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_StreamFormat, kOut, 1, &format, sizeof format),
              noErr);
    // Two and not three: the format also changes the plug's rate from 48000 to 44100, yet the
    // sample-rate listener is not told.
    ASSERT_EQ(gHeard.size(), 2u);
    EXPECT_EQ(gHeard[0].userData, &a);
    EXPECT_EQ(gHeard[0].unit, u.unit);
    EXPECT_EQ(gHeard[0].id, kAudioUnitProperty_StreamFormat);
    EXPECT_EQ(gHeard[0].scope, kOut);
    EXPECT_EQ(gHeard[0].element, 1u);
    EXPECT_EQ(gHeard[1].userData, &b);

    gHeard.clear();
    // Removes just the entry that matches property, function and user data, so the one for b goes
    // on hearing changes.
    ASSERT_EQ(
        AudioUnitRemovePropertyListenerWithUserData(u.unit, kAudioUnitProperty_StreamFormat, Listen, &a),
        noErr);
    ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_StreamFormat, kOut, 0, &format, sizeof format),
              noErr);
    ASSERT_EQ(gHeard.size(), 1u);
    EXPECT_EQ(gHeard[0].userData, &b);

    gHeard.clear();
    // Without user data, the property and the function are enough to match, which takes out the
    // remaining entry for b.
    ASSERT_EQ(AudioUnitRemovePropertyListener(u.unit, kAudioUnitProperty_StreamFormat, Listen), noErr);
    ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_StreamFormat, kOut, 0, &format, sizeof format),
              noErr);
    EXPECT_TRUE(gHeard.empty());
    // The sample-rate listener is still registered at this point, so silence here is due to the
    // refusal and not to a missing listener.
    const Float64 refused = 0;
    EXPECT_NE(AudioUnitSetProperty(u.unit, kAudioUnitProperty_SampleRate, kGlobal, 0, &refused, 8), noErr);
    EXPECT_TRUE(gHeard.empty()) << "a refused change is not announced";
    EXPECT_EQ(AudioUnitAddPropertyListener(u.unit, kAudioUnitProperty_SampleRate, nullptr, &a),
              kAudio_ParamError);
}

TEST(CocoaUI, BundleLocationAndViewClassOnceTheBundleIsKnown)
{
    TestUnit u;
    AudioUnitCocoaViewInfo info{};
    UInt32 size = sizeof info;
    // This part depends on the bundle not having been registered earlier in the same process, so
    // another test that registers it must not run before this one.
    EXPECT_EQ(AudioUnitGetProperty(u.unit, kAudioUnitProperty_CocoaUI, kGlobal, 0, &info, &size),
              kAudioUnitErr_InvalidProperty)
        << "no bundle with the plug-in's identifier is loaded";

    const std::string path = "/tmp/quarnel-iplug-test/Quarnel.component";
    // Registered under the identifier the plug itself returns, because that is the key by which
    // the unit finds its bundle.
    ASSERT_NE(
        QuarnelCFBundleRegister(u.plug->GetBundleID(), path.c_str(), (path + "/Contents/Resources").c_str()),
        nullptr);
    ASSERT_EQ(AudioUnitGetProperty(u.unit, kAudioUnitProperty_CocoaUI, kGlobal, 0, &info, &size), noErr);
    // Fatal checks, since both pointers are used and released below.
    ASSERT_NE(info.mCocoaAUViewBundleLocation, nullptr);
    ASSERT_NE(info.mCocoaAUViewClass[0], nullptr);
    char text[512] = {};
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(info.mCocoaAUViewBundleLocation, true,
                                                 reinterpret_cast<UInt8*>(text), sizeof text));
    // A search that may match only at position 0 is a prefix test: the location can be the bundle
    // itself or a folder inside it.
    EXPECT_EQ(std::string(text).rfind(path, 0), 0u) << text;
    ASSERT_TRUE(CFStringGetCString(info.mCocoaAUViewClass[0], text, sizeof text, kCFStringEncodingUTF8));
    EXPECT_STREQ(text, "Test_View");
    // The location and the class name both belong to the caller, who releases them separately.
    CFRelease(info.mCocoaAUViewBundleLocation);
    CFRelease(info.mCocoaAUViewClass[0]);
}
} // namespace

namespace
{
// Every place a host sets a rate: the stream format of each bus, and the sample-rate property.
struct RateSetting
{
    // Turned into the test name, so it must stay unique once spaces have become underscores. Buses
    // count from 1 here, while the element counts from 0.
    const char* what;
    AudioUnitPropertyID id;
    AudioUnitScope scope;
    AudioUnitElement element;
};

constexpr RateSetting kRateSettings[] = {
    {"input format", kAudioUnitProperty_StreamFormat, kIn, 0},
    {"bus 1 format", kAudioUnitProperty_StreamFormat, kOut, 0},
    {"bus 2 format", kAudioUnitProperty_StreamFormat, kOut, 1},
    {"global rate", kAudioUnitProperty_SampleRate, kGlobal, 0},
    {"input rate", kAudioUnitProperty_SampleRate, kIn, 0},
    {"bus 2 rate", kAudioUnitProperty_SampleRate, kOut, 1},
};

// Sends the rate in whichever form the property takes: a bare Float64, or a stereo float format.
// That format is acceptable on the listed buses, so a refusal can only come from the rate.
OSStatus SetRate(const TestUnit& u, const RateSetting& s, Float64 rate)
{
    if (s.id == kAudioUnitProperty_SampleRate)
        return AudioUnitSetProperty(u.unit, s.id, s.scope, s.element, &rate, sizeof rate);
    const AudioStreamBasicDescription format = FloatFormat(2, rate);
    return AudioUnitSetProperty(u.unit, s.id, s.scope, s.element, &format, sizeof format);
}

class RateFloor : public testing::TestWithParam<RateSetting>
{
};

TEST_P(RateFloor, RatesBelowTheFloorAreRefusedAsAnUnsupportedFormat)
{
    const RateSetting& s = GetParam();
    TestUnit u;
    const double floor = iplug::IPlugAU::kMinSampleRate;
    // The last value is the largest double below the floor. Together with the floor itself,
    // accepted in the next loop, it pins the limit exactly and shows that it is inclusive.
    for (const double rate : {1.0, 2.0, 5.0, 50.0, 172.0, std::nextafter(floor, 0.0)})
    {
        // A positive rate that is too low reports an unsupported format even through the
        // sample-rate property, where 0 and negative rates report an invalid value.
        EXPECT_EQ(SetRate(u, s, rate), kAudioUnitErr_FormatNotSupported) << rate;
        EXPECT_EQ(u.plug->GetSampleRate(), 48000.0) << rate << ": nothing stored";
    }
    for (const double rate : {floor, std::nextafter(floor, 1e9), 200.0, 8000.0, 192000.0})
    {
        ASSERT_EQ(SetRate(u, s, rate), noErr) << rate;
        // The rate must come back exactly as given, without rounding; even the double just above
        // the floor is kept apart from the floor.
        EXPECT_EQ(u.plug->GetSampleRate(), rate);
    }
}

TEST(FormatRate, NonFiniteAndNegativeRatesAreRefused)
{
    TestUnit u;
    // NaN needs a case of its own: it compares false with every number, so a check for "less than
    // the floor" alone would let it through. Infinity is above the floor and has to be refused
    // separately too.
    for (const double rate : {-44100.0, static_cast<double>(NAN), static_cast<double>(INFINITY)})
    {
        const AudioStreamBasicDescription format = FloatFormat(2, rate);
        EXPECT_EQ(
            AudioUnitSetProperty(u.unit, kAudioUnitProperty_StreamFormat, kIn, 0, &format, sizeof format),
            kAudioUnitErr_FormatNotSupported)
            << rate;
    }
    EXPECT_EQ(u.plug->GetSampleRate(), 48000.0);
}

// The empty prefix lets the tests appear under the plain suite name RateFloor.
INSTANTIATE_TEST_SUITE_P(, RateFloor, testing::ValuesIn(kRateSettings),
                         [](const auto& test)
                         {
                             std::string name = test.param.what;
                             // Spaces in the descriptions are not allowed in test names.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });
} // namespace
