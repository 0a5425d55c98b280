// Instances and the Audio Unit calls: each call looks its selector up through the component's Lookup and
// calls the handler with the interface block, or sends the call through the component's entry function.
#include "ComponentRecords.h"

namespace
{
// Proc has to be the handler type that belongs to the selector: the compiler checks the arguments
// against Proc, but the cast below hides any mismatch between Proc and the handler. On the entry
// route Proc is not used, and the argument types are those deduced from the caller.
template <typename Proc, typename... Args> OSStatus Dispatch(AudioUnit unit, SInt16 selector, Args... args)
{
    if (unit == nullptr)
        return kAudio_ParamError;
    if (AudioComponentPlugInInterface* plugIn = unit->plugIn)
    {
        // The selector alone picks the handler. A null answer means the component does not
        // implement the call, and nothing of it is run.
        AudioComponentMethod method = plugIn->Lookup(selector);
        if (method == nullptr)
            return badComponentSelector;
        // Through the generic function type: the handler's own type is fixed by its selector.
        auto handler = reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(method));
        // The interface block takes the place of the unit as first argument, so AudioUnitReset
        // ends as handler(plugIn, inScope, inElement).
        return handler(plugIn, args...);
    }
    // No interface block means the instance was opened through an entry function. Storage is
    // loaded afresh for each call because the component may replace it; the acquire pairs with the
    // release in SetComponentInstanceStorage, so that what was written to the storage before it
    // was set is visible here.
    return quarnel::CallComponentEntry(unit->entry, unit->storage.load(std::memory_order_acquire), selector,
                                       unit, args...);
}
} // namespace

extern "C"
{
    // Opens an instance served by a factory's interface block. Past the argument check,
    // *outInstance is null on every failure and is set only once Open has succeeded, so a caller
    // never receives a half-opened instance.
    OSStatus AudioComponentInstanceNew(AudioComponent inComponent, AudioComponentInstance* outInstance)
    {
        if (inComponent == nullptr || outInstance == nullptr)
            return kAudio_ParamError;
        *outInstance = nullptr;
        AudioComponentFactoryFunction factory = quarnel::au::ResolveFactory(inComponent);
        if (factory == nullptr)
            return kAudioUnitErr_FailedInitialization;
        // The factory is given the component's own description, so a function named by several
        // entries can tell which one is wanted.
        AudioComponentPlugInInterface* plugIn = factory(&inComponent->info.description);
        if (plugIn == nullptr)
            return kAudioUnitErr_FailedInitialization;
        // Checked once here because later code calls these pointers without a test: Dispatch uses
        // Lookup, and AudioComponentInstanceDispose uses Close.
        if (plugIn->Open == nullptr || plugIn->Close == nullptr || plugIn->Lookup == nullptr)
            return kAudioUnitErr_FailedInitialization;
        auto* instance = new ComponentInstanceRecord;
        instance->component = inComponent;
        // A non-null plugIn is what later sends calls and the final close down the interface
        // route; entry stays null.
        instance->plugIn = plugIn;
        // Open receives the same pointer that the caller will later hold as its AudioUnit, before
        // the caller has it.
        if (const OSStatus status = plugIn->Open(plugIn, instance); status != noErr)
        {
            // Close is the only way to release the interface block.
            plugIn->Close(plugIn);
            delete instance;
            return status;
        }
        *outInstance = instance;
        return noErr;
    }

    // Opens an instance served by a Component Manager entry: one function, found by name in the
    // component's bundle, that receives each call together with its selector. plugIn stays null,
    // which is how Dispatch and AudioComponentInstanceDispose recognise this route.
    OSStatus QuarnelAudioComponentInstanceNewWithEntry(AudioComponent inComponent, const char* entrySymbol,
                                                       AudioComponentInstance* outInstance)
    {
        if (inComponent == nullptr || entrySymbol == nullptr || outInstance == nullptr)
            return kAudio_ParamError;
        *outInstance = nullptr;
        auto entry =
            reinterpret_cast<QuarnelComponentEntryProc>(quarnel::au::ResolveSymbol(inComponent, entrySymbol));
        if (entry == nullptr)
            return kAudioUnitErr_FailedInitialization;
        auto* instance = new ComponentInstanceRecord;
        instance->component = inComponent;
        instance->entry = entry;
        // No storage exists yet, so open is sent with null. The component can attach its own
        // during this call, through SetComponentInstanceStorage on the instance it is given.
        if (const OSStatus status =
                quarnel::CallComponentEntry(entry, nullptr, kComponentOpenSelect, instance);
            status != noErr)
        {
            // As with the Component Manager, a failed open is followed by close.
            quarnel::CallComponentEntry(entry, instance->storage.load(), kComponentCloseSelect, instance);
            // Deleted only after the close, which still needs the instance and whatever storage
            // the failed open had set.
            delete instance;
            return status;
        }
        *outInstance = instance;
        return noErr;
    }

    // Closes the instance by the route it was opened with. The record goes whatever status the
    // close returns, so the handle is dead even after an error and must not be disposed of again.
    OSStatus AudioComponentInstanceDispose(AudioComponentInstance inInstance)
    {
        if (inInstance == nullptr)
            return kAudio_ParamError;
        OSStatus status = noErr;
        if (inInstance->plugIn != nullptr)
            status = inInstance->plugIn->Close(inInstance->plugIn);
        else
            status = quarnel::CallComponentEntry(inInstance->entry, inInstance->storage.load(),
                                                 kComponentCloseSelect, inInstance);
        // Comes last because the entry route passes both the record and its storage to the close.
        delete inInstance;
        return status;
    }

    AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance inInstance)
    {
        return inInstance != nullptr ? inInstance->component : nullptr;
    }

    // Called by a component to attach its per-instance data. The record does not own the pointer:
    // disposing of the instance frees the record alone, so the component has to release its
    // storage when it is closed. A null instance is ignored.
    void SetComponentInstanceStorage(ComponentInstance aComponentInstance, void* theStorage)
    {
        if (aComponentInstance != nullptr)
            aComponentInstance->storage.store(theStorage, std::memory_order_release);
    }

    // The cast changes only the type: the result is the very pointer that was set, or null if none
    // was.
    Handle GetComponentInstanceStorage(ComponentInstance aComponentInstance)
    {
        return aComponentInstance != nullptr
                   ? static_cast<Handle>(aComponentInstance->storage.load(std::memory_order_acquire))
                   : nullptr;
    }

    // Like the wrappers below, this pairs a selector with its handler type and forwards the
    // arguments in that type's order. The status is the component's own, except for
    // kAudio_ParamError on a null unit and badComponentSelector when Lookup finds no handler.
    OSStatus AudioUnitInitialize(AudioUnit inUnit)
    {
        return Dispatch<AudioUnitInitializeProc>(inUnit, kAudioUnitInitializeSelect);
    }

    OSStatus AudioUnitUninitialize(AudioUnit inUnit)
    {
        return Dispatch<AudioUnitUninitializeProc>(inUnit, kAudioUnitUninitializeSelect);
    }

    // The two result pointers are passed on unchecked, null included.
    OSStatus AudioUnitGetPropertyInfo(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                      AudioUnitElement inElement, UInt32* outDataSize, Boolean* outWritable)
    {
        return Dispatch<AudioUnitGetPropertyInfoProc>(inUnit, kAudioUnitGetPropertyInfoSelect, inID, inScope,
                                                      inElement, outDataSize, outWritable);
    }

    // ioDataSize holds the buffer's size on the way in and the size of the data on the way out.
    OSStatus AudioUnitGetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                  AudioUnitElement inElement, void* outData, UInt32* ioDataSize)
    {
        return Dispatch<AudioUnitGetPropertyProc>(inUnit, kAudioUnitGetPropertySelect, inID, inScope,
                                                  inElement, outData, ioDataSize);
    }

    OSStatus AudioUnitSetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                  AudioUnitElement inElement, const void* inData, UInt32 inDataSize)
    {
        return Dispatch<AudioUnitSetPropertyProc>(inUnit, kAudioUnitSetPropertySelect, inID, inScope,
                                                  inElement, inData, inDataSize);
    }

    OSStatus AudioUnitAddPropertyListener(AudioUnit inUnit, AudioUnitPropertyID inID,
                                          AudioUnitPropertyListenerProc inProc, void* inProcUserData)
    {
        return Dispatch<AudioUnitAddPropertyListenerProc>(inUnit, kAudioUnitAddPropertyListenerSelect, inID,
                                                          inProc, inProcUserData);
    }

    // Without user data, two registrations of one procedure cannot be told apart; the variant
    // below carries the data for that.
    OSStatus AudioUnitRemovePropertyListener(AudioUnit inUnit, AudioUnitPropertyID inID,
                                             AudioUnitPropertyListenerProc inProc)
    {
        return Dispatch<AudioUnitRemovePropertyListenerProc>(inUnit, kAudioUnitRemovePropertyListenerSelect,
                                                             inID, inProc);
    }

    OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit inUnit, AudioUnitPropertyID inID,
                                                         AudioUnitPropertyListenerProc inProc,
                                                         void* inProcUserData)
    {
        return Dispatch<AudioUnitRemovePropertyListenerWithUserDataProc>(
            inUnit, kAudioUnitRemovePropertyListenerWithUserDataSelect, inID, inProc, inProcUserData);
    }

    OSStatus AudioUnitGetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                                   AudioUnitElement inElement, AudioUnitParameterValue* outValue)
    {
        return Dispatch<AudioUnitGetParameterProc>(inUnit, kAudioUnitGetParameterSelect, inID, inScope,
                                                   inElement, outValue);
    }

    OSStatus AudioUnitSetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                                   AudioUnitElement inElement, AudioUnitParameterValue inValue,
                                   UInt32 inBufferOffsetInFrames)
    {
        return Dispatch<AudioUnitSetParameterProc>(inUnit, kAudioUnitSetParameterSelect, inID, inScope,
                                                   inElement, inValue, inBufferOffsetInFrames);
    }

    // The events travel as a pointer and a count; no copy is made here, so the array has to last
    // for the call.
    OSStatus AudioUnitScheduleParameters(AudioUnit inUnit, const AudioUnitParameterEvent* inParameterEvent,
                                         UInt32 inNumParamEvents)
    {
        return Dispatch<AudioUnitScheduleParametersProc>(inUnit, kAudioUnitScheduleParametersSelect,
                                                         inParameterEvent, inNumParamEvents);
    }

    // Dispatch adds a lookup or an atomic load to each render, with no lock or allocation of its
    // own, which matters on an audio thread.
    OSStatus AudioUnitRender(AudioUnit inUnit, AudioUnitRenderActionFlags* ioActionFlags,
                             const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                             UInt32 inNumberFrames, AudioBufferList* ioData)
    {
        return Dispatch<AudioUnitRenderProc>(inUnit, kAudioUnitRenderSelect, ioActionFlags, inTimeStamp,
                                             inOutputBusNumber, inNumberFrames, ioData);
    }

    OSStatus AudioUnitReset(AudioUnit inUnit, AudioUnitScope inScope, AudioUnitElement inElement)
    {
        return Dispatch<AudioUnitResetProc>(inUnit, kAudioUnitResetSelect, inScope, inElement);
    }

    OSStatus AudioUnitAddRenderNotify(AudioUnit inUnit, AURenderCallback inProc, void* inProcUserData)
    {
        return Dispatch<AudioUnitAddRenderNotifyProc>(inUnit, kAudioUnitAddRenderNotifySelect, inProc,
                                                      inProcUserData);
    }

    // Takes the same procedure and user data that were given when the callback was added, as the
    // pair identifies it.
    OSStatus AudioUnitRemoveRenderNotify(AudioUnit inUnit, AURenderCallback inProc, void* inProcUserData)
    {
        return Dispatch<AudioUnitRemoveRenderNotifyProc>(inUnit, kAudioUnitRemoveRenderNotifySelect, inProc,
                                                         inProcUserData);
    }
}
