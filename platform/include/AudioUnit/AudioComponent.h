/* The AudioUnit framework's name for the same declarations. */
#include <AudioToolbox/AudioComponent.h>
