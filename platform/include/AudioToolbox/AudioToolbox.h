/* The AudioToolbox subset: the Audio Unit interface and the types it uses. */
#ifndef QUARNEL_AUDIOTOOLBOX_H
#define QUARNEL_AUDIOTOOLBOX_H

#include <AudioToolbox/AudioUnit.h>
#include <CoreAudio/CoreAudioTypes.h>
#include <CoreFoundation/CoreFoundation.h>

#endif
