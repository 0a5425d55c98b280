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
    mInChannels.resize(static_cast<std::size_t>(MaxNChannels(kInput)));
    mOutChannels.resize(static_cast<std::size_t>(MaxNChannels(kOutput)));
    SetBlockSize(kDefaultBlockSize);
}

IPlugProcessor::~IPlugProcessor() = default;

void IPlugProcessor::SetBlockSize(int blockSize)
{
    mBlockSize = std::max(blockSize, 0);
    for (ERoute route : {kInput, kOutput})
    {
        std::vector<double*>& ptrs = route == kInput ? mInPtrs : mOutPtrs;
        ptrs.clear();
        for (IChannelData& channel : ChannelData(route))
        {
            channel.mBuffer.assign(static_cast<std::size_t>(mBlockSize), 0.0);
            ptrs.push_back(channel.mBuffer.data());
        }
    }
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
    const int end = std::min(startIdx + nChannels, static_cast<int>(channels.size()));
    for (int i = std::max(startIdx, 0); i < end; ++i)
        channels[static_cast<std::size_t>(i)].mConnected = connected;
}
} // namespace iplug
