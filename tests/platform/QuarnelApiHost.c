/* A host in C against the built Quarnel.component, written from the public API: it follows the ownership
   rule of parameter information thousands of times, listens to every parameter event, restores a preset
   that carries keys of another host through CoreFoundation, and closes. Exits 0 when every check held. */
#include <AudioToolbox/AudioToolbox.h>
#include <CoreFoundation/CoreFoundation.h>

#include <stdio.h>
#include <string.h>

static const CFStringRef kDataKey = CFSTR("data");
/* Stands for an entry the unit does not know. Restoring has to succeed in spite of it. */
static const CFStringRef kOtherHostKey = CFSTR("other host's flag");

/* Both loops below take the parameter IDs to be 0 to 8 without a gap. The rounds make 9 * 3000 =
   27000 reads of parameter information. */
enum
{
    kParameters = 9,
    kRounds = 3000
};

/* Has to stay 0 for the whole run, since main counts any event as a failure. */
static int gEvents = 0;

static void OnEvent(void* inRefCon, void* inObject, const AudioUnitEvent* inEvent, UInt64 inHostTime,
                    AudioUnitParameterValue inValue)
{
    (void)inRefCon;
    (void)inObject;
    (void)inEvent;
    (void)inHostTime;
    (void)inValue;
    ++gEvents;
}

/* Under kAudioUnitParameterFlag_CFNameRelease the host releases cfNameString and, for a custom unit,
   unitName. */
static bool ParameterInfoOwnership(AudioUnit unit)
{
    int round;
    AudioUnitParameterID id;
    /* The repetition is the test. If the unit gave out a string without a reference for the host,
       the releases below would use up the unit's own, and a later round would meet a dead string. */
    for (round = 0; round < kRounds; ++round)
        for (id = 0; id < kParameters; ++id)
        {
            AudioUnitParameterInfo info;
            UInt32 size = sizeof(info);
            char text[128];
            /* Cleared on every turn, so no string pointer of the previous parameter can be taken
               for a fresh one. */
            memset(&info, 0, sizeof(info));
            if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id,
                                     &info, &size) != noErr)
                return false;
            /* Without this flag the strings would not be the host's, and the releases below would
               be wrong. */
            if ((info.flags & kAudioUnitParameterFlag_CFNameRelease) == 0)
                return false;
            /* The name is given twice, as a CFString and as a plain char array, and the two must
               agree byte for byte in UTF-8. */
            if (!CFStringGetCString(info.cfNameString, text, sizeof(text), kCFStringEncodingUTF8) ||
                strcmp(text, info.name) != 0)
                return false;
            CFRelease(info.cfNameString);
            if (info.unit == kAudioUnitParameterUnit_CustomUnit)
            {
                /* Converting the text first shows that the string is alive before its reference is
                   given up. */
                if (!CFStringGetCString(info.unitName, text, sizeof(text), kCFStringEncodingUTF8))
                    return false;
                CFRelease(info.unitName);
            }
        }
    return true;
}

static bool ListenToEverything(AudioUnit unit, AUEventListenerRef* listener)
{
    AudioUnitParameterID id;
    AudioUnitEventType type;
    if (AUEventListenerCreate(OnEvent, NULL, NULL, NULL, 0.0f, 0.0f, listener) != noErr)
        return false;
    /* Counts through the event types as numbers: value change, begin and end of a gesture follow
       one another. Nine parameters with three types each give 27 registrations. */
    for (id = 0; id < kParameters; ++id)
        for (type = kAudioUnitEvent_ParameterValueChange; type <= kAudioUnitEvent_EndParameterChangeGesture;
             ++type)
        {
            AudioUnitEvent event;
            /* Zeroing also picks the global scope and element 0. */
            memset(&event, 0, sizeof(event));
            event.mEventType = type;
            event.mArgument.mParameter.mAudioUnit = unit;
            event.mArgument.mParameter.mParameterID = id;
            if (AUEventListenerAddEventType(*listener, NULL, &event) != noErr)
                return false;
        }
    return true;
}

/* The unit's state, written as a binary preset with another host's key added, read back and restored. */
static bool PresetWithAnotherHostsKey(AudioUnit unit)
{
    CFPropertyListRef state = NULL;
    UInt32 size = sizeof(state);
    CFMutableDictionaryRef preset;
    CFDataRef bytes;
    CFPropertyListRef read;
    CFPropertyListFormat format = 0;
    CFErrorRef error = NULL;
    bool ok;
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size) !=
        noErr)
        return false;
    /* These callbacks retain keys and values, so the entries taken from state outlive its release
       below. */
    preset = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                       &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(preset, kDataKey, CFDictionaryGetValue((CFDictionaryRef)state, kDataKey));
    CFDictionarySetValue(preset, CFSTR("version"),
                         CFDictionaryGetValue((CFDictionaryRef)state, CFSTR("version")));
    CFDictionarySetValue(preset, CFSTR("type"), CFDictionaryGetValue((CFDictionaryRef)state, CFSTR("type")));
    CFDictionarySetValue(preset, CFSTR("subtype"),
                         CFDictionaryGetValue((CFDictionaryRef)state, CFSTR("subtype")));
    CFDictionarySetValue(preset, CFSTR("manufacturer"),
                         CFDictionaryGetValue((CFDictionaryRef)state, CFSTR("manufacturer")));
    CFDictionarySetValue(preset, CFSTR("name"), CFDictionaryGetValue((CFDictionaryRef)state, CFSTR("name")));
    CFDictionarySetValue(preset, kOtherHostKey, kCFBooleanTrue);
    CFRelease(state);
    bytes =
        CFPropertyListCreateData(kCFAllocatorDefault, preset, kCFPropertyListBinaryFormat_v1_0, 0, &error);
    /* The bytes, if there are any, stand on their own, so the dictionary can go before the result
       is checked. */
    CFRelease(preset);
    if (bytes == NULL)
    {
        /* On failure the error object belongs to the caller, who shows and then releases it. */
        CFShow(error);
        CFRelease(error);
        return false;
    }
    read =
        CFPropertyListCreateWithData(kCFAllocatorDefault, bytes, kCFPropertyListImmutable, &format, &error);
    CFRelease(bytes);
    if (read == NULL)
    {
        CFShow(error);
        CFRelease(error);
        return false;
    }
    /* The format is tested first, so the unit is given the state only if it was really read back
       as binary. The property's value is the reference itself, hence the address and size of the
       pointer. */
    ok = format == kCFPropertyListBinaryFormat_v1_0 &&
         AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &read,
                              sizeof(read)) == noErr;
    CFRelease(read);
    return ok;
}

int main(void)
{
    AudioComponentDescription desc = {kAudioUnitType_Effect, 0x516b376e /* 'Qk7n' */, 0x566d7261 /* 'Vmra' */,
                                      0, 0};
    AudioComponent comp = AudioComponentFindNext(NULL, &desc);
    AudioUnit unit = NULL;
    AUEventListenerRef listener = NULL;
    bool ok = true;
    /* The order matters: opening is tried only once a component was found. */
    if (comp == NULL || AudioComponentInstanceNew(comp, &unit) != noErr)
    {
        fprintf(stderr, "Quarnel.component cannot be opened\n");
        return 1;
    }
    ok = ParameterInfoOwnership(unit);
    if (!ok)
        fprintf(stderr, "parameter information failed\n");
    /* The call stands left of the && so that it runs even after an earlier failure. One run then
       exercises every step. */
    ok = ListenToEverything(unit, &listener) && ok;
    /* Done while the listener is registered for this parameter and before the state is saved, so
       the preset is taken from a unit that has been changed. */
    ok = AudioUnitSetParameter(unit, 2, kAudioUnitScope_Global, 0, 2500.0f, 0) == noErr && ok;
    ok = PresetWithAnotherHostsKey(unit) && ok;
    /* Checked after the parameter was set and the preset restored: a host's direct calls must not
       come back to it as events. */
    if (gEvents != 0)
    {
        fprintf(stderr, "the host heard %d events of its own calls\n", gEvents);
        ok = false;
    }
    /* Null if creating it failed. If only a registration failed, the listener exists and still has
       to go, and it goes before the unit. */
    if (listener != NULL)
        AUListenerDispose(listener);
    ok = AudioComponentInstanceDispose(unit) == noErr && ok;
    printf("%s\n", ok ? "ok" : "failed");
    return ok ? 0 : 1;
}
