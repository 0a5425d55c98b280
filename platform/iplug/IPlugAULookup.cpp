// The handlers of the factory road: each finds the object behind the interface block and applies the
// Audio Unit call to it; nothing thrown leaves a handler.
#include "IPlugAU.h"
#include "IPlugAUInternal.h"

namespace iplug
{
namespace
{
template <auto Method> struct HandlerOf;

// Makes a plain function with the method's exact argument types after the self pointer. The host
// calls it through an untyped method pointer, so the method's parameters must match what the host
// passes for that selector; the compiler cannot check this.
template <typename... Args, OSStatus (IPlugAU::*Method)(Args...)> struct HandlerOf<Method>
{
    static OSStatus Call(void* self, Args... args)
    {
        // Null must be caught before FromFactoryBlock, which adds eight words and would turn it
        // into a non-null address that points to no object.
        if (!self)
            return badComponentInstance;
        return au::Guarded([&] { return (IPlugAU::FromFactoryBlock(self)->*Method)(args...); });
    }
};

// HandlerOf would expose matchUserData as an argument the host does not pass, so this handler
// fixes it to false and the user data is ignored.
OSStatus RemovePropertyListener(void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc)
{
    if (!self)
        return badComponentInstance;
    return au::Guarded(
        [&] { return IPlugAU::FromFactoryBlock(self)->AURemovePropertyListener(id, proc, false, nullptr); });
}

// Same arrangement with matchUserData fixed to true, so just registrations with this userData go.
OSStatus RemovePropertyListenerWithUserData(void* self, AudioUnitPropertyID id,
                                            AudioUnitPropertyListenerProc proc, void* userData)
{
    if (!self)
        return badComponentInstance;
    return au::Guarded(
        [&] { return IPlugAU::FromFactoryBlock(self)->AURemovePropertyListener(id, proc, true, userData); });
}

// The cast drops the function's signature; a caller has to convert the pointer back to the real
// type before calling it.
template <typename Function> AudioComponentMethod AsMethod(Function* function)
{
    return reinterpret_cast<AudioComponentMethod>(function);
}
} // namespace

AudioComponentMethod IPlugAU::AUMethodLookup(SInt16 selector)
{
    // These are the same selectors as in EntryFor, so a new one needs a case in both to be served
    // on both roads.
    switch (selector)
    {
    case kAudioUnitInitializeSelect:
        return AsMethod(&HandlerOf<&IPlugAU::AUInitialize>::Call);
    case kAudioUnitUninitializeSelect:
        return AsMethod(&HandlerOf<&IPlugAU::AUUninitialize>::Call);
    case kAudioUnitGetPropertyInfoSelect:
        return AsMethod(&HandlerOf<&IPlugAU::AUGetPropertyInfo>::Call);
    case kAudioUnitGetPropertySelect:
        return AsMethod(&HandlerOf<&IPlugAU::AUGetProperty>::Call);
    case kAudioUnitSetPropertySelect:
        return AsMethod(&HandlerOf<&IPlugAU::AUSetProperty>::Call);
    case kAudioUnitGetParameterSelect:
        return AsMethod(&HandlerOf<&IPlugAU::AUGetParameter>::Call);
    case kAudioUnitSetParameterSelect:
        return AsMethod(&HandlerOf<&IPlugAU::AUSetParameter>::Call);
    case kAudioUnitResetSelect:
        return AsMethod(&HandlerOf<&IPlugAU::AUReset>::Call);
    case kAudioUnitAddPropertyListenerSelect:
        return AsMethod(&HandlerOf<&IPlugAU::AUAddPropertyListener>::Call);
    case kAudioUnitRemovePropertyListenerSelect:
        return AsMethod(&RemovePropertyListener);
    case kAudioUnitRenderSelect:
        return AsMethod(&HandlerOf<&IPlugAU::AURender>::Call);
    case kAudioUnitAddRenderNotifySelect:
        return AsMethod(&HandlerOf<&IPlugAU::AUAddRenderNotify>::Call);
    case kAudioUnitRemoveRenderNotifySelect:
        return AsMethod(&HandlerOf<&IPlugAU::AURemoveRenderNotify>::Call);
    case kAudioUnitScheduleParametersSelect:
        return AsMethod(&HandlerOf<&IPlugAU::AUScheduleParameters>::Call);
    case kAudioUnitRemovePropertyListenerWithUserDataSelect:
        return AsMethod(&RemovePropertyListenerWithUserData);
    default:
        // Instrument selectors end here too and get null, unlike in IPlugAUEntry, which answers
        // them with noErr.
        return nullptr;
    }
}
} // namespace iplug
