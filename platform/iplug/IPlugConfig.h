// The build-time description of a plug-in that its constructor hands to the framework. The framework
// copies what it keeps; the texts need only live for the duration of the base constructor.
#pragma once

#include <cstdint>

struct PluginConfig
{
    int32_t nParams;          // parameter objects made, indices 0..nParams-1
    int32_t nPresets;         // preset slots made, each named "empty" and uninitialised
    const char* channelIOStr; // accepted bus layouts, e.g. "2-2.2 2-2"
    const char* pluginName;
    const char* productName;
    const char* mfrName;
    int32_t vendorVersion; // major << 16 | minor << 8 | revision
    int32_t uniqueID;      // four-character code: Audio Unit subtype
    int32_t mfrID;         // four-character code: Audio Unit manufacturer
    int32_t latency;       // frames
    bool plugDoesMidiIn;
    bool plugDoesMidiOut;
    bool plugDoesMPE;
    bool plugDoesChunks; // state as one chunk
    int32_t plugType;    // iplug::EIPlugPluginType
    bool plugHasUI;
    int32_t plugWidth;
    int32_t plugHeight;
    int32_t plugMinWidth;
    int32_t plugMaxWidth;
    int32_t plugMinHeight;
    int32_t plugMaxHeight;
    bool plugHostResize;
    const char* bundleID; // reverse-domain identifier of the plug-in's bundle
};
