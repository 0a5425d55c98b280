// The saved state: the class-information dictionary with the identity, the current preset's name and
// the parameter values as little-endian doubles, written for the host and restored from it.
#include "IPlugAU.h"
#include "IPlugAUInternal.h"

#include <QuarnelPlatform/CFOwned.h>

#include <bit>
#include <cstring>
#include <vector>

namespace iplug
{
namespace
{
using quarnel::CFOwned;

constexpr std::size_t kValueBytes = sizeof(double);

bool PutNumber(CFMutableDictionaryRef dict, CFStringRef key, SInt32 value)
{
    CFOwned<CFNumberRef> number(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value));
    if (!number)
        return false;
    CFDictionarySetValue(dict, key, number.get());
    return true;
}

// A value of the wrong type counts as missing.
const void* ValueOfType(CFDictionaryRef dict, CFStringRef key, CFTypeID type)
{
    const void* value = CFDictionaryGetValue(dict, key);
    return value && CFGetTypeID(value) == type ? value : nullptr;
}

// Any number reads as CFNumberGetValue converts it to a signed 32-bit integer (a fraction dropped, a value
// out of range clamped); the conversion's report of a loss is not a refusal.
bool GetNumber(CFDictionaryRef dict, CFStringRef key, SInt32& out)
{
    const auto number = static_cast<CFNumberRef>(ValueOfType(dict, key, CFNumberGetTypeID()));
    if (!number)
        return false;
    CFNumberGetValue(number, kCFNumberSInt32Type, &out);
    return true;
}

void AppendValue(std::vector<UInt8>& bytes, double value)
{
    const auto bits = std::bit_cast<uint64_t>(value);
    for (std::size_t i = 0; i < kValueBytes; ++i)
        bytes.push_back(static_cast<UInt8>(bits >> (8 * i)));
}

double ReadValue(const UInt8* bytes)
{
    uint64_t bits = 0;
    for (std::size_t i = 0; i < kValueBytes; ++i)
        bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return std::bit_cast<double>(bits);
}
} // namespace

CFDictionaryRef IPlugAU::CopyState() const
{
    CFOwned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    if (!dict)
        return nullptr;
    if (!PutNumber(dict.get(), CFSTR(kAUPresetVersionKey), GetPluginVersion()) ||
        !PutNumber(dict.get(), CFSTR(kAUPresetTypeKey), GetAUType()) ||
        !PutNumber(dict.get(), CFSTR(kAUPresetSubtypeKey), GetUniqueID()) ||
        !PutNumber(dict.get(), CFSTR(kAUPresetManufacturerKey), GetMfrID()))
        return nullptr;

    CFOwned<CFStringRef> name(
        CFStringCreateWithCString(kCFAllocatorDefault, GetCurrentPresetName(), kCFStringEncodingUTF8));
    if (!name)
        return nullptr;
    CFDictionarySetValue(dict.get(), CFSTR(kAUPresetNameKey), name.get());

    std::vector<UInt8> bytes;
    bytes.reserve(static_cast<std::size_t>(NParams()) * kValueBytes);
    for (int i = 0; i < NParams(); ++i)
        AppendValue(bytes, GetParam(i)->Value());
    CFOwned<CFDataRef> data(
        CFDataCreate(kCFAllocatorDefault, bytes.data(), static_cast<CFIndex>(bytes.size())));
    if (!data)
        return nullptr;
    CFDictionarySetValue(dict.get(), CFSTR(kAUPresetDataKey), data.get());
    return dict.release();
}

// Everything is checked before anything changes: a missing or mistyped key, a foreign identity, a "data"
// shorter than one double per parameter or a value that is not finite refuses the whole state.
OSStatus IPlugAU::RestoreState(CFTypeRef state)
{
    constexpr OSStatus kRefused = kAudioUnitErr_InvalidPropertyValue;
    if (!state || CFGetTypeID(state) != CFDictionaryGetTypeID())
        return kRefused;
    const auto dict = static_cast<CFDictionaryRef>(state);

    // "version" must be there; any version is accepted.
    SInt32 version = 0, type = 0, subtype = 0, manufacturer = 0;
    if (!GetNumber(dict, CFSTR(kAUPresetVersionKey), version) ||
        !GetNumber(dict, CFSTR(kAUPresetTypeKey), type) ||
        !GetNumber(dict, CFSTR(kAUPresetSubtypeKey), subtype) ||
        !GetNumber(dict, CFSTR(kAUPresetManufacturerKey), manufacturer))
        return kRefused;
    const auto name =
        static_cast<CFStringRef>(ValueOfType(dict, CFSTR(kAUPresetNameKey), CFStringGetTypeID()));
    if (!name)
        return kRefused;
    if (type != GetAUType() || subtype != GetUniqueID() || manufacturer != GetMfrID())
        return kRefused;

    const auto data = static_cast<CFDataRef>(ValueOfType(dict, CFSTR(kAUPresetDataKey), CFDataGetTypeID()));
    if (!data)
        return kRefused;
    const auto nParams = static_cast<std::size_t>(NParams());
    if (CFDataGetLength(data) < static_cast<CFIndex>(nParams * kValueBytes))
        return kRefused;
    const UInt8* bytes = CFDataGetBytePtr(data);
    std::vector<double> values(nParams);
    for (std::size_t i = 0; i < nParams; ++i)
    {
        values[i] = ReadValue(bytes + i * kValueBytes);
        if (!au::IsFinite(values[i]))
            return kRefused;
    }

    // A name longer than a preset name can be names no preset.
    char presetName[kMaxPresetNameLength] = {};
    if (CFStringGetCString(name, presetName, sizeof presetName, kCFStringEncodingUTF8))
        RestorePreset(presetName);

    for (std::size_t i = 0; i < nParams; ++i)
        GetParam(static_cast<int>(i))->Set(values[i]);
    OnParamReset(kPresetRecall);
    if (GetUI())
    {
        for (int i = 0; i < NParams(); ++i)
            SendParameterValueFromDelegate(i, GetParam(i)->GetNormalized(), true);
    }
    return noErr;
}
} // namespace iplug
