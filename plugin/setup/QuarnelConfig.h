// The plug-in's build-time description, handed to the framework by the constructor.
#pragma once

#include "IPlugConfig.h"
#include "IPlugUtilities.h"
#include "ParamTable.h"

inline constexpr PluginConfig MakeQuarnelConfig()
{
    return PluginConfig{
        kParamCount,                     // nParams
        1,                               // nPresets
        "2-2.2 2-2",                     // channelIOStr
        "Quarnel",                       // pluginName
        "Quarnel",                       // productName
        "Velmora",                       // mfrName
        iplug::PackVersion(1, 0, 4),     // vendorVersion
        iplug::FourCC("Qk7n"),           // uniqueID
        iplug::FourCC("Vmra"),           // mfrID
        0,                               // latency
        false,                           // plugDoesMidiIn
        false,                           // plugDoesMidiOut
        false,                           // plugDoesMPE
        false,                           // plugDoesChunks
        iplug::kEffect,                  // plugType
        true,                            // plugHasUI
        1000,                            // plugWidth
        200,                             // plugHeight
        500,                             // plugMinWidth
        2000,                            // plugMaxWidth
        100,                             // plugMinHeight
        400,                             // plugMaxHeight
        false,                           // plugHostResize
        "com.velmora.audiounit.Quarnel", // bundleID
    };
}
