/* Parameter and event listeners: a host learns of parameter changes, gestures and property changes of a
   unit, whoever makes them (the unit's editor, another part of the host, the unit itself).

   Delivery on this platform: there is no run loop. Every callback runs on the thread that notifies (the
   thread of AUParameterSet, AUParameterListenerNotify or AUEventListenerNotify; for an edit in a unit's
   editor, the editor's thread), at once, before the notifying call returns, one callback per matching
   registration, in the order the registrations were added. The run loop and mode arguments are accepted and
   not used. The notification interval and the value-change granularity are accepted and not used either:
   nothing is coalesced or delayed, every notification arrives. A listener may add or remove registrations,
   or dispose of another listener, from its callback; once AUListenerDispose has returned, no callback of
   that listener starts (one already running on another thread finishes).

   A value change passes the parameter's current value, read from the unit with AudioUnitGetParameter when
   the notification is made; a gesture passes it as well; a property change passes 0. The host time is the
   monotonic clock in nanoseconds. AudioUnitSetParameter notifies nobody: a host that sets a value and wants
   its listeners told calls AUParameterSet. The sending listener is not told of its own notification for
   the sending object it names (its registrations for other objects are). Property changes reach event
   listeners when AUEventListenerNotify makes them known; a unit's own property changes reach the property
   listeners added with AudioUnitAddPropertyListener. */
#ifndef QUARNEL_AUDIOUNITUTILITIES_H
#define QUARNEL_AUDIOUNITUTILITIES_H

#include <AudioToolbox/AUComponent.h>
#include <AudioToolbox/AudioUnitProperties.h>
#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C"
{
#endif

    /* In a notification's mParameterID: every parameter of the unit has changed; each registration for a
       parameter of that unit (any ID, scope and element) is told, with its own parameter. */
#ifdef __cplusplus
    enum : UInt32
    {
        kAUParameterListener_AnyParameter = 0xFFFFFFFF
    };
#else
/* C enumerators are ints: the same bit pattern, equal to the UInt32 ID once converted. */
enum
{
    kAUParameterListener_AnyParameter = (int)0xFFFFFFFF
};
#endif

    typedef UInt32 AudioUnitEventType;
    enum
    {
        kAudioUnitEvent_ParameterValueChange = 0,
        kAudioUnitEvent_BeginParameterChangeGesture = 1,
        kAudioUnitEvent_EndParameterChangeGesture = 2,
        kAudioUnitEvent_PropertyChange = 3
    };

    typedef struct AudioUnitEvent
    {
        AudioUnitEventType mEventType;
        union
        {
            AudioUnitParameter mParameter; /* the three parameter events */
            AudioUnitProperty mProperty;   /* kAudioUnitEvent_PropertyChange */
        } mArgument;
    } AudioUnitEvent;

    typedef struct AUListenerBase* AUParameterListenerRef;
    typedef AUParameterListenerRef AUEventListenerRef;

    typedef void (*AUParameterListenerProc)(void* inRefCon, void* inObject,
                                            const AudioUnitParameter* inParameter,
                                            AudioUnitParameterValue inValue);
    typedef void (*AUEventListenerProc)(void* inCallbackRefCon, void* inObject, const AudioUnitEvent* inEvent,
                                        UInt64 inEventHostTime, AudioUnitParameterValue inParameterValue);

    /* A listener for value changes. kAudio_ParamError for a null proc or outListener. */
    OSStatus AUListenerCreate(AUParameterListenerProc inProc, void* inUserData, CFRunLoopRef inRunLoop,
                              CFStringRef inRunLoopMode, Float32 inNotificationInterval,
                              AUParameterListenerRef* outListener);
    /* Ends a listener of either kind with all its registrations. */
    OSStatus AUListenerDispose(AUParameterListenerRef inListener);
    /* Registers for value changes of one parameter; inObject is passed back to the callback. */
    OSStatus AUListenerAddParameter(AUParameterListenerRef inListener, void* inObject,
                                    const AudioUnitParameter* inParameter);
    /* Removes the registration with the same object and parameter. */
    OSStatus AUListenerRemoveParameter(AUParameterListenerRef inListener, void* inObject,
                                       const AudioUnitParameter* inParameter);

    /* Sets the value on the unit (AudioUnitSetParameter) and, when that succeeds, notifies every listener
       of the parameter except inSendingListener's registrations for inSendingObject. */
    OSStatus AUParameterSet(AUParameterListenerRef inSendingListener, void* inSendingObject,
                            const AudioUnitParameter* inParameter, AudioUnitParameterValue inValue,
                            UInt32 inBufferOffsetInFrames);
    /* Tells the listeners that the parameter's value has changed (a null sending listener: the unit
       itself, or nobody to leave out). */
    OSStatus AUParameterListenerNotify(AUParameterListenerRef inSendingListener, void* inSendingObject,
                                       const AudioUnitParameter* inParameter);

    /* A listener for any of the four event types; it also hears value changes made known through
       AUParameterSet and AUParameterListenerNotify. */
    OSStatus AUEventListenerCreate(AUEventListenerProc inProc, void* inUserData, CFRunLoopRef inRunLoop,
                                   CFStringRef inRunLoopMode, Float32 inNotificationInterval,
                                   Float32 inValueChangeGranularity, AUEventListenerRef* outListener);
    /* Registers for one event type of one parameter or property. */
    OSStatus AUEventListenerAddEventType(AUEventListenerRef inListener, void* inObject,
                                         const AudioUnitEvent* inEvent);
    OSStatus AUEventListenerRemoveEventType(AUEventListenerRef inListener, void* inObject,
                                            const AudioUnitEvent* inEvent);
    /* Tells the listeners of the event (gestures, property changes, value changes). */
    OSStatus AUEventListenerNotify(AUEventListenerRef inSendingListener, void* inSendingObject,
                                   const AudioUnitEvent* inEvent);

#ifdef __cplusplus
}
#endif

QUARNEL_STATIC_ASSERT(sizeof(AudioUnitEvent) == 32, "AudioUnitEvent layout");
QUARNEL_STATIC_ASSERT(offsetof(AudioUnitEvent, mArgument) == 8, "AudioUnitEvent layout");

#endif
