// Rendering: the host's float buffers to the processor's double channels and back. The block runs when
// the last connected output bus is pulled; buses pulled before it keep their buffers until then.
#include "IPlugAU.h"
#include "IPlugAUInternal.h"

#include <algorithm>
#include <atomic>

namespace iplug
{
namespace
{
// Renders one slice across several output buses that the host pulls one at a time. AURender
// records each pull's buffers and time in mPulledBuses, and only the pull of the last connected
// bus goes on to PullInput, the processor or bypass copy, and WritePulledBuses. That last step
// serves each waiting bus whose frame count and sample time match the block. RenderEntry guards
// the whole call, since these records and the channel buffers are shared between pulls.
bool SameSlice(bool validA, Float64 timeA, bool validB, Float64 timeB)
{
    return !validA || !validB || timeA == timeB;
}

// Holds the unit's rendering flag for one render call, unless the flag was set already.
class RenderEntry
{
public:
    // The exchange returns the earlier value, so only the call that turned the flag from false to
    // true counts as entered. Acquire here pairs with the release in the destructor.
    explicit RenderEntry(std::atomic<bool>& flag)
        : mFlag(flag), mEntered(!flag.exchange(true, std::memory_order_acquire))
    {
    }
    ~RenderEntry()
    {
        // A refused inner call must leave the flag alone, or it would open the guard while the
        // outer render is still running.
        if (mEntered)
            mFlag.store(false, std::memory_order_release);
    }
    RenderEntry(const RenderEntry&) = delete;
    RenderEntry& operator=(const RenderEntry&) = delete;
    bool Entered() const { return mEntered; }

private:
    std::atomic<bool>& mFlag;
    const bool mEntered;
};

int HostChannels(const IPlugAU::BusChannels& bus)
{
    // Zero means the host has set no format, so all plug channels count. For a bus of 2 plug
    // channels, a host count of 0 gives 2 and a count of 1 gives 1.
    return bus.mNHostChannels > 0 ? std::min(bus.mNHostChannels, bus.mNPlugChannels) : bus.mNPlugChannels;
}
} // namespace

OSStatus IPlugAU::AURender(AudioUnitRenderActionFlags* ioFlags, const AudioTimeStamp* timeStamp,
                           UInt32 busIdx, UInt32 nFrames, AudioBufferList* ioData)
{
    if (!ioFlags || !timeStamp || !ioData)
        return kAudio_ParamError;
    if (busIdx >= mOutBuses.size())
        return kAudioUnitErr_InvalidElement;
    // A render that reaches this unit again, before the first has returned, would recurse without end.
    const RenderEntry entry(mRendering);
    if (!entry.Entered())
        return kAudioUnitErr_CannotDoInCurrentContext;
    // The channel buffers are used for at most GetBlockSize() frames. The error is also stored, so
    // the host can read it later through LastRenderError.
    if (nFrames > static_cast<UInt32>(GetBlockSize()))
    {
        mLastRenderError.store(kAudioUnitErr_TooManyFramesToProcess);
        return kAudioUnitErr_TooManyFramesToProcess;
    }

    const BusChannels& bus = mOutBuses[busIdx];
    const UInt32 bytes = nFrames * static_cast<UInt32>(sizeof(float));
    const UInt32 nBuffers = std::min(ioData->mNumberBuffers, static_cast<UInt32>(bus.mNPlugChannels));
    // All sizes are checked before any buffer is changed, so a refused call leaves the host's list
    // as it was.
    for (UInt32 c = 0; c < nBuffers; ++c)
    {
        if (ioData->mBuffers[c].mData && ioData->mBuffers[c].mDataByteSize < bytes)
            return kAudio_ParamError;
    }

    // Null mData: the unit supplies its own buffer for the channel.
    PulledBus& pulled = mPulledBuses[busIdx];
    // Covers every channel of the record, not just those the host passed, so that pointers from an
    // earlier pull are replaced by null.
    for (std::size_t c = 0; c < pulled.mChannels.size(); ++c)
    {
        float* channel = nullptr;
        if (c < nBuffers)
        {
            AudioBuffer& buffer = ioData->mBuffers[c];
            if (!buffer.mData)
                buffer.mData = mOutputFloats[static_cast<std::size_t>(bus.mPlugChannelStartIdx) + c].data();
            buffer.mDataByteSize = bytes;
            channel = static_cast<float*>(buffer.mData);
        }
        pulled.mChannels[c] = channel;
    }
    pulled.mPending = true;
    pulled.mNFrames = nFrames;
    pulled.mTimeValid = (timeStamp->mFlags & kAudioTimeStampSampleTimeValid) != 0;
    pulled.mSampleTime = timeStamp->mSampleTime;

    CallRenderNotify(*ioFlags | kAudioUnitRenderAction_PreRender, timeStamp, busIdx, nFrames, ioData);

    // With buses 0 and 2 connected, a pull of bus 0 finds lastBus 2 and only waits; the pull of
    // bus 2 then runs the block and fills both.
    UInt32 lastBus = busIdx;
    for (UInt32 b = busIdx + 1; b < mOutBuses.size(); ++b)
    {
        if (mOutBuses[b].mConnected)
            lastBus = b;
    }

    OSStatus status = noErr;
    if (busIdx == lastBus)
    {
        status = PullInput(timeStamp, nFrames);
        if (status == noErr)
        {
            // Buses after the pulled one count as not connected for this block.
            for (std::size_t b = 0; b < mOutBuses.size(); ++b)
            {
                const BusChannels& record = mOutBuses[b];
                const bool connected = b <= busIdx && (record.mConnected || b == busIdx);
                // Switches the whole bus off first, then on for the host's channels. The pulled
                // bus counts as connected even if the host never set a format on it.
                SetChannelConnections(kOutput, record.mPlugChannelStartIdx, record.mNPlugChannels, false);
                if (connected)
                    SetChannelConnections(kOutput, record.mPlugChannelStartIdx, HostChannels(record), true);
            }
            double** inputs = GetChannelBuffers(kInput);
            double** outputs = GetChannelBuffers(kOutput);
            const int frames = static_cast<int>(nFrames);
            if (GetBypassed())
            {
                const int nIn = MaxNChannels(kInput);
                // Channels pass straight through by index. With 1 input and 2 outputs, output 0
                // copies input 0 and output 1 is silent.
                for (int c = 0; c < MaxNChannels(kOutput); ++c)
                {
                    if (c < nIn)
                        std::copy(inputs[c], inputs[c] + frames, outputs[c]);
                    else
                        std::fill(outputs[c], outputs[c] + frames, 0.0);
                }
            }
            else
            {
                AudioBlockCallback(inputs, outputs, frames);
            }
            WritePulledBuses(busIdx, timeStamp, nFrames);
        }
    }

    CallRenderNotify(*ioFlags | kAudioUnitRenderAction_PostRender, timeStamp, busIdx, nFrames, ioData);
    // Only failures are stored, so a later good render does not erase an error the host has yet to
    // read.
    if (status != noErr)
        mLastRenderError.store(status);
    return status;
}

// Fills the processor's input channels from the render callback or the connected unit; silence without
// either, and for channels the source leaves without samples.
OSStatus IPlugAU::PullInput(const AudioTimeStamp* timeStamp, UInt32 nFrames)
{
    double** inputs = GetChannelBuffers(kInput);
    const int nIn = MaxNChannels(kInput);
    const UInt32 bytes = nFrames * static_cast<UInt32>(sizeof(float));
    auto* list = reinterpret_cast<AudioBufferList*>(mInputListStorage.data());
    // Only the first input bus is fed from outside; without input buses the list is empty.
    const UInt32 nBuffers =
        mInBuses.empty() ? 0 : static_cast<UInt32>(std::min(HostChannels(mInBuses.front()), nIn));
    list->mNumberBuffers = nBuffers;
    // Rebuilt for each pull, because the source may have changed the sizes or pointed mData at its
    // own memory.
    for (UInt32 c = 0; c < nBuffers; ++c)
        list->mBuffers[c] = AudioBuffer{1, bytes, mInputFloats[c].data()};

    bool pulled = false;
    OSStatus status = noErr;
    AudioUnitRenderActionFlags flags = 0;
    if (mInputCallback.inputProc)
    {
        status =
            mInputCallback.inputProc(mInputCallback.inputProcRefCon, &flags, timeStamp, 0, nFrames, list);
        pulled = true;
    }
    else if (mInputConnection.sourceAudioUnit)
    {
        status = AudioUnitRender(mInputConnection.sourceAudioUnit, &flags, timeStamp,
                                 mInputConnection.sourceOutputNumber, nFrames, list);
        pulled = true;
    }
    if (status != noErr)
        return status;

    // The source may lower the buffer count, and the minimum keeps a raised one from reaching past
    // the entries prepared here.
    const UInt32 nGiven = pulled ? std::min(list->mNumberBuffers, nBuffers) : 0;
    for (int c = 0; c < nIn; ++c)
    {
        const auto idx = static_cast<UInt32>(c);
        const AudioBuffer* buffer = idx < nGiven ? &list->mBuffers[idx] : nullptr;
        // A buffer that is too short counts as missing, so the channel gets silence rather than a
        // partial block. For 512 frames it must hold 2048 bytes.
        if (buffer && buffer->mData && buffer->mDataByteSize >= bytes)
        {
            const auto* samples = static_cast<const float*>(buffer->mData);
            std::copy(samples, samples + nFrames, inputs[c]);
        }
        else
        {
            std::fill(inputs[c], inputs[c] + nFrames, 0.0);
        }
    }
    return noErr;
}

// Converts the block's output into the buffers of every bus pulled for this slice, up to lastBus.
void IPlugAU::WritePulledBuses(UInt32 lastBus, const AudioTimeStamp* timeStamp, UInt32 nFrames)
{
    const bool timeValid = (timeStamp->mFlags & kAudioTimeStampSampleTimeValid) != 0;
    double** outputs = GetChannelBuffers(kOutput);
    for (UInt32 b = 0; b <= lastBus; ++b)
    {
        PulledBus& pulled = mPulledBuses[b];
        if (!pulled.mPending)
            continue;
        // Cleared before the match test, so a pull left over from another slice is dropped and its
        // old pointers are not written to.
        pulled.mPending = false;
        // Sample times are compared only when both are marked valid; otherwise equal frame counts
        // are enough.
        if (pulled.mNFrames != nFrames ||
            !SameSlice(pulled.mTimeValid, pulled.mSampleTime, timeValid, timeStamp->mSampleTime))
            continue;
        const int start = mOutBuses[b].mPlugChannelStartIdx;
        for (std::size_t c = 0; c < pulled.mChannels.size(); ++c)
        {
            float* channel = pulled.mChannels[c];
            if (!channel)
                continue;
            const double* samples = outputs[static_cast<std::size_t>(start) + c];
            for (UInt32 i = 0; i < nFrames; ++i)
                channel[i] = static_cast<float>(samples[i]);
        }
    }
}
} // namespace iplug
