/*
 * Drives the audio unit as a host would and, next to it, the bare processor, so that tests can
 * compare the two sample by sample. Unit opens an instance, takes formats and parameters, and
 * pulls its output buses, while its callback feeds it input; Reference runs the same input through
 * a processor of its own. Both append to per-channel vectors in the same order, bus by bus, and
 * keep a running frame position. A test connects a Unit before rendering, since Connect sets the
 * number of buses and installs the callback. The remaining functions compare the output and read
 * or alter saved-state dictionaries.
 */
#include "AuSupport.h"

#include "FenvDenormals.h"
#include "ProcessorStart.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace au
{
namespace
{
// Before the first discovery, the build's folder (and only it) is searched.
const bool kSearchPathSet = setenv("AU_COMPONENT_PATH", QUARNEL_COMPONENTS_DIR, 1) == 0;

// A list of `n` non-interleaved channels, allocated as the API expects.
struct BufferList
{
    // AudioBufferList is declared with room for one AudioBuffer, so the size for `n` of them is
    // computed from the offset of mBuffers. Zero frames still allocate one float per channel,
    // which keeps mData non-null while the byte size stays 0.
    BufferList(UInt32 n, UInt32 frames)
        : list(static_cast<AudioBufferList*>(
              std::calloc(1, offsetof(AudioBufferList, mBuffers) + n * sizeof(AudioBuffer)))),
          samples(n, std::vector<float>(frames == 0 ? 1 : frames))
    {
        list->mNumberBuffers = n;
        // Each buffer holds one channel: 512 frames give 2048 bytes. mData points into `samples`,
        // so those vectors must not be resized afterwards, and copying the struct is ruled out.
        for (UInt32 c = 0; c < n; ++c)
            list->mBuffers[c] = {1, frames * static_cast<UInt32>(sizeof(float)), samples[c].data()};
    }
    ~BufferList() { std::free(list); }
    BufferList(const BufferList&) = delete;
    BufferList& operator=(const BufferList&) = delete;

    // Only the list itself is freed by hand. The sample memory belongs to the vectors, so it is
    // released correctly even when mData has been pointed elsewhere during a render.
    AudioBufferList* list;
    std::vector<std::vector<float>> samples;
};

// For keys known only at run time, since CFSTR takes literals only. The caller releases the
// result.
CFStringRef Key(const char* key)
{
    return CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
}

// A shallow copy: the new dictionary retains the same keys and values, and the original stays as
// it was. The caller releases it.
CFMutableDictionaryRef MutableCopy(CFDictionaryRef state)
{
    CFMutableDictionaryRef copy = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    const auto count = static_cast<std::size_t>(CFDictionaryGetCount(state));
    std::vector<const void*> keys(count), values(count);
    // Fills the arrays with borrowed pointers, valid while `state` is alive, so nothing here is
    // released; CFDictionarySetValue retains what it stores.
    CFDictionaryGetKeysAndValues(state, keys.data(), values.data());
    for (std::size_t i = 0; i < count; ++i)
        CFDictionarySetValue(copy, keys[i], values[i]);
    return copy;
}
} // namespace

// Returns null if the search path could not be set, so a component installed elsewhere on the
// machine is not tested by mistake. The flag is set during static initialisation, so don't call
// this from another file's static initialisers.
AudioComponent FindQuarnel()
{
    return kSearchPathSet ? AudioComponentFindNext(nullptr, &kQuarnelDescription) : nullptr;
}

// The signal repeats every 131072 frames, so frame 131072 reads the sample of frame 0. `channel`
// must be 0 or 1 and `frame` not negative, as neither is checked before indexing.
float InputSample(int channel, long frame)
{
    // Kept as floats in a table, so the host's buffers and the reference see the same rounded samples.
    constexpr long kLength = 1 << 17;
    // Built once on the first call; initialising a function-local static is thread-safe.
    static const std::vector<float> table = []
    {
        std::vector<float> samples(2 * kLength);
        for (long i = 0; i < kLength; ++i)
            for (int c = 0; c < 2; ++c)
            {
                const double t = static_cast<double>(i);
                const double k = static_cast<double>(c);
                // Channels are interleaved: channel 1 of frame 3 is at index 7. The phase of the
                // first sine and the frequency of the second depend on the channel, so swapped
                // channels show up in a comparison. The amplitudes add up to 0.8, which keeps the
                // samples within full scale.
                samples[static_cast<std::size_t>(2 * i + c)] =
                    static_cast<float>(0.45 * std::sin(0.0137 * t + k) +
                                       0.3 * std::sin(0.61 * t * (k + 1.0)) + 0.05 * std::sin(2.9 * t));
            }
        return samples;
    }();
    return table[static_cast<std::size_t>(2 * (frame % kLength) + channel)];
}

// A constructor can't return a status, so tests check `openStatus` before anything else. With no
// component found it returns early and no instance is opened.
Unit::Unit(Road road)
{
    AudioComponent component = FindQuarnel();
    if (component == nullptr)
        return;
    openStatus = road == Road::kFactory
                     ? AudioComponentInstanceNew(component, &unit)
                     : QuarnelAudioComponentInstanceNewWithEntry(component, "Quarnel_Entry", &unit);
    // Keeps the destructor from disposing of an instance that was never opened.
    if (openStatus != noErr)
        unit = nullptr;
}

Unit::~Unit()
{
    if (unit != nullptr)
    {
        EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
    }
}

OSStatus Unit::SetFormat(AudioUnitScope scope, AudioUnitElement element, double rate)
{
    AudioStreamBasicDescription format{};
    // Two channels of 32-bit native little-endian float, non-interleaved (the last argument). This
    // matches BufferList, with its separate buffer for each channel.
    FillOutASBDForLPCM(format, rate, 2, 32, 32, true, false, true);
    return AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, scope, element, &format,
                                sizeof format);
}

OSStatus Unit::SetRate(double rate)
{
    return AudioUnitSetProperty(unit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &rate,
                                sizeof rate);
}

OSStatus Unit::SetMaxFrames(UInt32 frames)
{
    return AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                &frames, sizeof frames);
}

OSStatus Unit::SetBypass(bool bypassed)
{
    const UInt32 value = bypassed ? 1 : 0;
    return AudioUnitSetProperty(unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &value,
                                sizeof value);
}

OSStatus Unit::SetParam(AudioUnitParameterID id, float value)
{
    // The last argument is the frame offset within the next block; 0 asks for the change from its
    // start.
    return AudioUnitSetParameter(unit, id, kAudioUnitScope_Global, 0, value, 0);
}

// If the read fails, the test records a failure and the caller gets -12345, which stands out in
// later messages.
float Unit::GetParam(AudioUnitParameterID id) const
{
    AudioUnitParameterValue value = -12345.0f;
    EXPECT_EQ(AudioUnitGetParameter(unit, id, kAudioUnitScope_Global, 0, &value), noErr);
    return value;
}

// Reads the values back from the unit, so they include any stepping or clamping it has done. Tests
// hand them to Reference::SetAll.
std::array<float, kParamCount> Unit::Values() const
{
    std::array<float, kParamCount> values{};
    for (int k = 0; k < kParamCount; ++k)
        values[static_cast<std::size_t>(k)] = GetParam(static_cast<AudioUnitParameterID>(k));
    return values;
}

// Gives the input and each output bus in use the same rate, then installs the callback. `buses`
// also decides how many buses Render pulls.
void Unit::Connect(double rate, int nBuses)
{
    buses = nBuses;
    EXPECT_EQ(SetFormat(kAudioUnitScope_Input, 0, rate), noErr);
    for (int bus = 0; bus < nBuses; ++bus)
        EXPECT_EQ(SetFormat(kAudioUnitScope_Output, static_cast<AudioUnitElement>(bus), rate), noErr);
    // The unit keeps this pointer for its callbacks, so the Unit object must stay at the same
    // address while it renders.
    AURenderCallbackStruct input{Input, this};
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                                   &input, sizeof input),
              noErr);
}

// Called from within AudioUnitRender to supply input. `position` moves on only after the last bus
// of a block, so a second pull in the same block would get the same frames again.
OSStatus Unit::Input(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                     AudioBufferList* io)
{
    auto* self = static_cast<Unit*>(refCon);
    for (UInt32 c = 0; c < io->mNumberBuffers && c < 2; ++c)
    {
        // For in-place rendering, points the input at the buffers the host passed for output, so
        // the plug-in reads and writes the same memory. It has to happen before the samples are
        // written below, or they would land in the old buffers.
        if (self->inPlace && self->mPulled != nullptr)
            io->mBuffers[c].mData = self->mPulled->mBuffers[c].mData;
        auto* samples = static_cast<float*>(io->mBuffers[c].mData);
        for (UInt32 i = 0; i < frames; ++i)
            samples[i] = self->source(static_cast<int>(c), self->position + static_cast<long>(i));
    }
    return noErr;
}

// If a bus fails, its status is returned at once with `out` and `position` untouched, so a failed
// block leaves no partial samples behind.
OSStatus Unit::Render(UInt32 nFrames)
{
    // All buses are pulled with this one time stamp, as pulls of the same slice.
    AudioTimeStamp stamp{};
    stamp.mSampleTime = static_cast<Float64>(position);
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    // Every bus of the slice keeps its buffers until the last one is pulled: the block that fills them
    // runs then.
    std::vector<std::unique_ptr<BufferList>> pulled;
    for (int bus = 0; bus < buses; ++bus)
    {
        pulled.push_back(std::make_unique<BufferList>(2, nFrames));
        // Lets the callback find the output buffers of the pull in progress. It is cleared right
        // after the call, so no pointer to them remains.
        mPulled = pulled.back()->list;
        AudioUnitRenderActionFlags flags = 0;
        const OSStatus status =
            AudioUnitRender(unit, &flags, &stamp, static_cast<UInt32>(bus), nFrames, mPulled);
        mPulled = nullptr;
        if (status != noErr)
            return status;
    }
    for (int bus = 0; bus < buses; ++bus)
        for (int c = 0; c < 2; ++c)
        {
            // Copied only after all buses are pulled, and read through the list rather than from
            // `samples`, so the data is taken from wherever mData points by then.
            const auto* samples =
                static_cast<const float*>(pulled[static_cast<std::size_t>(bus)]->list->mBuffers[c].mData);
            // Two channels per bus: the left channel of bus 1 goes to out[2].
            std::vector<float>& channel = out[static_cast<std::size_t>(2 * bus + c)];
            channel.insert(channel.end(), samples, samples + nFrames);
        }
    position += static_cast<long>(nFrames);
    return noErr;
}

// The caller owns the dictionary and must release it. Null stands for a failed call, an empty
// result or a property list of another type; in the last case the object is released here first.
CFDictionaryRef Unit::CopyState() const
{
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size) !=
            noErr ||
        state == nullptr || CFGetTypeID(state) != CFDictionaryGetTypeID())
    {
        if (state != nullptr)
            CFRelease(state);
        return nullptr;
    }
    return static_cast<CFDictionaryRef>(state);
}

OSStatus Unit::Restore(CFPropertyListRef state)
{
    // The property's value is the reference itself, so its address and the size of a pointer are
    // passed, not the dictionary's contents.
    return AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                                sizeof state);
}

// The processor is started at `rate` before its parameters are listed. Nothing in this class
// restarts it later, so its state runs on across all Render calls.
Reference::Reference(double rate) : mProcessor(std::make_unique<main__Processor>())
{
    StartProcessor(*mProcessor, rate);
    mBindings = mProcessor->createParameterList();
}

void Reference::Set(int paramIdx, float value)
{
    // Goes straight to the processor, with no queue, stepping or clamping in between, and the
    // index isn't checked. Values should therefore be ones the unit itself would hold.
    mBindings[static_cast<std::size_t>(paramIdx)].setter(value);
}

void Reference::SetAll(const std::array<float, kParamCount>& values)
{
    for (int k = 0; k < kParamCount; ++k)
        Set(k, values[static_cast<std::size_t>(k)]);
}

void Reference::Render(int nFrames)
{
    // The environment the plug-in's block runs in.
    std::fenv_t saved;
    std::fegetenv(&saved);
    // Turns denormal handling off, as for the unit. With denormals kept, very quiet signals could
    // differ in their last bits and fail the exact comparison. The caller's environment is put
    // back at the end.
    std::fesetenv(FE_DFL_DISABLE_SSE_DENORMS_ENV);
    for (int pos = 0; pos < nFrames;)
    {
        // The processor's frame arrays are filled from index 0 for each chunk, so a longer block
        // is split at kMaxFrames. With zero frames the loop doesn't run and nothing is appended.
        const int n = std::min(nFrames - pos, static_cast<int>(kMaxFrames));
        for (int i = 0; i < n; ++i)
        {
            // `position` is the start of the whole block and stays put until the loop ends, so the
            // chunk's own offset `pos` is added.
            const long frame = position + pos + i;
            mProcessor->inputFrames[static_cast<std::size_t>(i)] = {source(0, frame), source(1, frame)};
        }
        mProcessor->renderFrames(n);
        for (int i = 0; i < n; ++i)
        {
            const StereoFrame& a = mProcessor->outputFramesA[static_cast<std::size_t>(i)];
            const StereoFrame& b = mProcessor->outputFramesB[static_cast<std::size_t>(i)];
            // Narrowed to float, the sample type of the unit's buffers. A fills the channels of
            // bus 0 and B those of bus 1, the same layout as in Unit::Render.
            out[0].push_back(static_cast<float>(a.left));
            out[1].push_back(static_cast<float>(a.right));
            out[2].push_back(static_cast<float>(b.left));
            out[3].push_back(static_cast<float>(b.right));
        }
        pos += n;
    }
    position += nFrames;
    std::fesetenv(&saved);
}

// Also true when no samples were rendered, so it doesn't show by itself that a render took place.
bool AllFinite(const Channels& channels)
{
    for (const std::vector<float>& channel : channels)
        for (float sample : channel)
            if (!std::isfinite(sample))
                return false;
    return true;
}

::testing::AssertionResult SameSamples(const Channels& got, const Channels& want, int nChannels)
{
    for (int c = 0; c < nChannels; ++c)
    {
        const std::vector<float>& g = got[static_cast<std::size_t>(c)];
        const std::vector<float>& w = want[static_cast<std::size_t>(c)];
        // The lengths must agree before the loop below, which indexes both vectors by the size of
        // the first.
        if (g.size() != w.size())
            return ::testing::AssertionFailure()
                   << "channel " << c << ": " << g.size() << " samples, want " << w.size();
        // Compares bits, not values: 0.0 and -0.0 differ, and two identical NaNs match. A failure
        // can therefore print two numbers that look the same.
        for (std::size_t i = 0; i < g.size(); ++i)
            if (std::memcmp(&g[i], &w[i], sizeof(float)) != 0)
                return ::testing::AssertionFailure()
                       << "channel " << c << " frame " << i << ": " << g[i] << ", want " << w[i];
    }
    return ::testing::AssertionSuccess();
}

// Returns an empty vector if "data" is missing or isn't a CFData. The result is a copy and stays
// valid after the dictionary is released.
std::vector<double> StateValues(CFDictionaryRef state)
{
    CFStringRef key = Key("data");
    const void* data = CFDictionaryGetValue(state, key);
    CFRelease(key);
    if (data == nullptr || CFGetTypeID(data) != CFDataGetTypeID())
        return {};
    const auto* bytes = CFDataGetBytePtr(static_cast<CFDataRef>(data));
    // Integer division drops an incomplete last value: 75 bytes give nine doubles.
    std::vector<double> values(static_cast<std::size_t>(CFDataGetLength(static_cast<CFDataRef>(data))) / 8);
    // memcpy, because the byte pointer needn't be aligned for doubles.
    std::memcpy(values.data(), bytes, values.size() * 8);
    return values;
}

// Replaces "data" in a copy and leaves `state` alone; the caller releases the copy. The bytes may
// have any length, so tests can build states that are too long.
CFMutableDictionaryRef WithData(CFDictionaryRef state, const std::vector<unsigned char>& bytes)
{
    CFMutableDictionaryRef copy = MutableCopy(state);
    CFStringRef key = Key("data");
    CFDataRef data = CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
    CFDictionarySetValue(copy, key, data);
    // The dictionary retains both objects, so the references created here are given up.
    CFRelease(data);
    CFRelease(key);
    return copy;
}

// Works like WithData for an integer entry: an existing key is overwritten, a missing one is
// added, and the caller releases the result.
CFMutableDictionaryRef WithNumber(CFDictionaryRef state, const char* name, SInt32 value)
{
    CFMutableDictionaryRef copy = MutableCopy(state);
    CFStringRef key = Key(name);
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
    CFDictionarySetValue(copy, key, number);
    CFRelease(number);
    CFRelease(key);
    return copy;
}

// The reverse of StateValues, in the machine's own byte order: ten doubles become 80 bytes.
std::vector<unsigned char> BytesOf(const std::vector<double>& values)
{
    std::vector<unsigned char> bytes(values.size() * 8);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}
} // namespace au
