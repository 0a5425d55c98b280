/* Audio components: finding them by description, their identity, and making and ending instances. */
#ifndef QUARNEL_AUDIOCOMPONENT_H
#define QUARNEL_AUDIOCOMPONENT_H

#include <CoreFoundation/CoreFoundation.h>
#include <MacTypes.h>

#ifdef __cplusplus
extern "C"
{
#endif

    /* Errors of the component calls. */
    enum
    {
        kAudioComponentErr_InstanceTimedOut = -66754,
        kAudioComponentErr_DuplicateDescription = -66752,
        kAudioComponentErr_UnsupportedType = -66751,
        kAudioComponentErr_TooManyInstances = -66750,
        kAudioComponentErr_InstanceInvalidated = -66749,
        kAudioComponentErr_NotPermitted = -66748,
        kAudioComponentErr_InitializationTimedOut = -66747,
        kAudioComponentErr_InvalidFormat = -66746
    };

    typedef struct AudioComponentDescription
    {
        OSType componentType;
        OSType componentSubType;
        OSType componentManufacturer;
        UInt32 componentFlags;
        UInt32 componentFlagsMask;
    } AudioComponentDescription;

    typedef struct OpaqueAudioComponent* AudioComponent;
    /* The same record type as the Component Manager's ComponentInstance, so the two convert freely. */
    typedef struct ComponentInstanceRecord* AudioComponentInstance;

    typedef OSStatus (*AudioComponentMethod)(void* self, ...);

    typedef struct AudioComponentPlugInInterface
    {
        OSStatus (*Open)(void* self, AudioComponentInstance mInstance);
        OSStatus (*Close)(void* self);
        AudioComponentMethod (*Lookup)(SInt16 selector);
        void* reserved;
    } AudioComponentPlugInInterface;

    typedef AudioComponentPlugInInterface* (*AudioComponentFactoryFunction)(
        const AudioComponentDescription* inDesc);

    /* The next component after inComponent (null: the first) that matches inDesc. A zero type, subtype or
       manufacturer matches any; flags match under componentFlagsMask. A null inDesc matches every component.
     */
    AudioComponent AudioComponentFindNext(AudioComponent inComponent,
                                          const AudioComponentDescription* inDesc);
    /* How many components match inDesc (as AudioComponentFindNext matches). */
    UInt32 AudioComponentCount(const AudioComponentDescription* inDesc);
    OSStatus AudioComponentGetDescription(AudioComponent inComponent, AudioComponentDescription* outDesc);
    /* The caller owns *outName. */
    OSStatus AudioComponentCopyName(AudioComponent inComponent, CFStringRef* outName);
    OSStatus AudioComponentGetVersion(AudioComponent inComponent, UInt32* outVersion);

    /* Loads the component's executable on first use, calls its factory and the interface's Open. */
    OSStatus AudioComponentInstanceNew(AudioComponent inComponent, AudioComponentInstance* outInstance);
    /* Calls the interface's Close and ends the instance. */
    OSStatus AudioComponentInstanceDispose(AudioComponentInstance inInstance);
    AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance inInstance);

    /* Registers a component served by a factory inside this process. */
    AudioComponent AudioComponentRegister(const AudioComponentDescription* inDesc, CFStringRef inName,
                                          UInt32 inVersion, AudioComponentFactoryFunction inFactory);

#ifdef __cplusplus
}
#endif

QUARNEL_STATIC_ASSERT(kAudioComponentErr_InstanceInvalidated == -66749, "component errors");
QUARNEL_STATIC_ASSERT(sizeof(AudioComponentDescription) == 20, "AudioComponentDescription layout");
QUARNEL_STATIC_ASSERT(sizeof(AudioComponentPlugInInterface) == 32, "AudioComponentPlugInInterface layout");
QUARNEL_STATIC_ASSERT(offsetof(AudioComponentPlugInInterface, Lookup) == 16,
                      "AudioComponentPlugInInterface layout");

#endif
