/* The Audio Unit (version 2) component interface: types, scopes, status codes, selectors, handler types
   and the host-side calls. */
#ifndef QUARNEL_AUCOMPONENT_H
#define QUARNEL_AUCOMPONENT_H

#include <AudioToolbox/AudioComponent.h>
#include <CoreAudio/CoreAudioTypes.h>
#include <CoreServices/CoreServices.h>
#include <MacTypes.h>

#ifdef __cplusplus
/* C linkage keeps these function names unmangled, so C and C++ sources link to the same host-side
   calls. */
extern "C"
{
#endif

    /* A unit is just a component instance: the handle from AudioComponentInstanceNew goes straight
       into the calls below, and AudioComponentInstanceDispose ends it. */
    typedef AudioComponentInstance AudioUnit;

    /* Four-character codes with the first character in the highest byte: 'aufx' is 0x61 'a', 0x75
       'u', 0x66 'f', 0x78 'x', giving 0x61756678. The type codes go into componentType of an
       AudioComponentDescription, the manufacturer code into componentManufacturer. */
    enum
    {
        kAudioUnitType_Output = 0x61756F75,          /* 'auou' */
        kAudioUnitType_MusicDevice = 0x61756D75,     /* 'aumu' */
        kAudioUnitType_MusicEffect = 0x61756D66,     /* 'aumf' */
        kAudioUnitType_FormatConverter = 0x61756663, /* 'aufc' */
        kAudioUnitType_Effect = 0x61756678,          /* 'aufx' */
        kAudioUnitType_Mixer = 0x61756D78,           /* 'aumx' */
        kAudioUnitType_Panner = 0x6175706E,          /* 'aupn' */
        kAudioUnitType_Generator = 0x6175676E,       /* 'augn' */
        kAudioUnitType_OfflineEffect = 0x61756F6C,   /* 'auol' */
        kAudioUnitManufacturer_Apple = 0x6170706C    /* 'appl' */
    };

    /* A property or parameter is addressed by three numbers together: its ID, a scope and an
       element within that scope. The same ID under another scope or element can therefore hold a
       different value. */
    typedef UInt32 AudioUnitPropertyID;
    typedef UInt32 AudioUnitScope;
    typedef UInt32 AudioUnitElement;
    typedef UInt32 AudioUnitParameterID;
    /* Parameter values are 32-bit floats, including those of indexed and boolean parameters, so
       whole numbers are exact up to 16777216. */
    typedef Float32 AudioUnitParameterValue;

    /* In the input and output scopes the element is the bus number; the global scope uses element
       0. */
    enum
    {
        kAudioUnitScope_Global = 0,
        kAudioUnitScope_Input = 1,
        kAudioUnitScope_Output = 2,
        kAudioUnitScope_Group = 3,
        kAudioUnitScope_Part = 4,
        kAudioUnitScope_Note = 5,
        kAudioUnitScope_Layer = 6,
        kAudioUnitScope_LayerItem = 7
    };

    /* All of these are negative, so they stay distinct from noErr, which is 0. Hosts compare the
       exact numbers, so a handler should return the code for the part of the address that failed:
       property, parameter, scope or element. */
    enum
    {
        kAudio_UnimplementedError = -4,
        kAudio_ParamError = -50,
        kAudio_MemFullError = -108,
        kAudioUnitErr_InvalidProperty = -10879,
        kAudioUnitErr_InvalidParameter = -10878,
        kAudioUnitErr_InvalidElement = -10877,
        kAudioUnitErr_NoConnection = -10876,
        kAudioUnitErr_FailedInitialization = -10875,
        /* Returned when a render asks for more frames than
           kAudioUnitProperty_MaximumFramesPerSlice allows. */
        kAudioUnitErr_TooManyFramesToProcess = -10874,
        kAudioUnitErr_InvalidFile = -10871,
        kAudioUnitErr_FormatNotSupported = -10868,
        /* Uninitialized answers a call that needs AudioUnitInitialize first;
           kAudioUnitErr_Initialized answers the opposite case, a change that is refused while the
           unit is initialized. */
        kAudioUnitErr_Uninitialized = -10867,
        kAudioUnitErr_InvalidScope = -10866,
        kAudioUnitErr_PropertyNotWritable = -10865,
        kAudioUnitErr_CannotDoInCurrentContext = -10863,
        kAudioUnitErr_InvalidPropertyValue = -10851,
        kAudioUnitErr_PropertyNotInUse = -10850,
        kAudioUnitErr_Initialized = -10849,
        kAudioUnitErr_InvalidOfflineRender = -10848,
        kAudioUnitErr_Unauthorized = -10847,
        kAudioUnitErr_InvalidParameterValue = -66743
    };

    /* A set of bits, to be tested with & and not with ==. After a failed render a notification can
       carry PostRender and PostRenderError together: 8 + 256 = 264. */
    typedef UInt32 AudioUnitRenderActionFlags;
    enum
    {
        kAudioUnitRenderAction_PreRender = (1U << 2),
        kAudioUnitRenderAction_PostRender = (1U << 3),
        kAudioUnitRenderAction_OutputIsSilence = (1U << 4),
        kAudioUnitRenderAction_PostRenderError = (1U << 8),
        kAudioUnitRenderAction_DoNotCheckRenderArgs = (1U << 9)
    };

    /* One signature serves two jobs: supplying input samples through AURenderCallbackStruct, and
       watching renders through AudioUnitAddRenderNotify. inRefCon is the pointer given at
       registration, so the object behind it must outlive the registration. */
    typedef OSStatus (*AURenderCallback)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                         const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber,
                                         UInt32 inNumberFrames, AudioBufferList* ioData);

    /* The listener learns which property changed but not its new value, which it has to fetch with
       AudioUnitGetProperty. */
    typedef void (*AudioUnitPropertyListenerProc)(void* inRefCon, AudioUnit inUnit, AudioUnitPropertyID inID,
                                                  AudioUnitScope inScope, AudioUnitElement inElement);

    typedef UInt32 AUParameterEventType;
    enum
    {
        kParameterEvent_Immediate = 1,
        kParameterEvent_Ramped = 2
    };

    /* One scheduled parameter change. eventType tells which union member is valid:
       kParameterEvent_Ramped goes with ramp, kParameterEvent_Immediate with immediate. Reading the
       other member would take a frame count for a value, since the two structs overlap from their
       first byte. */
    typedef struct AudioUnitParameterEvent
    {
        AudioUnitScope scope;
        AudioUnitElement element;
        AudioUnitParameterID parameter;
        AUParameterEventType eventType;
        union
        {
            struct
            {
                /* Signed, because a ramp longer than one buffer is scheduled again for each buffer
                   it covers. A ramp of 1024 frames over buffers of 512 starts at 0 in the first
                   and at -512 in the second, which therefore begins halfway between startValue and
                   endValue. */
                SInt32 startBufferOffset;
                UInt32 durationInFrames;
                AudioUnitParameterValue startValue;
                AudioUnitParameterValue endValue;
            } ramp;
            struct
            {
                /* Counted in frames from the start of the buffer, so the value can change in the
                   middle of a render. */
                UInt32 bufferOffset;
                AudioUnitParameterValue value;
            } immediate;
        } eventValues;
    } AudioUnitParameterEvent;

    /* Selectors of the Audio Unit calls. */
    enum
    {
        /* The base of the unit's selectors, not a call itself. The numbers are the contract
           between separately built hosts and plug-ins, so an entry may move in this list but must
           not be renumbered. They all fit the SInt16 that Lookup takes. */
        kAudioUnitRange = 0x0000,
        kAudioUnitInitializeSelect = 0x0001,
        kAudioUnitUninitializeSelect = 0x0002,
        kAudioUnitGetPropertyInfoSelect = 0x0003,
        kAudioUnitGetPropertySelect = 0x0004,
        kAudioUnitSetPropertySelect = 0x0005,
        kAudioUnitAddPropertyListenerSelect = 0x000A,
        kAudioUnitRemovePropertyListenerSelect = 0x000B,
        kAudioUnitRemovePropertyListenerWithUserDataSelect = 0x0012,
        kAudioUnitAddRenderNotifySelect = 0x000F,
        kAudioUnitRemoveRenderNotifySelect = 0x0010,
        kAudioUnitGetParameterSelect = 0x0006,
        kAudioUnitSetParameterSelect = 0x0007,
        kAudioUnitScheduleParametersSelect = 0x0011,
        kAudioUnitRenderSelect = 0x000E,
        kAudioUnitResetSelect = 0x0009,
        kAudioUnitComplexRenderSelect = 0x0013,
        kAudioUnitProcessSelect = 0x0014,
        kAudioUnitProcessMultipleSelect = 0x0015
    };

    /* Selectors of the music-device calls. */
    enum
    {
        /* Music-device selectors start at 0x0100, clear of the unit's own, so one Lookup can serve
           both groups: kMusicDeviceMIDIEventSelect is the base plus 1. */
        kMusicDeviceRange = 0x0100,
        kMusicDeviceMIDIEventSelect = 0x0101,
        kMusicDeviceSysExSelect = 0x0102,
        kMusicDevicePrepareInstrumentSelect = 0x0103,
        kMusicDeviceReleaseInstrumentSelect = 0x0104,
        kMusicDeviceStartNoteSelect = 0x0105,
        kMusicDeviceStopNoteSelect = 0x0106
    };

    /* Handler types: what a component's Lookup returns for each selector; `self` is the interface block. */
    typedef OSStatus (*AudioUnitInitializeProc)(void* self);
    typedef OSStatus (*AudioUnitUninitializeProc)(void* self);
    /* Gives size and writability without the data, so a caller can allocate before it reads a
       property of variable length. */
    typedef OSStatus (*AudioUnitGetPropertyInfoProc)(void* self, AudioUnitPropertyID prop,
                                                     AudioUnitScope scope, AudioUnitElement elem,
                                                     UInt32* outDataSize, Boolean* outWritable);
    /* ioDataSize works both ways: on entry the room in outData, on return the number of bytes
       written. */
    typedef OSStatus (*AudioUnitGetPropertyProc)(void* self, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                                 AudioUnitElement inElement, void* outData,
                                                 UInt32* ioDataSize);
    typedef OSStatus (*AudioUnitSetPropertyProc)(void* self, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                                 AudioUnitElement inElement, const void* inData,
                                                 UInt32 inDataSize);
    typedef OSStatus (*AudioUnitAddPropertyListenerProc)(void* self, AudioUnitPropertyID prop,
                                                         AudioUnitPropertyListenerProc proc, void* userData);
    /* This older form has no userData, so it can't tell apart two registrations of the same
       callback; the form with user data below can. */
    typedef OSStatus (*AudioUnitRemovePropertyListenerProc)(void* self, AudioUnitPropertyID prop,
                                                            AudioUnitPropertyListenerProc proc);
    typedef OSStatus (*AudioUnitRemovePropertyListenerWithUserDataProc)(void* self, AudioUnitPropertyID prop,
                                                                        AudioUnitPropertyListenerProc proc,
                                                                        void* userData);
    typedef OSStatus (*AudioUnitAddRenderNotifyProc)(void* self, AURenderCallback proc, void* userData);
    typedef OSStatus (*AudioUnitRemoveRenderNotifyProc)(void* self, AURenderCallback proc, void* userData);
    /* events points to an array of numEvents records, which may mix ramps and immediate changes. */
    typedef OSStatus (*AudioUnitScheduleParametersProc)(void* self, const AudioUnitParameterEvent* events,
                                                        UInt32 numEvents);
    typedef OSStatus (*AudioUnitResetProc)(void* self, AudioUnitScope inScope, AudioUnitElement inElement);
    /* The parameter handlers and the render handler name their first argument differently, but it
       is the same interface block that the others call self. */
    typedef OSStatus (*AudioUnitGetParameterProc)(void* inComponentStorage, AudioUnitParameterID inID,
                                                  AudioUnitScope inScope, AudioUnitElement inElement,
                                                  AudioUnitParameterValue* outValue);
    /* Lookup returns the variadic AudioComponentMethod, so its result has to be cast to the exact
       handler type before the call. Called as variadic, inValue would be promoted from float to
       double and the handler would read the wrong argument. */
    typedef OSStatus (*AudioUnitSetParameterProc)(void* inComponentStorage, AudioUnitParameterID inID,
                                                  AudioUnitScope inScope, AudioUnitElement inElement,
                                                  AudioUnitParameterValue inValue,
                                                  UInt32 inBufferOffsetInFrames);
    /* Renders one output bus for one slice of time. A unit with several output buses is called
       once for each bus, with the same time stamp within a slice. */
    typedef OSStatus (*AudioUnitRenderProc)(void* inComponentStorage,
                                            AudioUnitRenderActionFlags* ioActionFlags,
                                            const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                                            UInt32 inNumberFrames, AudioBufferList* ioData);

    /* Host-side calls. Each looks its selector up through the component's Lookup and calls the handler with
       the interface block; a selector the component does not serve gives badComponentSelector. */
    OSStatus AudioUnitInitialize(AudioUnit inUnit);
    OSStatus AudioUnitUninitialize(AudioUnit inUnit);
    /* The usual first step for properties whose length varies, such as
       kAudioUnitProperty_ParameterList: ask for the size, allocate, then call
       AudioUnitGetProperty. */
    OSStatus AudioUnitGetPropertyInfo(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                      AudioUnitElement inElement, UInt32* outDataSize, Boolean* outWritable);
    /* With a null outData, a size query: *ioDataSize receives the property's size. */
    OSStatus AudioUnitGetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                  AudioUnitElement inElement, void* outData, UInt32* ioDataSize);
    /* inDataSize is the size of what inData points to. For a property that carries a CFStringRef
       or another reference, that is the size of the reference, 8 bytes, and not of the object. */
    OSStatus AudioUnitSetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                  AudioUnitElement inElement, const void* inData, UInt32 inDataSize);
    OSStatus AudioUnitAddPropertyListener(AudioUnit inUnit, AudioUnitPropertyID inID,
                                          AudioUnitPropertyListenerProc inProc, void* inProcUserData);
    OSStatus AudioUnitRemovePropertyListener(AudioUnit inUnit, AudioUnitPropertyID inID,
                                             AudioUnitPropertyListenerProc inProc);
    /* Callback and user data must both equal those given to AudioUnitAddPropertyListener for the
       registration to be found. */
    OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit inUnit, AudioUnitPropertyID inID,
                                                         AudioUnitPropertyListenerProc inProc,
                                                         void* inProcUserData);
    OSStatus AudioUnitGetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                                   AudioUnitElement inElement, AudioUnitParameterValue* outValue);
    /* inBufferOffsetInFrames places the change within the next buffer; 0 applies it from the
       buffer's start. */
    OSStatus AudioUnitSetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                                   AudioUnitElement inElement, AudioUnitParameterValue inValue,
                                   UInt32 inBufferOffsetInFrames);
    OSStatus AudioUnitScheduleParameters(AudioUnit inUnit, const AudioUnitParameterEvent* inParameterEvent,
                                         UInt32 inNumParamEvents);
    /* ioActionFlags carries flags in both directions, so the caller passes a variable and not a
       constant. inNumberFrames must agree with the buffer sizes in ioData. */
    OSStatus AudioUnitRender(AudioUnit inUnit, AudioUnitRenderActionFlags* ioActionFlags,
                             const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                             UInt32 inNumberFrames, AudioBufferList* ioData);
    /* Clears the unit's render history, such as delay lines and filter memory, while parameter
       values stay as they are. */
    OSStatus AudioUnitReset(AudioUnit inUnit, AudioUnitScope inScope, AudioUnitElement inElement);
    /* inProc runs before (kAudioUnitRenderAction_PreRender) and after (PostRender) each render of the unit.
       Removing takes the registration with the same callback and user data. */
    OSStatus AudioUnitAddRenderNotify(AudioUnit inUnit, AURenderCallback inProc, void* inProcUserData);
    OSStatus AudioUnitRemoveRenderNotify(AudioUnit inUnit, AURenderCallback inProc, void* inProcUserData);

#ifdef __cplusplus
}
#endif

/* Hosts and plug-ins exchange this record in binary form. Four 4-byte fields make 16 bytes, and
   the larger union member, ramp, adds another 16. A field added to ramp would break this check. */
QUARNEL_STATIC_ASSERT(sizeof(AudioUnitParameterEvent) == 32, "AudioUnitParameterEvent layout");
QUARNEL_STATIC_ASSERT(offsetof(AudioUnitParameterEvent, eventValues) == 16, "AudioUnitParameterEvent layout");
QUARNEL_STATIC_ASSERT(kAudioUnitType_Effect == 0x61756678, "'aufx'");
/* The decimal numbers match the hexadecimal list above: 0x000E is 14, 0x0011 is 17 and 0x0012 is
   18. */
QUARNEL_STATIC_ASSERT(kAudioUnitRenderSelect == 14 && kAudioUnitScheduleParametersSelect == 17 &&
                          kAudioUnitRemovePropertyListenerWithUserDataSelect == 18,
                      "selector numbers");
QUARNEL_STATIC_ASSERT(kAudioUnitErr_InvalidProperty == -10879 &&
                          kAudioUnitErr_InvalidPropertyValue == -10851 &&
                          kAudioUnitErr_Unauthorized == -10847 && kAudio_MemFullError == -108,
                      "status codes");
/* Shifting 1 by 8 gives 256 and by 9 gives 512. */
QUARNEL_STATIC_ASSERT(kAudioUnitRenderAction_PostRenderError == 256 &&
                          kAudioUnitRenderAction_DoNotCheckRenderArgs == 512,
                      "render action flags");

#endif
