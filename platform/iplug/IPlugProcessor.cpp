/*
 * Holds the accepted layouts and the channel buffers for audio blocks. The constructor parses the
 * layouts, sizes the channel records for the largest layout in each direction, then has
 * SetBlockSize build the buffers and pointer tables. Later changes of block size go through the
 * same function, which keeps the number of channels.
 */
#include "IPlugProcessor.h"

#include "IPlugChannelIO.h"

#include <algorithm>
#include <stdexcept>

namespace iplug
{
IPlugProcessor::IPlugProcessor(const PluginConfig& config)
    : mLatency(config.latency), mDoesMIDIIn(config.plugDoesMidiIn), mDoesMIDIOut(config.plugDoesMidiOut),
      mDoesMPE(config.plugDoesMPE)
{
    if (!ParseChannelIOStr(config.channelIOStr, mIOConfigs))
        throw std::invalid_argument("invalid channel configuration text");
    // Needs the parsed layouts and must precede SetBlockSize, which makes one buffer per record.
    // "2-2.2 2-2" gives 2 inputs and 4 outputs.
    mInChannels.resize(static_cast<std::size_t>(MaxNChannels(kInput)));
    mOutChannels.resize(static_cast<std::size_t>(MaxNChannels(kOutput)));
    SetBlockSize(kDefaultBlockSize);
}

IPlugProcessor::~IPlugProcessor() = default;

void IPlugProcessor::OnActivate(bool) {}

void IPlugProcessor::SetBlockSize(int blockSize)
{
    const int size = std::max(blockSize, 0);
    const auto length = static_cast<std::size_t>(size);
    // Everything is allocated before anything changes.
    std::vector<std::vector<double>> inBuffers(mInChannels.size(), std::vector<double>(length, 0.0));
    std::vector<std::vector<double>> outBuffers(mOutChannels.size(), std::vector<double>(length, 0.0));
    std::vector<double*> inPtrs(mInChannels.size());
    std::vector<double*> outPtrs(mOutChannels.size());
    std::vector<double> scratch(length, 0.0);

    for (std::size_t i = 0; i < mInChannels.size(); ++i)
    {
        // Only the buffer is exchanged, so mConnected survives. The old samples are freed on
        // return, which ends the use of pointers taken earlier from GetChannelBuffers.
        mInChannels[i].mBuffer.swap(inBuffers[i]);
        inPtrs[i] = mInChannels[i].mBuffer.data();
    }
    for (std::size_t i = 0; i < mOutChannels.size(); ++i)
    {
        mOutChannels[i].mBuffer.swap(outBuffers[i]);
        outPtrs[i] = mOutChannels[i].mBuffer.data();
    }
    mInPtrs.swap(inPtrs);
    mOutPtrs.swap(outPtrs);
    mScratch.swap(scratch);
    mBlockSize = size;
}

const IOConfig* IPlugProcessor::GetIOConfig(int idx) const
{
    if (idx < 0 || idx >= NIOConfigs())
        return nullptr;
    return &mIOConfigs[static_cast<std::size_t>(idx)];
}

int IPlugProcessor::MaxNBuses(ERoute route) const
{
    int most = 0;
    for (const IOConfig& config : mIOConfigs)
        most = std::max(most, config.NBuses(route));
    return most;
}

// Each maximum is taken by itself: with "1.1.1-2 8-2" the 3 input buses come from the first layout
// and the 8 input channels from the second.
int IPlugProcessor::MaxNChannels(ERoute route) const
{
    int most = 0;
    for (const IOConfig& config : mIOConfigs)
        most = std::max(most, config.GetTotalNChannels(route));
    return most;
}

bool IPlugProcessor::IsChannelConnected(ERoute route, int chIdx) const
{
    const std::vector<IChannelData>& channels = GetChannelData(route);
    return chIdx >= 0 && chIdx < static_cast<int>(channels.size()) &&
           channels[static_cast<std::size_t>(chIdx)].mConnected;
}

void IPlugProcessor::SetChannelConnections(ERoute route, int startIdx, int nChannels, bool connected)
{
    std::vector<IChannelData>& channels = ChannelData(route);
    // With 4 channels, a start of 3 and a count of 2, end is 4 and only channel 3 is marked.
    const int end = std::min(startIdx + nChannels, static_cast<int>(channels.size()));
    for (int i = std::max(startIdx, 0); i < end; ++i)
        channels[static_cast<std::size_t>(i)].mConnected = connected;
}
} // namespace iplug
