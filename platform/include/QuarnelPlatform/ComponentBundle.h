/* Stand-in extension: where a discovered component's bundle lies, as discovery recorded it. The Audio Unit
   API does not say; a host that shows it asks here instead of reading bundles itself. */
#ifndef QUARNEL_COMPONENTBUNDLE_H
#define QUARNEL_COMPONENTBUNDLE_H

#include <AudioToolbox/AudioComponent.h>
#include <CoreFoundation/CFURL.h>

#ifdef __cplusplus
extern "C"
{
#endif

    /* Sets *outURL to a new file URL (a directory) of the bundle the component was discovered in, which the
       caller releases; to null, with noErr, for a component registered with AudioComponentRegister. The
       bundle is the one whose Info.plist discovery read; no file is read by this call.
       kAudio_ParamError when an argument is null. */
    OSStatus QuarnelAudioComponentCopyBundleURL(AudioComponent inComponent, CFURLRef* outURL);

#ifdef __cplusplus
}
#endif

#endif
