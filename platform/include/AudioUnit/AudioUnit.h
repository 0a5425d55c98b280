/* The AudioUnit framework's name for the same declarations. */
#include <AudioToolbox/AudioUnit.h>
