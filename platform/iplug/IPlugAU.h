// The Audio Unit (version 2) plug-in base: identity and bus records as the Audio Unit handlers see them.
#pragma once

#include "IPlugAPIBase.h"
#include "IPlugProcessor.h"
#include "IPlugStructs.h"

#include <cstdint>
#include <vector>

// The instance record of the Component Manager and AudioComponent interfaces (opaque here).
struct ComponentInstanceRecord;

namespace iplug
{
class IPlugAU : public IPlugAPIBase, public IPlugProcessor
{
public:
    // The host-side channel state of one Audio Unit bus.
    struct BusChannels
    {
        bool mConnected = false;
        int mNHostChannels = -1;      // channels of the host's stream format; -1 before one is set
        int mNPlugChannels = 0;       // channels of the bus in the widest layout
        int mPlugChannelStartIdx = 0; // first channel of the bus among the processor's channels
    };

    IPlugAU(const InstanceInfo& info, const PluginConfig& config);
    ~IPlugAU() override;

    // "aufx" for an effect, "aumf" for an effect with MIDI input, "aumu" for an instrument, "aumi" for a
    // MIDI effect; first character in the most significant byte.
    int32_t GetAUType() const { return mAUType; }
    const char* GetCocoaViewFactoryClassName() const { return mCocoaViewFactoryClassName.Get(); }

    ComponentInstanceRecord* GetComponentInstance() const { return mCI; }
    void SetComponentInstance(ComponentInstanceRecord* instance) { mCI = instance; }

    // One record per bus of MaxNBuses(route).
    const std::vector<BusChannels>& GetBuses(ERoute route) const
    {
        return route == kInput ? mInBuses : mOutBuses;
    }

protected:
    ComponentInstanceRecord* mCI = nullptr;
    int32_t mAUType;
    WDL_String mCocoaViewFactoryClassName;
    std::vector<BusChannels> mInBuses;
    std::vector<BusChannels> mOutBuses;
    bool mActive = false; // between the host's Initialize and Uninitialize
};
} // namespace iplug
