// Brings a processor to its initial state at a sample rate, as the plug-in does before its first block.
#pragma once

#include "Processor.h"

#include <cstring>

// Zeroes every field, sets the rate, then initialises the state.
inline void StartProcessor(main__Processor& processor, double sampleRate)
{
    std::memset(static_cast<void*>(&processor), 0, sizeof processor);
    processor.sampleRate = sampleRate;
    processor.initialiseState();
}
