// Indices of changed parameters on their way to the render thread: a ring of 32-bit slots.
#pragma once

#include "WDL_HeapBuf.h"

#include <atomic>
#include <cstdint>

struct ParamIndexQueue
{
    WDL_HeapBuf buffer;                  // the slots, int32_t each; sized once by the plug-in
    std::atomic<uint64_t> writeIndex{0}; // slot of the next push
    std::atomic<uint64_t> readIndex{0};  // slot of the next pop
};
