/* A small host written against the Audio Unit API: opens a component by description, reads and sets
   properties, renders a block and closes. Exits 0 when the gain unit scaled its input. */
#include <AudioToolbox/AudioToolbox.h>
#include <CoreFoundation/CoreFoundation.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

/* Runs one complete host session in main and turns the outcome into the exit code. The steps are
   chained through the flag ok: the first failure skips the remaining setup and the render, while
   uninitialising and disposing still run. ProvideInput supplies a sine that main recomputes at
   half level to judge the output. The maximum frame count must be set before the unit is
   initialised. */
enum
{
    kFrames = 256
};

/* The phase starts at zero on each call and the time stamp is ignored, which suits a host that
   renders a single block. The second channel is the first one negated, so swapped channels would
   be noticed. */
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

/* Turns a status into 1 or 0 so that calls can be joined with &&, and names the failed step on
   stderr. */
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
    /* Fails when the name and its terminator do not fit in 128 bytes of UTF-8. */
    if (!CFStringGetCString(name, nameText, (CFIndex)sizeof(nameText), kCFStringEncodingUTF8))
        return 1;
    CFRelease(name);
    printf("opening %s\n", nameText);

    if (!Check(AudioComponentInstanceNew(comp, &unit), "AudioComponentInstanceNew"))
        return 1;
    /* With ok on the left, the call is skipped once an earlier step has failed. */
    ok = ok && Check(AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                          &format, &size),
                     "get stream format");
    /* The buffers built below hold one channel each, so the unit must report two non-interleaved
       channels. */
    ok = ok && format.mChannelsPerFrame == 2 && (format.mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0;
    /* Has to precede AudioUnitInitialize: the unit sizes its buffers from this value there and
       refuses a change afterwards. */
    ok = ok && Check(AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice,
                                          kAudioUnitScope_Global, 0, &maxFrames, sizeof(maxFrames)),
                     "set maximum frames");
    ok = ok && Check(AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input,
                                          0, &input, sizeof(input)),
                     "set render callback");
    ok = ok && Check(AudioUnitSetParameter(unit, 0, kAudioUnitScope_Global, 0, 0.5f, 0), "set gain");
    ok = ok && Check(AudioUnitInitialize(unit), "AudioUnitInitialize");

    /* AudioBufferList declares just one buffer, so room for two is computed by hand. malloc does
       not clear memory, hence the explicit assignments that follow. */
    buffers = (AudioBufferList*)malloc(offsetof(AudioBufferList, mBuffers) + 2 * sizeof(AudioBuffer));
    buffers->mNumberBuffers = 2;
    buffers->mBuffers[0].mNumberChannels = 1;
    buffers->mBuffers[0].mDataByteSize = sizeof(left);
    buffers->mBuffers[0].mData = left;
    buffers->mBuffers[1].mNumberChannels = 1;
    buffers->mBuffers[1].mDataByteSize = sizeof(right);
    buffers->mBuffers[1].mData = right;
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    ok = ok && Check(AudioUnitRender(unit, &flags, &stamp, 0, kFrames, buffers), "AudioUnitRender");
    /* Having ok in the condition stops the loop at the first wrong sample and skips it if the
       render failed. */
    for (i = 0; ok && i < kFrames; ++i)
    {
        const Float32 expected = (Float32)sin(0.05 * (double)i) * 0.5f;
        /* The right channel is inverted, so adding expected must give about zero. At i = 10 the
           sine of 0.5 is about 0.4794, so left should be near 0.2397 and right near -0.2397. */
        ok = fabsf(left[i] - expected) < 1e-6f && fabsf(right[i] + expected) < 1e-6f;
    }
    free(buffers);

    /* Here the call stands on the left of &&, the reverse of the setup steps, so cleanup runs even
       when ok is already 0. */
    ok = Check(AudioUnitUninitialize(unit), "AudioUnitUninitialize") && ok;
    ok = Check(AudioComponentInstanceDispose(unit), "AudioComponentInstanceDispose") && ok;
    printf("%s\n", ok ? "rendered" : "wrong output");
    return ok ? 0 : 1;
}
