// Parameters towards the host: values (get, set, scheduled events), information, clumps and texts.
#include "IPlugAU.h"
#include "IPlugAUInternal.h"

#include <QuarnelPlatform/CFOwned.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace iplug
{
namespace
{
using au::Read;
using au::Write;
using quarnel::CFOwned;

// An ID beyond the int range becomes -1 instead of wrapping to some other index; callers then test
// the result of GetParam for null.
int ParamIdx(AudioUnitParameterID id)
{
    return id > static_cast<AudioUnitParameterID>(INT_MAX) ? -1 : static_cast<int>(id);
}

// The caller owns the new string. Null when it cannot be made, for example from bytes that are not
// valid UTF-8.
CFStringRef MakeString(const char* text)
{
    return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}
} // namespace

// The element is ignored, and outValue is written only when every check has passed.
OSStatus IPlugAU::AUGetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement,
                                 AudioUnitParameterValue* outValue)
{
    if (scope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidProperty;
    const IParam* param = GetParam(ParamIdx(id));
    if (!param)
        return kAudioUnitErr_InvalidParameter;
    if (!outValue)
        return kAudio_ParamError;
    *outValue = static_cast<AudioUnitParameterValue>(param->Value());
    return noErr;
}

OSStatus IPlugAU::AUSetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement,
                                 AudioUnitParameterValue value, UInt32)
{
    if (scope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidProperty;
    const int paramIdx = ParamIdx(id);
    IParam* param = GetParam(paramIdx);
    if (!param)
        return kAudioUnitErr_InvalidParameter;
    // A value that is not a number has no place in a range: nothing is stored.
    if (!au::IsFinite(value))
        return kAudioUnitErr_InvalidParameterValue;
    // Stored before OnParamChange, so that the plug-in finds the new value when it is told.
    param->Set(value);
    // The change is reported for the whole next block: no sample offset.
    OnParamChange(paramIdx, kHost, -1);
    // An open editor is sent the value read back from the parameter, not the host's argument, so
    // it shows what is really stored.
    if (GetUI())
        SendParameterValueFromDelegate(paramIdx, param->Value(), false);
    return noErr;
}

// Immediate events are set like SetParameter; ramped events are skipped. Every event is tried; the
// status is that of the first event refused.
OSStatus IPlugAU::AUScheduleParameters(const AudioUnitParameterEvent* events, UInt32 count)
{
    // A null list is accepted when the count is 0.
    if (count > 0 && !events)
        return kAudio_ParamError;
    OSStatus result = noErr;
    for (UInt32 i = 0; i < count; ++i)
    {
        const AudioUnitParameterEvent& event = events[i];
        // A skipped event leaves the status alone, so a list of ramps alone returns noErr.
        if (event.eventType != kParameterEvent_Immediate)
            continue;
        const OSStatus status =
            AUSetParameter(event.parameter, event.scope, event.element, event.eventValues.immediate.value,
                           event.eventValues.immediate.bufferOffset);
        if (result == noErr)
            result = status;
    }
    return result;
}

// Groups are only ever appended, so an ID keeps its meaning for the life of the object: asking for
// "A", "B", "A" gives 1, 2, 1.
UInt32 IPlugAU::ClumpIDForGroup(const char* group)
{
    // ID 0 stands for no clump; GetParameterInfo then leaves the clump flag off.
    if (!group || group[0] == '\0')
        return 0;
    std::lock_guard lock(mClumpMutex);
    auto it = std::find(mClumpGroups.begin(), mClumpGroups.end(), group);
    // Inserting may move the vector's storage, so the iterator is taken anew from insert before
    // the index is computed.
    if (it == mClumpGroups.end())
        it = mClumpGroups.insert(mClumpGroups.end(), group);
    return static_cast<UInt32>(it - mClumpGroups.begin()) + 1;
}

// Returns a copy, since another thread may grow the vector once the lock is released. With two
// groups, ID 2 reads index 1, while 0 and 3 give an empty name.
std::string IPlugAU::ClumpName(UInt32 clumpID)
{
    std::lock_guard lock(mClumpMutex);
    if (clumpID == 0 || clumpID > mClumpGroups.size())
        return {};
    return mClumpGroups[clumpID - 1];
}

// The lock keeps two callers from both creating the name. paramIdx must be a valid index. A failed
// creation leaves the slot null, so the next call tries again.
CFStringRef IPlugAU::UnitNameFor(int paramIdx)
{
    std::lock_guard lock(mClumpMutex);
    CFStringRef& name = mUnitNames[static_cast<std::size_t>(paramIdx)];
    if (!name)
        name = MakeString(GetParam(paramIdx)->GetLabel());
    return name;
}

// The byte count that GetParameterList fills: three parameters with 4-byte IDs take 12 bytes.
UInt32 AUProperties::ParameterListSize(const Call& call)
{
    return static_cast<UInt32>(call.plug.NParams()) * static_cast<UInt32>(sizeof(AudioUnitParameterID));
}

OSStatus AUProperties::GetParameterList(const Call& call, void* data)
{
    auto* out = static_cast<unsigned char*>(data);
    for (int i = 0; i < call.plug.NParams(); ++i)
    {
        const auto id = static_cast<AudioUnitParameterID>(i);
        // Copied bytewise because the host's buffer need not be aligned for an ID.
        std::memcpy(out + static_cast<std::size_t>(i) * sizeof id, &id, sizeof id);
    }
    return noErr;
}

// call.element must already be known as a valid parameter index, since the parameter is
// dereferenced without a test. The structure is built locally and copied to the host in one piece
// at the end.
OSStatus AUProperties::GetParameterInfo(const Call& call, void* data)
{
    IPlugAU& plug = call.plug;
    const int paramIdx = static_cast<int>(call.element);
    const IParam& param = *plug.GetParam(paramIdx);

    AudioUnitParameterInfo info{};
    // Copies at most one byte less than the field, so the last byte keeps the zero from info{} and
    // a long name is cut but still terminated.
    std::strncpy(info.name, param.GetName(), sizeof info.name - 1);
    info.minValue = static_cast<AudioUnitParameterValue>(param.GetMin());
    info.maxValue = static_cast<AudioUnitParameterValue>(param.GetMax());
    info.defaultValue = static_cast<AudioUnitParameterValue>(param.GetDefault());
    info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable |
                 kAudioUnitParameterFlag_IsHighResolution;
    if (param.NDisplayTexts() > 0)
        info.flags |= kAudioUnitParameterFlag_ValuesHaveStrings;
    if (param.DisplayType() == IParam::kDisplayLog)
        info.flags |= kAudioUnitParameterFlag_DisplayLogarithmic;
    if (!param.GetCanAutomate())
        info.flags |= kAudioUnitParameterFlag_NonRealTime;
    // Asking for the information is what gives a group its ID; GetParameterClumpName can name the
    // clump only afterwards.
    if (const UInt32 clump = plug.ClumpIDForGroup(param.GetGroup()); clump != 0)
    {
        info.flags |= kAudioUnitParameterFlag_HasClump;
        info.clumpID = clump;
    }
    // Stays generic when the label is empty or its string cannot be made.
    info.unit = kAudioUnitParameterUnit_Generic;
    if (param.GetLabel()[0] != '\0')
    {
        if (CFStringRef unitName = plug.UnitNameFor(paramIdx))
        {
            // Under kAudioUnitParameterFlag_CFNameRelease the host releases it: its own reference.
            info.unit = kAudioUnitParameterUnit_CustomUnit;
            info.unitName = static_cast<CFStringRef>(CFRetain(unitName));
        }
    }
    // Made last: nothing after it can fail, so the host always receives (and releases) both.
    if (CFStringRef name = MakeString(param.GetName()))
    {
        info.cfNameString = name;
        info.flags |= kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_CFNameRelease;
    }
    return Write(data, info);
}

// The texts of the values min, min + 1, ... one per value text.
OSStatus AUProperties::GetParameterValueStrings(const Call& call, void* data)
{
    const IParam& param = *call.plug.GetParam(static_cast<int>(call.element));
    // The owner releases the half-filled array when a later step returns early.
    CFOwned<CFMutableArrayRef> strings(
        CFArrayCreateMutable(kCFAllocatorDefault, param.NDisplayTexts(), &kCFTypeArrayCallBacks));
    if (!strings)
        return au::kFailedCall;
    for (int j = 0; j < param.NDisplayTexts(); ++j)
    {
        // With a minimum of 2 and three texts, the values are 2, 3 and 4.
        const double value = param.GetMin() + j;
        WDL_String text(param.GetDisplayText(value));
        // A value without a text of its own gets its ordinary display, so positions in the array
        // still match the values.
        if (text.GetLength() == 0)
            param.GetDisplay(value, false, text);
        // The array retains what is appended (kCFTypeArrayCallBacks), so this reference can end
        // with each round.
        const CFOwned<CFStringRef> string(MakeString(text.Get()));
        if (!string)
            return au::kFailedCall;
        CFArrayAppendValue(strings.get(), string.get());
    }
    // The host releases the array.
    return Write<CFArrayRef>(data, strings.release());
}

OSStatus AUProperties::GetParameterClumpName(const Call& call, void* data)
{
    // The structure carries both request and answer: it is read whole, completed and written back.
    // On an error the host's copy stays untouched.
    auto request = Read<AudioUnitParameterNameInfo>(data);
    const std::string name = call.plug.ClumpName(request.inID);
    // Empty for ID 0 and for an ID that no group has received yet.
    if (name.empty())
        return kAudioUnitErr_InvalidPropertyValue;
    // The new reference passes to the host with the structure.
    request.outName = MakeString(name.c_str());
    if (!request.outName)
        return au::kFailedCall;
    return Write(data, request);
}

OSStatus AUProperties::GetParameterStringFromValue(const Call& call, void* data)
{
    auto request = Read<AudioUnitParameterStringFromValue>(data);
    const IParam* param = call.plug.GetParam(ParamIdx(request.inParamID));
    if (!param)
        return kAudioUnitErr_InvalidParameter;
    // A null inValue asks for the text of the parameter's current value.
    const double value = request.inValue ? static_cast<double>(*request.inValue) : param->Value();
    WDL_String text;
    param->GetDisplay(value, false, text);
    request.outString = MakeString(text.Get());
    if (!request.outString)
        return au::kFailedCall;
    return Write(data, request);
}

OSStatus AUProperties::GetParameterValueFromString(const Call& call, void* data)
{
    auto request = Read<AudioUnitParameterValueFromString>(data);
    const IParam* param = call.plug.GetParam(ParamIdx(request.inParamID));
    if (!param)
        return kAudioUnitErr_InvalidParameter;
    if (!request.inString)
        return kAudio_ParamError;
    // The largest UTF-8 size for this length, plus one byte for the terminator.
    const CFIndex capacity =
        CFStringGetMaximumSizeForEncoding(CFStringGetLength(request.inString), kCFStringEncodingUTF8) + 1;
    // The size query answers -1 when the size would overflow, which makes capacity 0; the minimum
    // of 1 keeps the buffer usable, and the conversion below then fails for lack of room.
    std::string text(static_cast<std::size_t>(std::max<CFIndex>(capacity, 1)), '\0');
    if (!CFStringGetCString(request.inString, text.data(), static_cast<CFIndex>(text.size()),
                            kCFStringEncodingUTF8))
        return kAudioUnitErr_InvalidPropertyValue;
    const double value = param->StringToValue(text.c_str());
    // Text that converts to infinity or to no number is refused before outValue is set.
    if (!au::IsFinite(value))
        return kAudioUnitErr_InvalidPropertyValue;
    request.outValue = static_cast<AudioUnitParameterValue>(value);
    return Write(data, request);
}
} // namespace iplug
