// The audio side of the plug-in: accepted bus layouts, channel records, sample rate, block size,
// latency, MIDI flags, bypass, and the two operations the framework drives per block and on reset.
#pragma once

#include "IPlugConfig.h"
#include "IPlugStructs.h"

#include <atomic>
#include <vector>

namespace iplug
{
class IPlugProcessor
{
public:
    // Throws std::invalid_argument when the channel-configuration text holds no valid layout.
    explicit IPlugProcessor(const PluginConfig& config);
    virtual ~IPlugProcessor();
    IPlugProcessor(const IPlugProcessor&) = delete;
    IPlugProcessor& operator=(const IPlugProcessor&) = delete;

    // inputs: MaxNChannels(kInput) arrays, outputs: MaxNChannels(kOutput) arrays, nFrames values each
    // (0..GetBlockSize()). Called on the render thread.
    virtual void AudioBlockCallback(double** inputs, double** outputs, int nFrames) = 0;
    // Called after a change of sample rate, block size or bypass, and on the host's reset.
    virtual void ResetCallback() = 0;
    // Called when the host switches bypass: active is false while bypassed.
    virtual void OnActivate(bool active);

    double GetSampleRate() const { return mSampleRate; }
    void SetSampleRate(double sampleRate) { mSampleRate = sampleRate; }
    int GetBlockSize() const { return mBlockSize; }
    // Resizes every channel's buffer and the scratch buffer to the new block size. On an allocation
    // failure it throws and leaves block size and buffers as they were.
    void SetBlockSize(int blockSize);
    // GetBlockSize() doubles for the render thread's use, e.g. for an output channel that is not connected.
    double* GetScratchBuffer() { return mScratch.data(); }

    int GetLatency() const { return mLatency; }
    bool DoesMIDIIn() const { return mDoesMIDIIn; }
    bool DoesMIDIOut() const { return mDoesMIDIOut; }
    bool DoesMPE() const { return mDoesMPE; }

    bool GetBypassed() const { return mBypassed.load(std::memory_order_acquire); }
    void SetBypassed(bool bypassed) { mBypassed.store(bypassed, std::memory_order_release); }

    int NIOConfigs() const { return static_cast<int>(mIOConfigs.size()); }
    const IOConfig* GetIOConfig(int idx) const;
    // The most buses, and the most channels of all buses added up, that any layout has.
    int MaxNBuses(ERoute route) const;
    int MaxNChannels(ERoute route) const;

    // Channel records of one direction, one per channel of MaxNChannels(route).
    const std::vector<IChannelData>& GetChannelData(ERoute route) const
    {
        return route == kInput ? mInChannels : mOutChannels;
    }
    bool IsChannelConnected(ERoute route, int chIdx) const;
    // Marks channels startIdx..startIdx+nChannels-1 (those that exist).
    void SetChannelConnections(ERoute route, int startIdx, int nChannels, bool connected);
    // Pointers to each channel's buffer, in channel order, for AudioBlockCallback.
    double** GetChannelBuffers(ERoute route) { return route == kInput ? mInPtrs.data() : mOutPtrs.data(); }

private:
    std::vector<IChannelData>& ChannelData(ERoute route)
    {
        return route == kInput ? mInChannels : mOutChannels;
    }

    double mSampleRate = kDefaultSampleRate;
    int mBlockSize = 0;
    int mLatency;
    bool mDoesMIDIIn;
    bool mDoesMIDIOut;
    bool mDoesMPE;
    std::atomic<bool> mBypassed{false};
    std::vector<IOConfig> mIOConfigs;
    std::vector<IChannelData> mInChannels;
    std::vector<IChannelData> mOutChannels;
    std::vector<double*> mInPtrs;
    std::vector<double*> mOutPtrs;
    std::vector<double> mScratch;
};
} // namespace iplug
