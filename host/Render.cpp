/*
 * Drives a unit as its host: agrees on stereo float streams, sets the block size, installs an
 * input callback and renders block by block to one or two outputs. Run stores each block's channel
 * pointers in mPending before it calls AudioUnitRender; the unit then fetches its input through
 * SupplyInput, which finds mPending through refCon. The constructor must finish this setup before
 * Run, and the destructor takes the callback away again.
 */
#include "Render.h"

#include "Failure.h"
#include "StatusText.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace auhost
{
namespace
{

// Two channels of native little-endian float, not interleaved: each channel has its own buffer, so
// a frame counts 4 bytes, not 8.
AudioStreamBasicDescription FloatFormat(double sampleRate)
{
    AudioStreamBasicDescription format{};
    FillOutASBDForLPCM(format, sampleRate, 2, 32, 32, true, false, true);
    return format;
}

// A two-buffer AudioBufferList over the host's own channel arrays.
class StereoBufferList
{
public:
    explicit StereoBufferList(UInt32 maxFrames) : mLeft(maxFrames), mRight(maxFrames)
    {
        // AudioBufferList declares room for one buffer, so space for two is computed by hand and
        // rounded up to whole aligned units. For example, 40 bytes in 16-byte units take (40 + 15)
        // / 16 = 3 units.
        const size_t bytes = offsetof(AudioBufferList, mBuffers) + 2 * sizeof(AudioBuffer);
        mStorage.resize((bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    }
    // Call it before each render, since the unit may have replaced the pointers or sizes during
    // the last one. frames must not exceed the maxFrames given to the constructor.
    AudioBufferList* Prepare(UInt32 frames)
    {
        auto* list = reinterpret_cast<AudioBufferList*>(mStorage.data());
        list->mNumberBuffers = 2;
        float* channels[2] = {mLeft.data(), mRight.data()};
        for (int c = 0; c < 2; ++c)
        {
            list->mBuffers[c].mNumberChannels = 1;
            list->mBuffers[c].mDataByteSize = frames * sizeof(float);
            list->mBuffers[c].mData = channels[c];
        }
        return list;
    }
    // The unit may answer with buffers of its own: read through the list, not through our arrays.
    const float* Channel(int c) const
    {
        const auto* list = reinterpret_cast<const AudioBufferList*>(mStorage.data());
        return static_cast<const float*>(list->mBuffers[c].mData);
    }

private:
    std::vector<float> mLeft, mRight;
    std::vector<std::max_align_t> mStorage;
};

class ProgressBar
{
public:
    // Drawn only on a terminal, so redirected output stays free of control codes. Requiring a
    // positive total also keeps Update from dividing by zero.
    explicit ProgressBar(int64_t total) : mTotal(total), mShown(isatty(STDERR_FILENO) == 1 && total > 0) {}
    ~ProgressBar()
    {
        // Clears the line, also when a Failure leaves Run, so that the error message starts on an
        // empty one.
        if (mShown && mDrawn)
            std::fputs("\r\033[K", stderr);
    }
    void Update(int64_t done)
    {
        if (!mShown)
            return;
        const auto now = std::chrono::steady_clock::now();
        // Redraws at most about ten times a second, but lets the final update through so the bar
        // reaches 100%.
        if (mDrawn && now - mLast < std::chrono::milliseconds(100) && done < mTotal)
            return;
        mLast = now;
        mDrawn = true;
        const int width = 40;
        // With 12000 of 48000 frames done, 40 * 12000 / 48000 gives 10 marks, followed by 30
        // spaces and 25%.
        const auto filled = static_cast<int>(width * done / mTotal);
        std::fprintf(stderr, "\rrendering [%.*s%*s] %3d%%", filled,
                     "########################################", width - filled, "",
                     static_cast<int>(100 * done / mTotal));
        std::fflush(stderr);
    }

private:
    int64_t mTotal;
    bool mShown;
    bool mDrawn = false;
    std::chrono::steady_clock::time_point mLast{};
};

// Compares the fields that fix rate, sample type and layout; the packet fields are left out.
bool SameFormat(const AudioStreamBasicDescription& a, const AudioStreamBasicDescription& b)
{
    return a.mSampleRate == b.mSampleRate && a.mFormatID == b.mFormatID && a.mFormatFlags == b.mFormatFlags &&
           a.mBytesPerFrame == b.mBytesPerFrame && a.mChannelsPerFrame == b.mChannelsPerFrame &&
           a.mBitsPerChannel == b.mBitsPerChannel;
}

// Sets the format; a unit that refuses it still serves when its own format is already that one.
void SetFormat(Unit& unit, AudioUnitScope scope, AudioUnitElement element,
               const AudioStreamBasicDescription& format, const char* where)
{
    const OSStatus status = AudioUnitSetProperty(unit.get(), kAudioUnitProperty_StreamFormat, scope, element,
                                                 &format, sizeof format);
    if (status == noErr)
        return;
    // The unit's own format is asked for only after a refusal; the first status is kept for the
    // message.
    const auto current =
        unit.GetValue<AudioStreamBasicDescription>(kAudioUnitProperty_StreamFormat, scope, element);
    if (current && SameFormat(*current, format))
        return;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", format.mSampleRate);
    throw Failure(unit.entry().name + " does not take stereo 32-bit float at " + rate + " Hz on " + where +
                  ": " + StatusText(status));
}

} // namespace

Renderer::Renderer(Unit& unit, double sampleRate, const RenderSetup& setup) : mUnit(unit), mSetup(setup)
{
    const AudioStreamBasicDescription format = FloatFormat(sampleRate);
    SetFormat(mUnit, kAudioUnitScope_Input, 0, format, "its input");
    SetFormat(mUnit, kAudioUnitScope_Output, 0, format, "output bus 1");
    if (mSetup.pullSecondBus)
        SetFormat(mUnit, kAudioUnitScope_Output, 1, format, "output bus 2");
    // The rate also travels in the stream formats; a unit without the property has taken it from them.
    const Float64 rate = sampleRate;
    AudioUnitSetProperty(mUnit.get(), kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &rate,
                         sizeof rate);
    // Run never asks for more frames than this in one render call.
    const UInt32 maxFrames = mSetup.blockFrames;
    mUnit.Set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &maxFrames,
              sizeof maxFrames, "the block size");
    // The unit keeps the address of mPending, so this Renderer must stay at the same place in
    // memory while the callback is installed.
    AURenderCallbackStruct callback{&Renderer::SupplyInput, &mPending};
    mUnit.Set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback, sizeof callback,
              "the render callback");
}

Renderer::~Renderer()
{
    // The unit outlives this object, so its callback is cleared before mPending goes away. The
    // status is ignored because a destructor should not throw.
    AURenderCallbackStruct none{nullptr, nullptr};
    AudioUnitSetProperty(mUnit.get(), kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &none,
                         sizeof none);
}

OSStatus Renderer::SupplyInput(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32 bus,
                               UInt32 frames, AudioBufferList* data)
{
    const auto* pending = static_cast<const Pending*>(refCon);
    // Only input bus 0 is served, and no more frames than the current block holds, as a longer
    // copy would read past valid input.
    if (bus != 0 || data == nullptr || frames > pending->frames || data->mNumberBuffers < 2)
        return kAudio_ParamError;
    const float* channels[2] = {pending->left, pending->right};
    for (UInt32 c = 0; c < 2; ++c)
    {
        AudioBuffer& buffer = data->mBuffers[c];
        if (buffer.mData == nullptr)
        {
            // The unit asks for the host's own memory; it only reads it.
            buffer.mData = const_cast<float*>(channels[c]);
        }
        else
        {
            // The unit's own buffer must have room for the copy; its size is then set to the bytes
            // really supplied.
            if (buffer.mDataByteSize < frames * sizeof(float))
                return kAudio_ParamError;
            std::memcpy(buffer.mData, channels[c], frames * sizeof(float));
        }
        buffer.mDataByteSize = frames * sizeof(float);
    }
    return noErr;
}

void Renderer::Run(StereoInput& input, StereoOutput& bus1, StereoOutput* bus2)
{
    const UInt32 block = mSetup.blockFrames;
    std::vector<float> inLeft(block), inRight(block);
    StereoBufferList out1(block), out2(block);
    ProgressBar progress(input.frames());
    AudioTimeStamp time{};
    time.mFlags = kAudioTimeStampSampleTimeValid;
    int64_t done = 0;

    for (;;)
    {
        const auto frames = static_cast<UInt32>(input.Read(inLeft.data(), inRight.data(), block));
        if (frames == 0)
            break;
        // Must be set before rendering, because the unit calls SupplyInput from within
        // AudioUnitRender.
        mPending = {inLeft.data(), inRight.data(), frames};
        // The position of the block's first frame: with blocks of 512 frames the times are 0, 512,
        // 1024 and so on.
        time.mSampleTime = static_cast<Float64>(done);

        AudioUnitRenderActionFlags flags = 0;
        OSStatus status = AudioUnitRender(mUnit.get(), &flags, &time, 0, frames, out1.Prepare(frames));
        if (status != noErr)
            throw Failure("rendering bus 1 failed: " + StatusText(status));
        if (mSetup.pullSecondBus)
        {
            flags = 0;
            // Bus 2 is pulled with the same time stamp, frame count and pending input as bus 1, so
            // both describe the same stretch of audio.
            status = AudioUnitRender(mUnit.get(), &flags, &time, 1, frames, out2.Prepare(frames));
            if (status != noErr)
                throw Failure("rendering bus 2 failed: " + StatusText(status));
        }

        bus1.Write(out1.Channel(0), out1.Channel(1), frames);
        // A caller that passes bus2 must also have set pullSecondBus, since only then does out2
        // hold a rendered block.
        if (bus2 != nullptr)
            bus2->Write(out2.Channel(0), out2.Channel(1), frames);
        done += frames;
        progress.Update(done);
    }
}

} // namespace auhost
