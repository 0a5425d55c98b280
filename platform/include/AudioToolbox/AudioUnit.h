/* The Audio Unit interface: components, the unit calls and the properties. */
#ifndef QUARNEL_AUDIOTOOLBOX_AUDIOUNIT_H
#define QUARNEL_AUDIOTOOLBOX_AUDIOUNIT_H

#include <AudioToolbox/AUComponent.h>
#include <AudioToolbox/AudioComponent.h>
#include <AudioToolbox/AudioUnitProperties.h>

#endif
