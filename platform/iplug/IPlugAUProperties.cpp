// The Audio Unit properties: one row per property with its scopes, element rule, size and handlers.
// Scope and element are checked before anything else; then the pointers and the size.
#include "IPlugAU.h"
#include "IPlugAUInternal.h"

#include <QuarnelPlatform/CFOwned.h>

#include <climits>
#include <cstring>

namespace iplug
{
namespace
{
using au::Read;
using au::Write;
using quarnel::CFOwned;
using Call = AUProperties::Call;

// Answers the host's get-info, get and set property calls from one static table of rows. Each
// entry point packs its unit, scope and element into a Call, and Lookup finds the row, checks
// scope and element, then asks the row's optional availability test. After that come the writable,
// pointer and size checks, and last the row's handler. Handlers therefore index buses and
// parameters without checking again, and rely on the data area holding at least the row's size.
// Setters change the unit's own records, which rendering reads later, and a successful set is
// announced to the property listeners.
enum ScopeBits : unsigned
{
    // Each bit is one shifted by the scope's number. Global, input and output are scopes 0, 1 and
    // 2, so the bits are 1, 2 and 4, kIOBits is 6 and kGlobalIOBits is 7.
    kGlobalBit = 1u << kAudioUnitScope_Global,
    kInputBit = 1u << kAudioUnitScope_Input,
    kOutputBit = 1u << kAudioUnitScope_Output,
    kIOBits = kInputBit | kOutputBit,
    kGlobalIOBits = kGlobalBit | kIOBits,
    // Compared as a whole value in CheckScopeAndElement, so it also admits scope numbers too large
    // to have a bit of their own.
    kAnyScopeBits = ~0u
};

enum class ElementRule
{
    kAny,   // any element
    kBus,   // an existing bus of the scope (element 0 in global scope)
    kParam, // the element is a parameter ID
};

struct Row
{
    AudioUnitPropertyID id;
    unsigned scopes;
    ElementRule element;
    // A function rather than a number because some sizes depend on the unit, such as the channel
    // configuration list. It runs after Lookup has accepted the call.
    UInt32 (*size)(const Call&);
    OSStatus (*get)(const Call&, void* data);
    // Null: not writable. Called with at least size bytes.
    OSStatus (*set)(const Call&, const void* data) = nullptr;
    // Null: always available; otherwise noErr or the status that refuses the property.
    OSStatus (*available)(const Call&) = nullptr;
};

template <typename T> UInt32 SizeOf(const Call&)
{
    return static_cast<UInt32>(sizeof(T));
}
} // namespace

// Property handlers that need the object's own records.
struct AUPropertyRows
{
    // Any scope other than input maps to the output route, global included. Callers must rule out
    // global first or sit behind a row limited to kIOBits.
    static ERoute RouteOf(AudioUnitScope scope) { return scope == kAudioUnitScope_Input ? kInput : kOutput; }

    // Global scope counts as one bus, so the kBus rule accepts element 0 there and nothing else. A
    // side without buses gives 0, which makes kBus refuse even element 0; ElementCount uses kAny
    // so that it can still report that 0.
    static UInt32 BusCount(const IPlugAU& plug, AudioUnitScope scope)
    {
        if (scope == kAudioUnitScope_Global)
            return 1;
        return static_cast<UInt32>(plug.GetBuses(RouteOf(scope)).size());
    }

    static OSStatus CheckScopeAndElement(const Row& row, const Call& call)
    {
        // The test for 32 must come before the shift, since shifting a 32-bit value by its width
        // or more is undefined. Input scope in a kIOBits row gives 6 & 2, which passes; global
        // gives 6 & 1, which is refused.
        const bool scopeKnown = call.scope < 32 && (row.scopes & (1u << call.scope)) != 0;
        if (row.scopes != kAnyScopeBits && !scopeKnown)
            return kAudioUnitErr_InvalidScope;
        switch (row.element)
        {
        case ElementRule::kAny:
            return noErr;
        case ElementRule::kBus:
            return call.element < BusCount(call.plug, call.scope) ? OSStatus{noErr}
                                                                  : OSStatus{kAudioUnitErr_InvalidElement};
        case ElementRule::kParam:
            // Parameter IDs are the indices 0 to NParams() - 1. A bad one gets the parameter error
            // rather than the element error.
            return call.element < static_cast<UInt32>(call.plug.NParams())
                       ? OSStatus{noErr}
                       : OSStatus{kAudioUnitErr_InvalidParameter};
        }
        // Reached only if the rule holds a value outside the enumerators; such a row refuses every
        // element.
        return kAudioUnitErr_InvalidElement;
    }

    static AudioStreamBasicDescription StreamFormat(const Call& call)
    {
        // The index relies on the row's kBus rule having passed for this scope and element.
        const IPlugAU::BusChannels& bus = call.plug.GetBuses(RouteOf(call.scope))[call.element];
        AudioStreamBasicDescription format{};
        // Describes packed 32-bit native-endian float, one buffer per channel. Until the host has
        // set a channel count, mNHostChannels is not positive and the bus's full plug count is
        // reported instead.
        FillOutASBDForLPCM(
            format, call.plug.GetSampleRate(),
            static_cast<UInt32>(bus.mNHostChannels > 0 ? bus.mNHostChannels : bus.mNPlugChannels), 32, 32,
            true, false, true);
        return format;
    }

    // A rate of 0 in a stream format leaves the rate as it is; any other must be a finite rate from the
    // floor.
    static bool FormatRateServed(Float64 rate)
    {
        return rate == 0.0 || (au::IsFinite(rate) && rate >= IPlugAU::kMinSampleRate);
    }

    // Only 32-bit native float, non-interleaved, one to the bus's channel count, at a served rate.
    static OSStatus SetStreamFormat(const Call& call, const void* data)
    {
        const auto format = Read<AudioStreamBasicDescription>(data);
        // All checks come before the first change, so a refused format leaves rate, channel count
        // and connections as they were.
        if (!FormatRateServed(format.mSampleRate))
            return kAudioUnitErr_FormatNotSupported;
        const ERoute route = RouteOf(call.scope);
        IPlugAU& plug = call.plug;
        IPlugAU::BusChannels& bus = (route == kInput ? plug.mInBuses : plug.mOutBuses)[call.element];
        const UInt32 unwanted = kAudioFormatFlagIsBigEndian | kAudioFormatFlagIsSignedInteger;
        // Non-interleaved means each buffer carries one channel, so a frame and a packet are both
        // 4 bytes whatever the channel count. A bus with 2 plug channels takes formats of 1 or 2
        // channels and refuses 0 or 3.
        if (format.mFormatID != kAudioFormatLinearPCM || !(format.mFormatFlags & kAudioFormatFlagIsFloat) ||
            !(format.mFormatFlags & kAudioFormatFlagIsNonInterleaved) || (format.mFormatFlags & unwanted) ||
            format.mBitsPerChannel != 32 || format.mBytesPerFrame != sizeof(Float32) ||
            format.mBytesPerPacket != sizeof(Float32) || format.mFramesPerPacket != 1 ||
            format.mChannelsPerFrame < 1 ||
            format.mChannelsPerFrame > static_cast<UInt32>(bus.mNPlugChannels))
            return kAudioUnitErr_FormatNotSupported;
        if (format.mSampleRate != 0.0)
            plug.SetSampleRate(format.mSampleRate);
        bus.mNHostChannels = static_cast<int>(format.mChannelsPerFrame);
        if (route == kOutput)
        {
            // Setting a format on an output bus is what marks it as connected. AURender uses this
            // mark to find the last bus it must wait for.
            bus.mConnected = true;
            // Clears the whole bus before connecting the host's part, so that channels from an
            // earlier, wider format do not stay on. With 2 plug channels and 1 host channel, both
            // go off and the first comes back.
            plug.SetChannelConnections(kOutput, bus.mPlugChannelStartIdx, bus.mNPlugChannels, false);
            plug.SetChannelConnections(kOutput, bus.mPlugChannelStartIdx, bus.mNHostChannels, true);
        }
        else
        {
            plug.UpdateInputConnection();
        }
        return noErr;
    }

    static OSStatus SetRenderCallback(const Call& call, const void* data)
    {
        IPlugAU& plug = call.plug;
        // The unit keeps a single callback whichever input element was named, so the latest set
        // replaces any earlier one.
        plug.mInputCallback = Read<AURenderCallbackStruct>(data);
        // Callback and connection exclude each other: a real callback drops the connection. A null
        // inputProc just removes the callback and leaves a connection in place.
        if (plug.mInputCallback.inputProc)
            plug.mInputConnection = {nullptr, 0, 0};
        plug.UpdateInputConnection();
        return noErr;
    }

    static OSStatus SetConnection(const Call& call, const void* data)
    {
        IPlugAU& plug = call.plug;
        const auto connection = Read<AudioUnitConnection>(data);
        // The unit's own output as its input: every render would pull itself.
        if (connection.sourceAudioUnit != nullptr && connection.sourceAudioUnit == plug.mCI)
            return kAudioUnitErr_InvalidPropertyValue;
        plug.mInputConnection = connection;
        // The counterpart of SetRenderCallback: a real source drops the callback, while a null
        // source only disconnects. Without this, PullInput would go on preferring the old
        // callback.
        if (plug.mInputConnection.sourceAudioUnit)
            plug.mInputCallback = {nullptr, nullptr};
        plug.UpdateInputConnection();
        return noErr;
    }

    static OSStatus SetSampleRate(const Call& call, const void* data)
    {
        const auto rate = Read<Float64>(data);
        // NaN compares false with everything and would slip past both range tests, so finiteness
        // is tested first. Zero, negative and non-finite rates are invalid values; a positive rate
        // under the floor is an unsupported format.
        if (!au::IsFinite(rate) || rate <= 0.0)
            return kAudioUnitErr_InvalidPropertyValue;
        if (rate < IPlugAU::kMinSampleRate)
            return kAudioUnitErr_FormatNotSupported;
        // The rate belongs to the whole unit, whichever scope or bus the host named. It is set
        // before ResetCallback so that the reset runs with the new rate in place.
        call.plug.SetSampleRate(rate);
        call.plug.ResetCallback();
        return noErr;
    }

    static OSStatus SetMaxFrames(const Call& call, const void* data)
    {
        const auto frames = Read<UInt32>(data);
        // The upper bound keeps the cast to int positive and leaves room to double the count
        // without overflow.
        if (frames == 0 || frames > static_cast<UInt32>(INT_MAX / 2))
            return kAudioUnitErr_InvalidPropertyValue;
        call.plug.SetMaxFramesPerSlice(static_cast<int>(frames));
        call.plug.ResetCallback();
        return noErr;
    }

    static OSStatus SetBypass(const Call& call, const void* data)
    {
        const bool bypassed = Read<UInt32>(data) != 0;
        call.plug.SetBypassed(bypassed);
        // Bypass and activation are opposites: entering bypass deactivates the processor and
        // leaving it activates it again, with a reset after either.
        call.plug.OnActivate(!bypassed);
        call.plug.ResetCallback();
        return noErr;
    }

    static OSStatus SetClassInfo(const Call& call, const void* data)
    {
        const OSStatus status = call.plug.RestoreState(Read<CFPropertyListRef>(data));
        // Restoring state can change the current preset, so its listeners are told here.
        // AUSetProperty announces ClassInfo itself once this returns noErr.
        if (status == noErr)
            call.plug.NotifyPropertyListeners(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0);
        return status;
    }

    static OSStatus GetClassInfo(const Call& call, void* data)
    {
        CFDictionaryRef state = call.plug.CopyState();
        if (!state)
            return au::kFailedCall;
        // The reference from CopyState is passed on without a release; it is the host's to
        // release.
        return Write<CFPropertyListRef>(data, state);
    }

    static OSStatus GetCocoaUI(const Call& call, void* data)
    {
        const CFOwned<CFStringRef> bundleID(
            CFStringCreateWithCString(kCFAllocatorDefault, call.plug.GetBundleID(), kCFStringEncodingUTF8));
        // Follows the Core Foundation Get rule, so the bundle is not owned here and must not be
        // released. The URL copied from it below is owned.
        CFBundleRef bundle = bundleID ? CFBundleGetBundleWithIdentifier(bundleID.get()) : nullptr;
        if (!bundle)
            return kAudioUnitErr_InvalidProperty;
        CFOwned<CFURLRef> location(CFBundleCopyBundleURL(bundle));
        CFOwned<CFStringRef> viewClass(CFStringCreateWithCString(
            kCFAllocatorDefault, call.plug.GetCocoaViewFactoryClassName(), kCFStringEncodingUTF8));
        // If just one of the two could be created, its CFOwned releases it on this return.
        if (!location || !viewClass)
            return au::kFailedCall;
        // The host releases both.
        AudioUnitCocoaViewInfo info{};
        info.mCocoaAUViewBundleLocation = location.release();
        info.mCocoaAUViewClass[0] = viewClass.release();
        return Write(data, info);
    }

    static OSStatus GetPresentPreset(const Call& call, void* data)
    {
        const IPlugAU& plug = call.plug;
        AUPreset preset{};
        // With no presets the number is -1, which marks the preset as not being a factory one.
        preset.presetNumber = plug.NPresets() > 0 ? plug.GetCurrentPresetIdx() : -1;
        // The name is a new string that passes to the host with the struct. Creation gives null if
        // the bytes are not valid UTF-8, and the call then fails without writing a preset.
        preset.presetName = CFStringCreateWithCString(kCFAllocatorDefault, plug.GetCurrentPresetName(),
                                                      kCFStringEncodingUTF8);
        if (!preset.presetName)
            return au::kFailedCall;
        return Write(data, preset);
    }

    // A factory preset by number; a user preset (negative number) holds nothing the unit could recall.
    static OSStatus SetPresentPreset(const Call& call, const void* data)
    {
        const auto preset = Read<AUPreset>(data);
        // Accepted without changing anything, and since the result is noErr, AUSetProperty still
        // notifies the listeners.
        if (preset.presetNumber < 0)
            return noErr;
        return call.plug.RestorePreset(preset.presetNumber) ? OSStatus{noErr}
                                                            : OSStatus{kAudioUnitErr_InvalidPropertyValue};
    }

    static UInt32 SupportedNumChannelsSize(const Call& call)
    {
        // One AUChannelInfo per configuration, two 16-bit counts of 4 bytes together, so 3
        // configurations need 12 bytes. It must match what GetSupportedNumChannels writes, because
        // AUGetProperty checks the host's buffer against it.
        return static_cast<UInt32>(call.plug.NIOConfigs()) * static_cast<UInt32>(sizeof(AUChannelInfo));
    }

    static OSStatus GetSupportedNumChannels(const Call& call, void* data)
    {
        auto* out = static_cast<unsigned char*>(data);
        for (int i = 0; i < call.plug.NIOConfigs(); ++i)
        {
            const IOConfig* config = call.plug.GetIOConfig(i);
            const AUChannelInfo info{static_cast<SInt16>(config->GetTotalNChannels(kInput)),
                                     static_cast<SInt16>(config->GetTotalNChannels(kOutput))};
            // Copied as bytes because the host's pointer comes untyped, with no promise of
            // alignment for AUChannelInfo.
            std::memcpy(out + static_cast<std::size_t>(i) * sizeof info, &info, sizeof info);
        }
        return noErr;
    }

    static const Row* Find(AudioUnitPropertyID id);
};

// A linear search that returns the first row with the ID, so an ID must not appear twice. The
// table is static, so the pointer stays valid after the call.
const Row* AUPropertyRows::Find(AudioUnitPropertyID id)
{
    using R = AUPropertyRows;
    // A row that leaves out its setter is read-only; one that needs an availability test but no
    // setter passes nullptr in between. Two getters do more than read a field. Latency divides by
    // the sample rate to give seconds, so 480 samples at 48000 Hz give 0.01. LastRenderError swaps
    // in noErr as it reads, so an error is reported once.
    static const Row rows[] = {
        {kAudioUnitProperty_ClassInfo, kAnyScopeBits, ElementRule::kAny, SizeOf<CFPropertyListRef>,
         R::GetClassInfo, R::SetClassInfo},
        {kAudioUnitProperty_MakeConnection, kInputBit, ElementRule::kBus, SizeOf<AudioUnitConnection>,
         [](const Call& c, void* d) { return Write(d, c.plug.mInputConnection); }, R::SetConnection},
        {kAudioUnitProperty_SampleRate, kGlobalIOBits, ElementRule::kBus, SizeOf<Float64>,
         [](const Call& c, void* d) { return Write<Float64>(d, c.plug.GetSampleRate()); }, R::SetSampleRate},
        {kAudioUnitProperty_ParameterList, kGlobalBit, ElementRule::kBus, AUProperties::ParameterListSize,
         AUProperties::GetParameterList},
        {kAudioUnitProperty_ParameterInfo, kGlobalBit, ElementRule::kParam, SizeOf<AudioUnitParameterInfo>,
         AUProperties::GetParameterInfo},
        {kAudioUnitProperty_StreamFormat, kIOBits, ElementRule::kBus, SizeOf<AudioStreamBasicDescription>,
         [](const Call& c, void* d) { return Write(d, StreamFormat(c)); }, R::SetStreamFormat},
        {kAudioUnitProperty_ElementCount, kGlobalIOBits, ElementRule::kAny, SizeOf<UInt32>,
         [](const Call& c, void* d) { return Write<UInt32>(d, BusCount(c.plug, c.scope)); }},
        {kAudioUnitProperty_Latency, kGlobalBit, ElementRule::kBus, SizeOf<Float64>,
         [](const Call& c, void* d)
         { return Write<Float64>(d, c.plug.GetLatency() / c.plug.GetSampleRate()); }},
        {kAudioUnitProperty_SupportedNumChannels, kGlobalBit, ElementRule::kBus, R::SupportedNumChannelsSize,
         R::GetSupportedNumChannels},
        {kAudioUnitProperty_MaximumFramesPerSlice, kGlobalBit, ElementRule::kBus, SizeOf<UInt32>,
         [](const Call& c, void* d) { return Write<UInt32>(d, static_cast<UInt32>(c.plug.GetBlockSize())); },
         R::SetMaxFrames},
        {kAudioUnitProperty_ParameterValueStrings, kGlobalBit, ElementRule::kParam, SizeOf<CFArrayRef>,
         AUProperties::GetParameterValueStrings, nullptr,
         [](const Call& c)
         {
             // The kParam rule has already bounded the element, so the lookup stays in range. A
             // parameter without display texts refuses the property for info calls as well.
             return c.plug.GetParam(static_cast<int>(c.element))->NDisplayTexts() > 0
                        ? OSStatus{noErr}
                        : OSStatus{kAudioUnitErr_InvalidProperty};
         }},
        {kAudioUnitProperty_TailTime, kGlobalBit, ElementRule::kBus, SizeOf<Float64>,
         [](const Call&, void* d) { return Write<Float64>(d, 0.0); }},
        {kAudioUnitProperty_BypassEffect, kGlobalBit, ElementRule::kBus, SizeOf<UInt32>,
         [](const Call& c, void* d) { return Write<UInt32>(d, c.plug.GetBypassed() ? 1 : 0); }, R::SetBypass},
        {kAudioUnitProperty_LastRenderError, kGlobalBit, ElementRule::kBus, SizeOf<OSStatus>,
         [](const Call& c, void* d) { return Write<OSStatus>(d, c.plug.mLastRenderError.exchange(noErr)); }},
        {kAudioUnitProperty_SetRenderCallback, kInputBit, ElementRule::kBus, SizeOf<AURenderCallbackStruct>,
         [](const Call& c, void* d) { return Write(d, c.plug.mInputCallback); }, R::SetRenderCallback},
        {kAudioUnitProperty_FactoryPresets, kGlobalBit, ElementRule::kBus, SizeOf<CFArrayRef>,
         [](const Call&, void* d)
         {
             // An empty array, so null callbacks are enough: there is nothing to retain. The host
             // owns the reference.
             CFArrayRef presets = CFArrayCreate(kCFAllocatorDefault, nullptr, 0, nullptr);
             return presets ? Write(d, presets) : au::kFailedCall;
         }},
        {kAudioUnitProperty_InPlaceProcessing, kGlobalBit, ElementRule::kBus, SizeOf<UInt32>,
         [](const Call& c, void* d) { return Write<UInt32>(d, c.plug.mInPlaceProcessing); },
         [](const Call& c, const void* d)
         {
             // Any nonzero value is stored as 1, so a later get gives exactly 0 or 1.
             c.plug.mInPlaceProcessing = Read<UInt32>(d) != 0 ? 1 : 0;
             return static_cast<OSStatus>(noErr);
         }},
        {kAudioUnitProperty_CocoaUI, kGlobalBit, ElementRule::kBus, SizeOf<AudioUnitCocoaViewInfo>,
         R::GetCocoaUI, nullptr,
         [](const Call& c)
         { return c.plug.HasUI() ? OSStatus{noErr} : OSStatus{kAudioUnitErr_InvalidProperty}; }},
        {kAudioUnitProperty_ParameterStringFromValue, kGlobalBit, ElementRule::kBus,
         SizeOf<AudioUnitParameterStringFromValue>, AUProperties::GetParameterStringFromValue},
        {kAudioUnitProperty_ParameterClumpName, kGlobalBit, ElementRule::kBus,
         SizeOf<AudioUnitParameterNameInfo>, AUProperties::GetParameterClumpName},
        {kAudioUnitProperty_PresentPreset, kGlobalBit, ElementRule::kBus, SizeOf<AUPreset>,
         R::GetPresentPreset, R::SetPresentPreset},
        {kAudioUnitProperty_ParameterValueFromString, kGlobalBit, ElementRule::kBus,
         SizeOf<AudioUnitParameterValueFromString>, AUProperties::GetParameterValueFromString},
        {kAudioUnitProperty_ShouldAllocateBuffer, kIOBits, ElementRule::kBus, SizeOf<UInt32>,
         [](const Call& c, void* d)
         { return Write<UInt32>(d, c.plug.mShouldAllocateBuffer[RouteOf(c.scope)]); },
         [](const Call& c, const void* d)
         {
             // The row allows only input and output scope, so RouteOf picks the right slot and the
             // two sides keep separate flags.
             c.plug.mShouldAllocateBuffer[RouteOf(c.scope)] = Read<UInt32>(d) != 0 ? 1 : 0;
             return static_cast<OSStatus>(noErr);
         }},
        {kAudioUnitProperty_SupportsMPE, kGlobalBit, ElementRule::kBus, SizeOf<UInt32>,
         [](const Call& c, void* d) { return Write<UInt32>(d, c.plug.DoesMPE() ? 1 : 0); }},
        {IPlugAU::kPlugObjectPropertyID, kAnyScopeBits, ElementRule::kAny, SizeOf<void*>,
         [](const Call& c, void* d) { return Write<void*>(d, &c.plug); }},
    };
    for (const Row& row : rows)
    {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

namespace
{
// The row, after the checks every call makes: known property, scope, element, availability.
OSStatus Lookup(AudioUnitPropertyID id, const Call& call, const Row*& row)
{
    // The row is set even when a later check fails, so callers may use it only after noErr.
    row = AUPropertyRows::Find(id);
    if (!row)
        return kAudioUnitErr_InvalidProperty;
    if (const OSStatus status = AUPropertyRows::CheckScopeAndElement(*row, call); status != noErr)
        return status;
    // Runs last because an availability test may use the element as an index, which holds only
    // after the element check.
    return row->available ? row->available(call) : noErr;
}
} // namespace

OSStatus IPlugAU::AUGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                    UInt32* outDataSize, Boolean* outWritable)
{
    const Call call{*this, scope, element};
    const Row* row = nullptr;
    if (const OSStatus status = Lookup(id, call, row); status != noErr)
        return status;
    // Both outputs are optional; a host may ask for just one, or pass neither to learn whether the
    // property exists here.
    if (outDataSize)
        *outDataSize = row->size(call);
    if (outWritable)
        *outWritable = row->set != nullptr;
    return noErr;
}

OSStatus IPlugAU::AUGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                void* outData, UInt32* ioDataSize)
{
    const Call call{*this, scope, element};
    const Row* row = nullptr;
    if (const OSStatus status = Lookup(id, call, row); status != noErr)
        return status;
    if (!ioDataSize)
        return kAudio_ParamError;
    const UInt32 size = row->size(call);
    // No data pointer: a size query, as GetPropertyInfo.
    if (!outData)
    {
        *ioDataSize = size;
        return noErr;
    }
    // A short buffer is refused, never filled in part. A stream format takes 40 bytes, so an offer
    // of 32 fails, while 64 succeeds and comes back as 40.
    if (*ioDataSize < size)
        return kAudio_ParamError;
    const OSStatus status = row->get(call, outData);
    // After a failed getter the host's size stays as it was passed in.
    if (status == noErr)
        *ioDataSize = size;
    return status;
}

OSStatus IPlugAU::AUSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                const void* inData, UInt32 inDataSize)
{
    const Call call{*this, scope, element};
    const Row* row = nullptr;
    if (const OSStatus status = Lookup(id, call, row); status != noErr)
        return status;
    if (!row->set)
        return kAudioUnitErr_PropertyNotWritable;
    // Extra bytes are accepted and ignored. Null data is refused, so a host removes a callback or
    // connection by passing a struct whose pointer field is null.
    if (!inData || inDataSize < row->size(call))
        return kAudio_ParamError;
    const OSStatus status = row->set(call, inData);
    // Listeners hear of the change only after the setter has accepted it, with the scope and
    // element the host used.
    if (status == noErr)
        NotifyPropertyListeners(id, scope, element);
    return status;
}
} // namespace iplug
