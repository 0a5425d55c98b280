// Helpers shared by the Audio Unit handler files of IPlugAU.
#pragma once

#include <AudioToolbox/AudioUnit.h>

#include <cmath>
#include <cstring>

namespace iplug::au
{
// What a handler answers when a call ends by an exception (in practice a failed allocation).
inline constexpr OSStatus kFailedCall = kAudioUnitErr_CannotDoInCurrentContext;

// Runs call and turns any exception into kFailedCall: nothing thrown crosses the C interface.
template <typename Call> OSStatus Guarded(Call&& call) noexcept
{
    try
    {
        return call();
    }
    catch (...)
    {
        return kFailedCall;
    }
}

inline bool IsFinite(double value)
{
    return std::isfinite(value);
}

// A value from a host's property buffer, which need not be aligned for T.
template <typename T> T Read(const void* data)
{
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// Writes a value into a host's property buffer (at least sizeof(T) bytes); noErr.
template <typename T> OSStatus Write(void* data, const T& value)
{
    std::memcpy(data, &value, sizeof value);
    return noErr;
}
} // namespace iplug::au

namespace iplug
{
class IPlugAU;

// The property handlers; a friend of IPlugAU. One function per property (or family), in
// IPlugAUProperties.cpp and, for the parameter properties, IPlugAUParameters.cpp.
struct AUProperties
{
    struct Call
    {
        IPlugAU& plug;
        AudioUnitScope scope;
        AudioUnitElement element;
    };

    // Parameter properties: info, value strings, clump names, texts from values and back.
    static OSStatus GetParameterInfo(const Call& call, void* data);
    static OSStatus GetParameterValueStrings(const Call& call, void* data);
    static OSStatus GetParameterClumpName(const Call& call, void* data);
    static OSStatus GetParameterStringFromValue(const Call& call, void* data);
    static OSStatus GetParameterValueFromString(const Call& call, void* data);
    static OSStatus GetParameterList(const Call& call, void* data);
    static UInt32 ParameterListSize(const Call& call);
};
} // namespace iplug
