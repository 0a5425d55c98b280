// Records shared by the framework's bases.
#pragma once

#include "IPlugConstants.h"
#include "WDL_String.h"

#include <vector>

namespace iplug
{
// What the plug-in's creator hands to the base constructor: the name of the Cocoa view-factory class.
struct InstanceInfo
{
    WDL_String mCocoaViewFactoryClassName;
};

// One channel of the processor's input or output.
struct IChannelData
{
    bool mConnected = false;
    std::vector<double> mBuffer; // the block's samples, as long as the maximum block size
};

// One accepted layout: the channel count of each input bus and of each output bus.
struct IOConfig
{
    std::vector<int> mInBuses;
    std::vector<int> mOutBuses;

    const std::vector<int>& Buses(ERoute route) const { return route == kInput ? mInBuses : mOutBuses; }
    int NBuses(ERoute route) const { return static_cast<int>(Buses(route).size()); }
    // 0 for a bus this layout does not have.
    int NChansOnBus(ERoute route, int bus) const;
    // The channels of all buses of one direction added up.
    int GetTotalNChannels(ERoute route) const;
};

// A preset slot. The framework makes them uninitialised and named "empty".
struct IPreset
{
    bool mInitialized = false;
    char mName[kMaxPresetNameLength] = "empty";
};
} // namespace iplug
