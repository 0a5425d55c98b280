/* The AudioToolbox subset: the Audio Unit interface, the listeners and the types they use. */
#ifndef QUARNEL_AUDIOTOOLBOX_H
#define QUARNEL_AUDIOTOOLBOX_H

#include <AudioToolbox/AudioUnit.h>
#include <AudioToolbox/AudioUnitUtilities.h>
#include <CoreAudio/CoreAudioTypes.h>
#include <CoreFoundation/CoreFoundation.h>

#endif
