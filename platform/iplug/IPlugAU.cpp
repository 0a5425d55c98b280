#include "IPlugAU.h"

#include "IPlugUtilities.h"

#include <algorithm>

namespace iplug
{
namespace
{
int32_t AUTypeFor(const PluginConfig& config)
{
    if (config.plugType == kInstrument)
        return FourCC("aumu");
    if (config.plugType == kMIDIEffect)
        return FourCC("aumi");
    return config.plugDoesMidiIn ? FourCC("aumf") : FourCC("aufx");
}
} // namespace

IPlugAU::IPlugAU(const InstanceInfo& info, const PluginConfig& config)
    : IPlugAPIBase(config), IPlugProcessor(config), mAUType(AUTypeFor(config)),
      mCocoaViewFactoryClassName(info.mCocoaViewFactoryClassName)
{
    for (ERoute route : {kInput, kOutput})
    {
        std::vector<BusChannels>& buses = route == kInput ? mInBuses : mOutBuses;
        buses.resize(static_cast<std::size_t>(MaxNBuses(route)));
        int startIdx = 0;
        for (int bus = 0; bus < static_cast<int>(buses.size()); ++bus)
        {
            int widest = 0;
            for (int c = 0; c < NIOConfigs(); ++c)
                widest = std::max(widest, GetIOConfig(c)->NChansOnBus(route, bus));
            BusChannels& record = buses[static_cast<std::size_t>(bus)];
            record.mNPlugChannels = widest;
            record.mPlugChannelStartIdx = startIdx;
            startIdx += widest;
        }
    }
}

IPlugAU::~IPlugAU() = default;
} // namespace iplug
