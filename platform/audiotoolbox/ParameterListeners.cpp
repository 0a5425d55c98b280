// Parameter and event listeners: one registry for the process; a notification calls every matching
// registration at once on the notifying thread.
#include <AudioToolbox/AudioUnitUtilities.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

struct AUListenerBase
{
    AUParameterListenerProc parameterProc = nullptr; // a parameter listener
    AUEventListenerProc eventProc = nullptr;         // an event listener
    void* userData = nullptr;
    std::atomic<bool> disposed{false};
};

namespace
{
struct Registration
{
    std::shared_ptr<AUListenerBase> listener;
    void* object;
    AudioUnitEvent event; // a parameter listener's registrations are value changes
};

struct Registry
{
    std::mutex mutex;
    std::vector<std::shared_ptr<AUListenerBase>> listeners;
    std::vector<Registration> registrations; // in the order added
};

Registry& TheRegistry()
{
    // Never destroyed: a listener may be disposed of during static destruction.
    static Registry* registry = new Registry;
    return *registry;
}

bool SameParameter(const AudioUnitParameter& a, const AudioUnitParameter& b)
{
    return a.mAudioUnit == b.mAudioUnit && a.mParameterID == b.mParameterID && a.mScope == b.mScope &&
           a.mElement == b.mElement;
}

bool SameProperty(const AudioUnitProperty& a, const AudioUnitProperty& b)
{
    return a.mAudioUnit == b.mAudioUnit && a.mPropertyID == b.mPropertyID && a.mScope == b.mScope &&
           a.mElement == b.mElement;
}

bool SameEvent(const AudioUnitEvent& a, const AudioUnitEvent& b)
{
    if (a.mEventType != b.mEventType)
        return false;
    return a.mEventType == kAudioUnitEvent_PropertyChange
               ? SameProperty(a.mArgument.mProperty, b.mArgument.mProperty)
               : SameParameter(a.mArgument.mParameter, b.mArgument.mParameter);
}

// Whether a registration hears a notification: the same event, or a parameter event for any parameter of
// the registration's unit.
bool Hears(const AudioUnitEvent& registered, const AudioUnitEvent& sent)
{
    if (registered.mEventType != sent.mEventType)
        return false;
    if (sent.mEventType == kAudioUnitEvent_PropertyChange)
        return SameProperty(registered.mArgument.mProperty, sent.mArgument.mProperty);
    const AudioUnitParameter& p = sent.mArgument.mParameter;
    if (p.mParameterID == kAUParameterListener_AnyParameter)
        return registered.mArgument.mParameter.mAudioUnit == p.mAudioUnit;
    return SameParameter(registered.mArgument.mParameter, p);
}

bool ValidEventType(AudioUnitEventType type)
{
    return type <= kAudioUnitEvent_PropertyChange;
}

std::shared_ptr<AUListenerBase> Find(Registry& registry, AUParameterListenerRef listener)
{
    auto it = std::find_if(registry.listeners.begin(), registry.listeners.end(),
                           [&](const std::shared_ptr<AUListenerBase>& l) { return l.get() == listener; });
    return it != registry.listeners.end() ? *it : nullptr;
}

OSStatus Create(AUListenerBase* made, AUParameterListenerRef* outListener)
{
    std::shared_ptr<AUListenerBase> listener(made);
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.listeners.push_back(listener);
    *outListener = listener.get();
    return noErr;
}

OSStatus Add(AUParameterListenerRef inListener, void* inObject, const AudioUnitEvent& event)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    std::shared_ptr<AUListenerBase> listener = Find(registry, inListener);
    if (listener == nullptr)
        return kAudio_ParamError;
    registry.registrations.push_back({listener, inObject, event});
    return noErr;
}

OSStatus Remove(AUParameterListenerRef inListener, void* inObject, const AudioUnitEvent& event)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (Find(registry, inListener) == nullptr)
        return kAudio_ParamError;
    std::erase_if(
        registry.registrations, [&](const Registration& r)
        { return r.listener.get() == inListener && r.object == inObject && SameEvent(r.event, event); });
    return noErr;
}

UInt64 HostTime()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<UInt64>(now.tv_sec) * 1000000000u + static_cast<UInt64>(now.tv_nsec);
}

AudioUnitParameterValue CurrentValue(const AudioUnitParameter& p)
{
    AudioUnitParameterValue value = 0;
    if (AudioUnitGetParameter(p.mAudioUnit, p.mParameterID, p.mScope, p.mElement, &value) != noErr)
        value = 0;
    return value;
}

OSStatus Notify(AUParameterListenerRef sender, void* sendingObject, const AudioUnitEvent& sent)
{
    std::vector<Registration> matching;
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        for (const Registration& r : registry.registrations)
            if (Hears(r.event, sent) && !(r.listener.get() == sender && r.object == sendingObject))
                matching.push_back(r);
    }
    // Called without the lock: a callback may add, remove or dispose.
    const UInt64 time = HostTime();
    for (const Registration& r : matching)
    {
        if (r.listener->disposed.load(std::memory_order_acquire))
            continue;
        AudioUnitEvent event = sent;
        if (sent.mEventType != kAudioUnitEvent_PropertyChange)
            event.mArgument.mParameter = r.event.mArgument.mParameter;
        const AudioUnitParameterValue value =
            sent.mEventType == kAudioUnitEvent_PropertyChange ? 0 : CurrentValue(event.mArgument.mParameter);
        if (r.listener->parameterProc != nullptr)
            r.listener->parameterProc(r.listener->userData, r.object, &event.mArgument.mParameter, value);
        else
            r.listener->eventProc(r.listener->userData, r.object, &event, time, value);
    }
    return noErr;
}

AudioUnitEvent ValueChange(const AudioUnitParameter& parameter)
{
    AudioUnitEvent event{};
    event.mEventType = kAudioUnitEvent_ParameterValueChange;
    event.mArgument.mParameter = parameter;
    return event;
}
} // namespace

extern "C"
{
    OSStatus AUListenerCreate(AUParameterListenerProc inProc, void* inUserData, CFRunLoopRef, CFStringRef,
                              Float32, AUParameterListenerRef* outListener)
    {
        if (inProc == nullptr || outListener == nullptr)
            return kAudio_ParamError;
        auto* listener = new AUListenerBase;
        listener->parameterProc = inProc;
        listener->userData = inUserData;
        return Create(listener, outListener);
    }

    OSStatus AUEventListenerCreate(AUEventListenerProc inProc, void* inUserData, CFRunLoopRef, CFStringRef,
                                   Float32, Float32, AUEventListenerRef* outListener)
    {
        if (inProc == nullptr || outListener == nullptr)
            return kAudio_ParamError;
        auto* listener = new AUListenerBase;
        listener->eventProc = inProc;
        listener->userData = inUserData;
        return Create(listener, outListener);
    }

    OSStatus AUListenerDispose(AUParameterListenerRef inListener)
    {
        std::shared_ptr<AUListenerBase> keep; // released after the lock
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        keep = Find(registry, inListener);
        if (keep == nullptr)
            return kAudio_ParamError;
        keep->disposed.store(true, std::memory_order_release);
        std::erase_if(registry.registrations, [&](const Registration& r) { return r.listener == keep; });
        std::erase(registry.listeners, keep);
        return noErr;
    }

    OSStatus AUListenerAddParameter(AUParameterListenerRef inListener, void* inObject,
                                    const AudioUnitParameter* inParameter)
    {
        if (inParameter == nullptr)
            return kAudio_ParamError;
        return Add(inListener, inObject, ValueChange(*inParameter));
    }

    OSStatus AUListenerRemoveParameter(AUParameterListenerRef inListener, void* inObject,
                                       const AudioUnitParameter* inParameter)
    {
        if (inParameter == nullptr)
            return kAudio_ParamError;
        return Remove(inListener, inObject, ValueChange(*inParameter));
    }

    OSStatus AUEventListenerAddEventType(AUEventListenerRef inListener, void* inObject,
                                         const AudioUnitEvent* inEvent)
    {
        if (inEvent == nullptr || !ValidEventType(inEvent->mEventType))
            return kAudio_ParamError;
        return Add(inListener, inObject, *inEvent);
    }

    OSStatus AUEventListenerRemoveEventType(AUEventListenerRef inListener, void* inObject,
                                            const AudioUnitEvent* inEvent)
    {
        if (inEvent == nullptr || !ValidEventType(inEvent->mEventType))
            return kAudio_ParamError;
        return Remove(inListener, inObject, *inEvent);
    }

    OSStatus AUParameterSet(AUParameterListenerRef inSendingListener, void* inSendingObject,
                            const AudioUnitParameter* inParameter, AudioUnitParameterValue inValue,
                            UInt32 inBufferOffsetInFrames)
    {
        if (inParameter == nullptr)
            return kAudio_ParamError;
        const OSStatus status =
            AudioUnitSetParameter(inParameter->mAudioUnit, inParameter->mParameterID, inParameter->mScope,
                                  inParameter->mElement, inValue, inBufferOffsetInFrames);
        if (status != noErr)
            return status;
        return Notify(inSendingListener, inSendingObject, ValueChange(*inParameter));
    }

    OSStatus AUParameterListenerNotify(AUParameterListenerRef inSendingListener, void* inSendingObject,
                                       const AudioUnitParameter* inParameter)
    {
        if (inParameter == nullptr)
            return kAudio_ParamError;
        return Notify(inSendingListener, inSendingObject, ValueChange(*inParameter));
    }

    OSStatus AUEventListenerNotify(AUEventListenerRef inSendingListener, void* inSendingObject,
                                   const AudioUnitEvent* inEvent)
    {
        if (inEvent == nullptr || !ValidEventType(inEvent->mEventType))
            return kAudio_ParamError;
        return Notify(inSendingListener, inSendingObject, *inEvent);
    }
}
