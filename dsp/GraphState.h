// The state of every node of the frame graph, value inputs included.
#pragma once

#include "Crossover.h"
#include "DcBlocker.h"
#include "LevelSeparator.h"
#include "PolledValue.h"
#include "TransientSeparator.h"

#include <cstdint>

struct GraphState
{
    PolledValue<int32_t> modeA;            // selection of part A: centre, low, attack, loud
    PolledValue<int32_t> modeB;            // selection of part B: side, high, sustain, soft
    PolledValue<int32_t> flipA;            // flip of output 1
    PolledValue<int32_t> flipB;            // flip of output 2
    DcBlocker inputDcBlocker;              // removes DC from every input frame
    PolledValue<float> width;              // centre/side width in percent, fixed at 100
    Crossover crossover;                   // low and high band
    LevelSeparator levelSeparator;         // loud part
    TransientSeparator transientSeparator; // sustain part
    DcBlocker outputDcBlockerA;            // removes DC from output 1
    DcBlocker outputDcBlockerB;            // removes DC from output 2
};
