/* A small host written against the Audio Unit API: opens a component by description, reads and sets
   properties, renders a block, listens to a parameter, keeps its settings as a property list and closes.
   Exits 0 when the gain unit scaled its input and every other check held. */
#include <AudioToolbox/AudioToolbox.h>
#include <CoreFoundation/CoreFoundation.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

enum
{
    /* An enum constant is a constant expression in C, so left and right in main are plain arrays
       and sizeof gives their full byte size: 256 * 4 = 1024. */
    kFrames = 256
};

/* Keys made once, at file scope, as hosts do. */
static const CFStringRef kGainKey = CFSTR("gain");
static const CFStringRef kLinkedKey = CFSTR("linked");

/* What one listener was told. OnGain fills it through the refcon pointer, so it must outlive the
   listener it was registered with. */
struct Heard
{
    int count;
    AudioUnitParameterValue value;
};

/* Both listeners share this callback; inRefCon alone tells them apart. */
static void OnGain(void* inRefCon, void* inObject, const AudioUnitParameter* inParameter,
                   AudioUnitParameterValue inValue)
{
    struct Heard* heard = (struct Heard*)inRefCon;
    (void)inObject;
    (void)inParameter;
    heard->count += 1;
    heard->value = inValue;
}

/* Two listeners of the gain: the one that sets it through AUParameterSet is not told, the other is; a
   plain AudioUnitSetParameter tells neither. */
static bool ListenersHearTheGain(AudioUnit unit)
{
    AudioUnitParameter gain = {unit, 0, kAudioUnitScope_Global, 0};
    struct Heard mine = {0, 0.0f}, other = {0, 0.0f};
    /* NULL marks a listener that was not created, so the clean-up below can skip it after a
       partial failure. */
    AUParameterListenerRef me = NULL, them = NULL;
    bool ok = AUListenerCreate(OnGain, &mine, NULL, NULL, 0.1f, &me) == noErr &&
              AUListenerCreate(OnGain, &other, NULL, NULL, 0.1f, &them) == noErr;
    ok = ok && AUListenerAddParameter(me, NULL, &gain) == noErr &&
         AUListenerAddParameter(them, NULL, &gain) == noErr;
    /* main has already set the gain to 0.5, so this passes only if the notice goes out even when
       the value stays the same. */
    ok = ok && AUParameterSet(me, NULL, &gain, 0.5f, 0) == noErr;
    /* No run loop is turned in between, so the callback must have run by the time AUParameterSet
       returns. */
    ok = ok && mine.count == 0 && other.count == 1 && other.value == 0.5f;
    ok = ok && AudioUnitSetParameter(unit, 0, kAudioUnitScope_Global, 0, 0.5f, 0) == noErr;
    ok = ok && other.count == 1;
    /* Runs on failure too: the listeners hold pointers to mine and other, which end with this
       function. */
    if (me != NULL)
        AUListenerDispose(me);
    if (them != NULL)
        AUListenerDispose(them);
    if (!ok)
        fprintf(stderr, "the listeners heard the wrong things\n");
    return ok;
}

/* The host's settings written in each format and read back: the format reported, the values kept. */
static bool SettingsRoundTrip(Float32 gainValue)
{
    const CFPropertyListFormat formats[2] = {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0};
    CFMutableDictionaryRef settings = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat32Type, &gainValue);
    bool ok = TRUE;
    int i;
    CFDictionarySetValue(settings, kGainKey, number);
    CFDictionarySetValue(settings, kLinkedKey, kCFBooleanTrue);
    /* The dictionary's type callbacks retained the number, so only the local reference goes here. */
    CFRelease(number);
    for (i = 0; i < 2; ++i)
    {
        CFErrorRef error = NULL;
        CFPropertyListFormat format = 0;
        CFDataRef data = CFPropertyListCreateData(kCFAllocatorDefault, settings, formats[i], 0, &error);
        CFPropertyListRef back = NULL;
        Float32 readBack = 0.0f;
        /* On failure the error object belongs to the caller and is released here; the loop goes on
           so that the other format is still tried. */
        if (data == NULL)
        {
            CFShow(error);
            CFRelease(error);
            ok = false;
            continue;
        }
        back = CFPropertyListCreateWithData(kCFAllocatorDefault, data, kCFPropertyListImmutable, &format,
                                            &error);
        CFRelease(data);
        if (back == NULL)
        {
            CFShow(error);
            CFRelease(error);
            ok = false;
            continue;
        }
        ok = ok && format == formats[i] && CFGetTypeID(back) == CFDictionaryGetTypeID();
        /* The CFBoolean values are single shared objects, so comparing pointers is enough. */
        ok = ok && CFDictionaryGetValue((CFDictionaryRef)back, kLinkedKey) == kCFBooleanTrue;
        /* Exact equality suits the 0.5 that main passes: it has an exact binary form, so even the
           decimal text of the XML format brings back the same float. */
        ok = ok &&
             CFNumberGetValue((CFNumberRef)CFDictionaryGetValue((CFDictionaryRef)back, kGainKey),
                              kCFNumberFloat32Type, &readBack) &&
             readBack == gainValue;
        CFRelease(back);
    }
    CFRelease(settings);
    if (!ok)
        fprintf(stderr, "the settings did not come back\n");
    return ok;
}

/* Writes a sine to channel 0 and its negative to the others, so swapped channels show up in main's
   check. The phase starts at 0 on each call, which fits a block fetched in one pull. */
static OSStatus ProvideInput(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                             const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber, UInt32 inNumberFrames,
                             AudioBufferList* ioData)
{
    UInt32 channel;
    UInt32 i;
    (void)inRefCon;
    (void)ioActionFlags;
    (void)inTimeStamp;
    (void)inBusNumber;
    for (channel = 0; channel < ioData->mNumberBuffers; ++channel)
    {
        Float32* samples = (Float32*)ioData->mBuffers[channel].mData;
        for (i = 0; i < inNumberFrames; ++i)
            samples[i] = (Float32)sin(0.05 * (double)i) * (channel == 0 ? 1.0f : -1.0f);
    }
    return noErr;
}

/* Turns a status into 1 or 0 for the && chains in main, printing the failing step. */
static int Check(OSStatus status, const char* what)
{
    if (status != noErr)
    {
        fprintf(stderr, "%s failed: %d\n", what, (int)status);
        return 0;
    }
    return 1;
}

int main(void)
{
    AudioComponentDescription desc = {kAudioUnitType_Effect, 0x7447616E /* 'tGan' */, 0x51747374 /* 'Qtst' */,
                                      0, 0};
    AudioComponent comp = AudioComponentFindNext(NULL, &desc);
    AudioUnit unit = NULL;
    AudioStreamBasicDescription format;
    UInt32 size = sizeof(format);
    UInt32 maxFrames = kFrames;
    AURenderCallbackStruct input = {ProvideInput, NULL};
    AudioTimeStamp stamp = {0};
    AudioUnitRenderActionFlags flags = 0;
    Float32 left[kFrames];
    Float32 right[kFrames];
    AudioBufferList* buffers;
    CFStringRef name = NULL;
    char nameText[128];
    int ok = 1;
    UInt32 i;

    if (comp == NULL)
    {
        fprintf(stderr, "no component found\n");
        return 1;
    }
    if (!Check(AudioComponentCopyName(comp, &name), "AudioComponentCopyName"))
        return 1;
    /* Fails if the name and its terminator need more than 128 bytes. */
    if (!CFStringGetCString(name, nameText, (CFIndex)sizeof(nameText), kCFStringEncodingUTF8))
        return 1;
    CFRelease(name);
    printf("opening %s\n", nameText);

    if (!Check(AudioComponentInstanceNew(comp, &unit), "AudioComponentInstanceNew"))
        return 1;
    /* From here on the first failure turns ok to 0 and the remaining set-up calls are skipped,
       while the closing calls at the end still run. */
    ok = ok && Check(AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                          &format, &size),
                     "get stream format");
    /* The render below passes one buffer per channel, which is right only for two non-interleaved
       channels. */
    ok = ok && format.mChannelsPerFrame == 2 && (format.mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0;
    /* Set before AudioUnitInitialize, since an initialised unit does not accept a new maximum; the
       render then asks for exactly this many frames. */
    ok = ok && Check(AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice,
                                          kAudioUnitScope_Global, 0, &maxFrames, sizeof(maxFrames)),
                     "set maximum frames");
    ok = ok && Check(AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input,
                                          0, &input, sizeof(input)),
                     "set render callback");
    ok = ok && Check(AudioUnitSetParameter(unit, 0, kAudioUnitScope_Global, 0, 0.5f, 0), "set gain");
    ok = ok && Check(AudioUnitInitialize(unit), "AudioUnitInitialize");

    /* AudioBufferList declares a single buffer, so room for two is the offset of the array plus
       two elements. */
    buffers = (AudioBufferList*)malloc(offsetof(AudioBufferList, mBuffers) + 2 * sizeof(AudioBuffer));
    buffers->mNumberBuffers = 2;
    buffers->mBuffers[0].mNumberChannels = 1;
    buffers->mBuffers[0].mDataByteSize = sizeof(left);
    buffers->mBuffers[0].mData = left;
    buffers->mBuffers[1].mNumberChannels = 1;
    buffers->mBuffers[1].mDataByteSize = sizeof(right);
    buffers->mBuffers[1].mData = right;
    /* Declares the zero sample time from the initialiser as valid. */
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    ok = ok && Check(AudioUnitRender(unit, &flags, &stamp, 0, kFrames, buffers), "AudioUnitRender");
    /* ok in the condition keeps the loop from reading the uninitialised arrays when the render
       failed. */
    for (i = 0; ok && i < kFrames; ++i)
    {
        /* At i = 10 the input is sin(0.5) = 0.4794, so left should be 0.2397 and right -0.2397;
           adding expected to right then gives about 0. */
        const Float32 expected = (Float32)sin(0.05 * (double)i) * 0.5f;
        ok = fabsf(left[i] - expected) < 1e-6f && fabsf(right[i] + expected) < 1e-6f;
    }
    free(buffers);
    ok = ok && ListenersHearTheGain(unit);
    ok = ok && SettingsRoundTrip(0.5f);
    /* The description names type, subtype and manufacturer, so exactly one component should match. */
    ok = ok && AudioComponentCount(&desc) == 1 && kCFNotFound == -1;

    /* Check stands before ok here, so the unit is closed even after an earlier failure, and that
       failure is kept. */
    ok = Check(AudioUnitUninitialize(unit), "AudioUnitUninitialize") && ok;
    ok = Check(AudioComponentInstanceDispose(unit), "AudioComponentInstanceDispose") && ok;
    printf("%s\n", ok ? "rendered" : "wrong output");
    return ok ? 0 : 1;
}
