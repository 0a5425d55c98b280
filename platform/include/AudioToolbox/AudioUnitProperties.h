/* Audio Unit property IDs, parameter units and flags, and the structs that properties carry. */
#ifndef QUARNEL_AUDIOUNITPROPERTIES_H
#define QUARNEL_AUDIOUNITPROPERTIES_H

#include <AudioToolbox/AUComponent.h>
#include <CoreAudio/CoreAudioTypes.h>
#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C"
{
#endif

    /* The IDs have gaps and are fixed by the interface: host and plug-in are built separately and
       share just the numbers. Which scope an ID is valid in and what type its data has depend on
       the property, so a handler checks scope and size for each ID. */
    enum
    {
        kAudioUnitProperty_ClassInfo = 0,
        kAudioUnitProperty_MakeConnection = 1,
        kAudioUnitProperty_SampleRate = 2,
        kAudioUnitProperty_ParameterList = 3,
        kAudioUnitProperty_ParameterInfo = 4,
        kAudioUnitProperty_CPULoad = 6,
        kAudioUnitProperty_StreamFormat = 8,
        kAudioUnitProperty_ElementCount = 11,
        kAudioUnitProperty_Latency = 12,
        kAudioUnitProperty_SupportedNumChannels = 13,
        /* Upper limit for inNumberFrames of a render. Units size their buffers from it on
           initialization, so hosts set it before AudioUnitInitialize. */
        kAudioUnitProperty_MaximumFramesPerSlice = 14,
        kAudioUnitProperty_ParameterValueStrings = 16,
        kAudioUnitProperty_AudioChannelLayout = 19,
        kAudioUnitProperty_TailTime = 20,
        kAudioUnitProperty_BypassEffect = 21,
        kAudioUnitProperty_LastRenderError = 22,
        kAudioUnitProperty_SetRenderCallback = 23,
        kAudioUnitProperty_FactoryPresets = 24,
        kAudioUnitProperty_RenderQuality = 26,
        kAudioUnitProperty_HostCallbacks = 27,
        kAudioUnitProperty_InPlaceProcessing = 29,
        kAudioUnitProperty_ElementName = 30,
        kAudioUnitProperty_CocoaUI = 31,
        kAudioUnitProperty_SupportedChannelLayoutTags = 32,
        kAudioUnitProperty_ParameterStringFromValue = 33,
        kAudioUnitProperty_ParameterIDName = 34,
        kAudioUnitProperty_ParameterClumpName = 35,
        kAudioUnitProperty_PresentPreset = 36,
        kAudioUnitProperty_OfflineRender = 37,
        kAudioUnitProperty_ParameterValueFromString = 38,
        kAudioUnitProperty_IconLocation = 39,
        kAudioUnitProperty_PresentationLatency = 40,
        kAudioUnitProperty_DependentParameters = 45,
        kAudioUnitProperty_ShouldAllocateBuffer = 51,
        kAudioUnitProperty_NickName = 54,
        kAudioUnitProperty_SupportsMPE = 58
    };

    /* A parameter of a unit, and a property of a unit, as the listener calls name them. */
    typedef struct AudioUnitParameter
    {
        AudioUnit mAudioUnit;
        AudioUnitParameterID mParameterID;
        AudioUnitScope mScope;
        AudioUnitElement mElement;
    } AudioUnitParameter;

    /* Same layout as AudioUnitParameter, with a property ID where that has a parameter ID. Either
       one takes 8 bytes for the handle, 12 for the three numbers and 4 of padding, 24 in all. */
    typedef struct AudioUnitProperty
    {
        AudioUnit mAudioUnit;
        AudioUnitPropertyID mPropertyID;
        AudioUnitScope mScope;
        AudioUnitElement mElement;
    } AudioUnitProperty;

/* Keys of the class-information dictionary (also the content of an .aupreset file). */
#define kAUPresetVersionKey "version"
/* Type, subtype and manufacturer hold the component's codes, by which a preset is matched to its
   unit. The keys are plain C literals and need turning into CFStrings, for instance with CFSTR,
   before a CFDictionary lookup. */
#define kAUPresetTypeKey "type"
#define kAUPresetSubtypeKey "subtype"
#define kAUPresetManufacturerKey "manufacturer"
#define kAUPresetDataKey "data"
#define kAUPresetNameKey "name"

    /* The data of kAudioUnitProperty_SetRenderCallback: the unit pulls its input from inputProc
       and hands inputProcRefCon back as inRefCon. */
    typedef struct AURenderCallbackStruct
    {
        AURenderCallback inputProc;
        void* inputProcRefCon;
    } AURenderCallbackStruct;

    /* The data of kAudioUnitProperty_MakeConnection. It is set on the destination unit, which is
       why the struct names the source unit but just a bus number for the destination. */
    typedef struct AudioUnitConnection
    {
        AudioUnit sourceAudioUnit;
        UInt32 sourceOutputNumber;
        UInt32 destInputNumber;
    } AudioUnitConnection;

    /* One supported pair of channel counts; kAudioUnitProperty_SupportedNumChannels gives an array
       of them. The fields are signed because negative counts are wildcards: {1, 2} is mono to
       stereo, while {-1, -1} means any count as long as input and output match. */
    typedef struct AUChannelInfo
    {
        SInt16 inChannels;
        SInt16 outChannels;
    } AUChannelInfo;

    /* Factory presets have numbers from 0 up; a negative number marks a user preset, which is
       known by its name. */
    typedef struct AUPreset
    {
        SInt32 presetNumber;
        CFStringRef presetName;
    } AUPreset;

    typedef UInt32 AudioUnitParameterUnit;
    enum
    {
        kAudioUnitParameterUnit_Generic = 0,
        kAudioUnitParameterUnit_Indexed = 1,
        kAudioUnitParameterUnit_Boolean = 2,
        kAudioUnitParameterUnit_Percent = 3,
        kAudioUnitParameterUnit_Seconds = 4,
        kAudioUnitParameterUnit_SampleFrames = 5,
        kAudioUnitParameterUnit_Phase = 6,
        kAudioUnitParameterUnit_Rate = 7,
        kAudioUnitParameterUnit_Hertz = 8,
        kAudioUnitParameterUnit_Cents = 9,
        kAudioUnitParameterUnit_RelativeSemiTones = 10,
        kAudioUnitParameterUnit_MIDINoteNumber = 11,
        kAudioUnitParameterUnit_MIDIController = 12,
        kAudioUnitParameterUnit_Decibels = 13,
        kAudioUnitParameterUnit_LinearGain = 14,
        kAudioUnitParameterUnit_Degrees = 15,
        kAudioUnitParameterUnit_EqualPowerCrossfade = 16,
        kAudioUnitParameterUnit_MixerFaderCurve1 = 17,
        kAudioUnitParameterUnit_Pan = 18,
        kAudioUnitParameterUnit_Meters = 19,
        kAudioUnitParameterUnit_AbsoluteCents = 20,
        kAudioUnitParameterUnit_Octaves = 21,
        kAudioUnitParameterUnit_BPM = 22,
        kAudioUnitParameterUnit_Beats = 23,
        kAudioUnitParameterUnit_Milliseconds = 24,
        /* With this unit the label to show comes from unitName in AudioUnitParameterInfo. */
        kAudioUnitParameterUnit_Ratio = 25,
        kAudioUnitParameterUnit_CustomUnit = 26
    };

    typedef UInt32 AudioUnitParameterOptions;
/* One enumeration so that flags combine without mixing enumeration types. */
#ifdef __cplusplus
    enum : UInt32
#else
enum
#endif
    {
        /* The receiver of AudioUnitParameterInfo has to release cfNameString when this is set;
           without it the string remains the unit's. */
        kAudioUnitParameterFlag_CFNameRelease = (1U << 4),
        kAudioUnitParameterFlag_OmitFromPresets = (1U << 13),
        kAudioUnitParameterFlag_PlotHistory = (1U << 14),
        kAudioUnitParameterFlag_MeterReadOnly = (1U << 15),
        /* The display curves in bits 16 to 18 are a number, not separate flags: DisplayCubed (3)
           has the same bits as DisplaySquareRoot (1) and DisplaySquared (2) together. Mask first,
           then compare the whole: (flags & DisplayMask) == DisplayCubed. The logarithmic curve has
           bit 22 to itself, so the mask is 0x00470000. */
        kAudioUnitParameterFlag_DisplayMask = (7U << 16) | (1U << 22),
        kAudioUnitParameterFlag_DisplaySquareRoot = (1U << 16),
        kAudioUnitParameterFlag_DisplaySquared = (2U << 16),
        kAudioUnitParameterFlag_DisplayCubed = (3U << 16),
        kAudioUnitParameterFlag_DisplayCubeRoot = (4U << 16),
        kAudioUnitParameterFlag_DisplayExponential = (5U << 16),
        /* clumpID has a meaning only when this bit is set. */
        kAudioUnitParameterFlag_HasClump = (1U << 20),
        kAudioUnitParameterFlag_ValuesHaveStrings = (1U << 21),
        kAudioUnitParameterFlag_DisplayLogarithmic = (1U << 22),
        kAudioUnitParameterFlag_IsHighResolution = (1U << 23),
        kAudioUnitParameterFlag_NonRealTime = (1U << 24),
        kAudioUnitParameterFlag_CanRamp = (1U << 25),
        kAudioUnitParameterFlag_ExpertMode = (1U << 26),
        kAudioUnitParameterFlag_HasCFNameString = (1U << 27),
        kAudioUnitParameterFlag_IsGlobalMeta = (1U << 28),
        kAudioUnitParameterFlag_IsElementMeta = (1U << 29),
        kAudioUnitParameterFlag_IsReadable = (1U << 30),
#ifdef __cplusplus
        /* 0x80000000 doesn't fit a signed 32-bit int, hence the UInt32 base of the enumeration in
           C++. */
        kAudioUnitParameterFlag_IsWritable = (1U << 31)
#else
    /* C enumerators are ints: the same bit pattern. */
    kAudioUnitParameterFlag_IsWritable = (int)(1U << 31)
#endif
    };

    /* Alignment of the 8-byte references leaves gaps: name ends at 52 but unitName starts at 56,
       and clumpID ends at 68 but cfNameString starts at 72. The flags end at 100, and padding
       brings the size to 104. */
    typedef struct AudioUnitParameterInfo
    {
        /* Holds at most 51 bytes and a terminating zero; longer or non-ASCII names go through
           cfNameString with kAudioUnitParameterFlag_HasCFNameString. */
        char name[52];
        CFStringRef unitName;
        UInt32 clumpID;
        CFStringRef cfNameString;
        AudioUnitParameterUnit unit;
        AudioUnitParameterValue minValue;
        AudioUnitParameterValue maxValue;
        AudioUnitParameterValue defaultValue;
        AudioUnitParameterOptions flags;
    } AudioUnitParameterInfo;

    enum
    {
        kAudioUnitClumpID_System = 0
    };

    /* A value for inDesiredLength that asks for the whole name rather than a shortened one. */
    enum
    {
        kAudioUnitParameterName_Full = -1
    };

    /* Both question and answer: the caller fills in inID and inDesiredLength, and the unit writes
       outName into the same record. For kAudioUnitProperty_ParameterClumpName, inID holds a clump
       ID instead of a parameter ID. */
    typedef struct AudioUnitParameterNameInfo
    {
        AudioUnitParameterID inID;
        SInt32 inDesiredLength;
        CFStringRef outName;
    } AudioUnitParameterNameInfo;
    typedef AudioUnitParameterNameInfo AudioUnitParameterIDName;

    typedef struct AudioUnitParameterStringFromValue
    {
        AudioUnitParameterID inParamID;
        /* A pointer, so that null can ask for the text of the parameter's current value. */
        const AudioUnitParameterValue* inValue;
        CFStringRef outString;
    } AudioUnitParameterStringFromValue;

    /* The reverse of AudioUnitParameterStringFromValue: the caller gives the text and the unit
       writes the parsed number to outValue. */
    typedef struct AudioUnitParameterValueFromString
    {
        AudioUnitParameterID inParamID;
        CFStringRef inString;
        AudioUnitParameterValue outValue;
    } AudioUnitParameterValueFromString;

    /* The answer to kAudioUnitProperty_CocoaUI: where the view factory's bundle is and the factory class's
       name; the host owns both objects. */
    typedef struct AudioUnitCocoaViewInfo
    {
        CFURLRef mCocoaAUViewBundleLocation;
        /* Declared with one entry, but a unit can offer several view classes by returning a longer
           record. The count follows from the property's size: (size - 8) / 8, so 16 bytes mean one
           class and 24 mean two. */
        CFStringRef mCocoaAUViewClass[1];
    } AudioUnitCocoaViewInfo;

#ifdef __cplusplus
}
#endif

/* These sizes assume 8-byte pointers; a 32-bit build would stop here. */
QUARNEL_STATIC_ASSERT(sizeof(AudioUnitParameter) == 24 && sizeof(AudioUnitProperty) == 24,
                      "AudioUnitParameter and AudioUnitProperty layout");
QUARNEL_STATIC_ASSERT(kAudioUnitProperty_CPULoad == 6 && kAudioUnitProperty_RenderQuality == 26 &&
                          kAudioUnitProperty_IconLocation == 39 &&
                          kAudioUnitProperty_PresentationLatency == 40 &&
                          kAudioUnitProperty_DependentParameters == 45 && kAudioUnitProperty_NickName == 54,
                      "property IDs");
QUARNEL_STATIC_ASSERT(sizeof(AURenderCallbackStruct) == 16, "AURenderCallbackStruct layout");
QUARNEL_STATIC_ASSERT(sizeof(AudioUnitConnection) == 16, "AudioUnitConnection layout");
QUARNEL_STATIC_ASSERT(sizeof(AUChannelInfo) == 4, "AUChannelInfo layout");
QUARNEL_STATIC_ASSERT(sizeof(AUPreset) == 16, "AUPreset layout");
QUARNEL_STATIC_ASSERT(sizeof(AudioUnitParameterInfo) == 104, "AudioUnitParameterInfo layout");
QUARNEL_STATIC_ASSERT(offsetof(AudioUnitParameterInfo, unitName) == 56, "AudioUnitParameterInfo layout");
QUARNEL_STATIC_ASSERT(offsetof(AudioUnitParameterInfo, cfNameString) == 72, "AudioUnitParameterInfo layout");
QUARNEL_STATIC_ASSERT(offsetof(AudioUnitParameterInfo, unit) == 80, "AudioUnitParameterInfo layout");
QUARNEL_STATIC_ASSERT(offsetof(AudioUnitParameterInfo, flags) == 96, "AudioUnitParameterInfo layout");
QUARNEL_STATIC_ASSERT(sizeof(AudioUnitParameterNameInfo) == 16, "AudioUnitParameterNameInfo layout");
QUARNEL_STATIC_ASSERT(sizeof(AudioUnitParameterStringFromValue) == 24,
                      "AudioUnitParameterStringFromValue layout");
QUARNEL_STATIC_ASSERT(sizeof(AudioUnitParameterValueFromString) == 24,
                      "AudioUnitParameterValueFromString layout");
QUARNEL_STATIC_ASSERT(sizeof(AudioUnitCocoaViewInfo) == 16, "AudioUnitCocoaViewInfo layout");
QUARNEL_STATIC_ASSERT(kAudioUnitProperty_CocoaUI == 31 && kAudioUnitProperty_ParameterValueFromString == 38,
                      "property IDs");
/* The cast makes the check hold in C as well, where the enumerator is a negative int with the same
   bits. */
QUARNEL_STATIC_ASSERT((UInt32)kAudioUnitParameterFlag_IsWritable == 0x80000000u, "parameter flags");
QUARNEL_STATIC_ASSERT(kAudioUnitParameterFlag_HasCFNameString == 0x08000000u, "parameter flags");

#endif
