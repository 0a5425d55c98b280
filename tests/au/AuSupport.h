// A small host for the Quarnel bundle through the public Audio Unit API only, and a reference processor
// driven directly, fed the same input, for comparing rendered samples bit for bit.
#pragma once

#include "Processor.h"

#include <AudioToolbox/AudioToolbox.h>
#include <CoreFoundation/CoreFoundation.h>
#include <QuarnelPlatform/ComponentEntry.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace au
{
inline constexpr AudioComponentDescription kQuarnelDescription{kAudioUnitType_Effect, 0x516b376e /* Qk7n */,
                                                               0x566d7261 /* Vmra */, 0, 0};
inline constexpr UInt32 kPlugObjectProperty = 0xFFFFFF9B;

// Quarnel's component, found through AU_COMPONENT_PATH set to the build's folder; null if absent.
AudioComponent FindQuarnel();

// The input signal: the same samples for every instance and the reference, by channel and frame.
float InputSample(int channel, long frame);
using SampleSource = float (*)(int channel, long frame);

using Channels = std::array<std::vector<float>, 4>; // bus 1 left, right, bus 2 left, right

enum class Road
{
    kFactory, // AudioComponentInstanceNew: Quarnel_Factory and the FactoryInstance block
    kEntry    // the Component Manager road through Quarnel_Entry
};

// One instance. Render pulls bus 1 and, with two buses, bus 2 for the same slice, and appends the
// samples to `out`; the input callback serves InputSample from `position` on.
class Unit
{
public:
    explicit Unit(Road road = Road::kFactory);
    ~Unit();
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    OSStatus SetFormat(AudioUnitScope scope, AudioUnitElement element, double rate);
    OSStatus SetRate(double rate);
    OSStatus SetMaxFrames(UInt32 frames);
    OSStatus SetBypass(bool bypassed);
    OSStatus SetParam(AudioUnitParameterID id, float value);
    float GetParam(AudioUnitParameterID id) const;
    std::array<float, kParamCount> Values() const;

    // Input format, the input callback and `nBuses` output formats at `rate`; no initialisation.
    void Connect(double rate, int nBuses);
    OSStatus Initialize() { return AudioUnitInitialize(unit); }
    OSStatus Render(UInt32 nFrames);

    // The state dictionary, owned by the caller; null on failure.
    CFDictionaryRef CopyState() const;
    OSStatus Restore(CFPropertyListRef state);

    AudioUnit unit = nullptr;
    OSStatus openStatus = -1;
    int buses = 2;
    bool inPlace = false; // the input callback hands the unit the pulled bus's own buffers as its input
    long position = 0;
    Channels out;
    SampleSource source = InputSample; // what the input callback serves

private:
    static OSStatus Input(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
                          UInt32 frames, AudioBufferList* io);
    AudioBufferList* mPulled = nullptr;
};

// The processor alone, initialised as the first reset does, rendering the same input in the same chunks.
class Reference
{
public:
    explicit Reference(double rate);
    void Set(int paramIdx, float value);
    void SetAll(const std::array<float, kParamCount>& values);
    // Renders one block as the plug-in does: chunks of at most 1024 frames.
    void Render(int nFrames);

    long position = 0;
    Channels out;
    SampleSource source = InputSample;

private:
    std::unique_ptr<main__Processor> mProcessor;
    ParamBindingList mBindings;
};

// Whether every sample of every channel is finite.
bool AllFinite(const Channels& channels);

// Every sample equal, bit for bit (channels 0..nChannels-1).
::testing::AssertionResult SameSamples(const Channels& got, const Channels& want, int nChannels);

// The nine doubles of a state's "data"; empty when it has none.
std::vector<double> StateValues(CFDictionaryRef state);
// A copy of state with "data" replaced by the given bytes, or a key set to a number.
CFMutableDictionaryRef WithData(CFDictionaryRef state, const std::vector<unsigned char>& bytes);
CFMutableDictionaryRef WithNumber(CFDictionaryRef state, const char* key, SInt32 value);
std::vector<unsigned char> BytesOf(const std::vector<double>& values);
} // namespace au
