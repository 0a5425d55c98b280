// The component dispatcher of the Component Manager road: open, close, can-do, version and every
// Audio Unit selector, with the call's arguments taken from the parameter block.
#include "IPlugAU.h"
#include "IPlugAUInternal.h"

#include <QuarnelPlatform/ComponentEntry.h>

#include <utility>

namespace iplug
{
namespace
{
using quarnel::ComponentArg;

// Tells whether the block holds at least n arguments. paramSize is in bytes and each argument
// takes one long, so 5 arguments need 40 bytes where long has 8.
bool HasArgs(const ComponentParameters* params, std::size_t n)
{
    return params->paramSize >= n * sizeof(long);
}

// The instance follows the call's arguments.
ComponentInstance InstanceOf(const ComponentParameters* params)
{
    const long* slots = params->params;
    // paramSize covers the arguments alone, so dividing it by the slot size gives the index just
    // past them: 24 bytes of 8-byte slots hold arguments 0 to 2, and the instance is in slot 3.
    return reinterpret_cast<ComponentInstance>(slots[params->paramSize / sizeof(long)]);
}

template <auto Method> struct EntryOf;

// Deduces the argument types from the member pointer, so one template unpacks the block for any
// method of this shape. Changing a method's parameter list therefore changes how many slots its
// selector requires.
template <typename... Args, OSStatus (IPlugAU::*Method)(Args...)> struct EntryOf<Method>
{
    static ComponentResult Call(const ComponentParameters* params, IPlugAU& plug)
    {
        constexpr std::size_t n = sizeof...(Args);
        // A block that is too short is refused before a slot is read. Methods without arguments,
        // such as AUInitialize, need 0 slots and pass.
        if (!HasArgs(params, n))
            return kAudio_ParamError;
        const long* slots = params->params;
        return [&]<std::size_t... I>(std::index_sequence<I...>)
        {
            return (plug.*Method)(ComponentArg<Args>(slots, n, I)...);
        }
        (std::index_sequence_for<Args...>{});
    }
};

using EntryCall = ComponentResult (*)(const ComponentParameters*, IPlugAU&);

// Written by hand because the method has four parameters while this selector carries two; EntryOf
// would demand four slots. The user data is not compared.
ComponentResult RemoveListener(const ComponentParameters* params, IPlugAU& plug)
{
    if (!HasArgs(params, 2))
        return kAudio_ParamError;
    const long* slots = params->params;
    return plug.AURemovePropertyListener(ComponentArg<AudioUnitPropertyID>(slots, 2, 0),
                                         ComponentArg<AudioUnitPropertyListenerProc>(slots, 2, 1), false,
                                         nullptr);
}

// Here the selector carries three arguments, and the matchUserData flag is supplied between the
// second and the third.
ComponentResult RemoveListenerWithUserData(const ComponentParameters* params, IPlugAU& plug)
{
    if (!HasArgs(params, 3))
        return kAudio_ParamError;
    const long* slots = params->params;
    return plug.AURemovePropertyListener(ComponentArg<AudioUnitPropertyID>(slots, 3, 0),
                                         ComponentArg<AudioUnitPropertyListenerProc>(slots, 3, 1), true,
                                         ComponentArg<void*>(slots, 3, 2));
}

// The Audio Unit selectors served with the object; null for any other.
EntryCall EntryFor(SInt16 selector)
{
    // Both the dispatch and the can-do answer use this table, so a selector added here is served
    // and reported together.
    switch (selector)
    {
    case kAudioUnitInitializeSelect:
        return &EntryOf<&IPlugAU::AUInitialize>::Call;
    case kAudioUnitUninitializeSelect:
        return &EntryOf<&IPlugAU::AUUninitialize>::Call;
    case kAudioUnitGetPropertyInfoSelect:
        return &EntryOf<&IPlugAU::AUGetPropertyInfo>::Call;
    case kAudioUnitGetPropertySelect:
        return &EntryOf<&IPlugAU::AUGetProperty>::Call;
    case kAudioUnitSetPropertySelect:
        return &EntryOf<&IPlugAU::AUSetProperty>::Call;
    case kAudioUnitGetParameterSelect:
        return &EntryOf<&IPlugAU::AUGetParameter>::Call;
    case kAudioUnitSetParameterSelect:
        return &EntryOf<&IPlugAU::AUSetParameter>::Call;
    case kAudioUnitResetSelect:
        return &EntryOf<&IPlugAU::AUReset>::Call;
    case kAudioUnitAddPropertyListenerSelect:
        return &EntryOf<&IPlugAU::AUAddPropertyListener>::Call;
    case kAudioUnitRemovePropertyListenerSelect:
        return &RemoveListener;
    case kAudioUnitRenderSelect:
        return &EntryOf<&IPlugAU::AURender>::Call;
    case kAudioUnitAddRenderNotifySelect:
        return &EntryOf<&IPlugAU::AUAddRenderNotify>::Call;
    case kAudioUnitRemoveRenderNotifySelect:
        return &EntryOf<&IPlugAU::AURemoveRenderNotify>::Call;
    case kAudioUnitScheduleParametersSelect:
        return &EntryOf<&IPlugAU::AUScheduleParameters>::Call;
    case kAudioUnitRemovePropertyListenerWithUserDataSelect:
        return &RemoveListenerWithUserData;
    default:
        return nullptr;
    }
}

// Covers the span from prepare-instrument to stop-note, both ends included. The dispatcher reports
// these as served and answers noErr without calling the object.
bool IsInstrumentSelector(SInt16 selector)
{
    return selector >= kMusicDevicePrepareInstrumentSelect && selector <= kMusicDeviceStopNoteSelect;
}

ComponentResult Open(const ComponentParameters* params)
{
    const ComponentInstance instance = InstanceOf(params);
    IPlugAU* plug = nullptr;
    try
    {
        // The heap memory of a construction that fails is released by CreatePlugin.
        plug = CreatePlugin(nullptr);
    }
    catch (...)
    {
        // A construction that throws is reported as a failed initialization, not as the
        // kFailedCall that au::Guarded would give.
        return kAudioUnitErr_FailedInitialization;
    }
    if (!plug)
        return kAudioUnitErr_FailedInitialization;
    plug->PruneUninitializedPresets();
    plug->SetComponentInstance(instance);
    // The storage is what later calls receive as pPlug, so it is set once the object is complete
    // and knows its instance.
    SetComponentInstanceStorage(instance, plug);
    return noErr;
}

ComponentResult Close(const ComponentParameters* params, IPlugAU* plug)
{
    if (!plug)
        return noErr; // nothing was opened
    plug->ClearConnections();
    // The storage is cleared before the object is deleted, so the instance does not keep a pointer
    // to freed memory.
    if (const ComponentInstance instance = InstanceOf(params))
        SetComponentInstanceStorage(instance, nullptr);
    delete plug;
    return noErr;
}
} // namespace

ComponentResult IPlugAU::IPlugAUEntry(ComponentParameters* params, void* pPlug)
{
    if (!params)
        return kAudio_ParamError;
    auto* plug = static_cast<IPlugAU*>(pPlug);
    const SInt16 selector = params->what;
    switch (selector)
    {
    // Open, can-do and the instrument selectors are answered without an object, so the check for a
    // null plug comes after them.
    case kComponentOpenSelect:
        return Open(params);
    case kComponentCloseSelect:
        return au::Guarded([&] { return Close(params, plug); });
    case kComponentCanDoSelect:
    {
        if (!HasArgs(params, 1))
            return kAudio_ParamError;
        const long* slots = params->params;
        const auto asked = static_cast<SInt16>(slots[0]);
        // The Component Manager's own selectors are negative, from version at -4 up to open at -1,
        // which is why version is the lower bound. Close at -2, for example, is inside the range.
        const bool served = (asked >= kComponentVersionSelect && asked <= kComponentOpenSelect) ||
                            EntryFor(asked) != nullptr || IsInstrumentSelector(asked);
        return served ? 1 : 0;
    }
    case kComponentVersionSelect:
        return plug ? plug->GetPluginVersion() : badComponentInstance;
    default:
        break;
    }
    if (IsInstrumentSelector(selector))
        return noErr;
    const EntryCall call = EntryFor(selector);
    // The selector is checked before the object, so an unknown selector gets badComponentSelector
    // even when no object exists.
    if (!call)
        return badComponentSelector;
    if (!plug)
        return badComponentInstance;
    return au::Guarded([&] { return call(params, *plug); });
}
} // namespace iplug
