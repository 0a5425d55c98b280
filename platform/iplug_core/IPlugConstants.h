// Constants shared by the framework's pieces.
#pragma once

namespace iplug
{
// Where a parameter change comes from.
enum EParamSource
{
    kReset,
    kHost,
    kPresetRecall,
    kUI,
    kDelegate,
    kRecompile,
    kUnknown
};

// The kind of plug-in, as PluginConfig gives it.
enum EIPlugPluginType
{
    kEffect = 0,
    kInstrument = 1,
    kMIDIEffect = 2
};

// Direction of a bus or channel.
enum ERoute
{
    kInput = 0,
    kOutput = 1
};

inline constexpr int kNoParameter = -1;
inline constexpr int kMaxPresetNameLength = 64; // 63 characters and a terminator
inline constexpr double kDefaultSampleRate = 48000.0;
inline constexpr int kDefaultBlockSize = 512;
inline constexpr int kMaxParamNameLength =
    32; // name, label, group and value texts: 31 characters and a terminator
} // namespace iplug
