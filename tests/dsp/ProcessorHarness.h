// Helpers shared by the dsp suites: a processor on the heap, set up as the plug-in shell does it.
#pragma once

#include "LiteralProcessor.h"
#include "Processor.h"

#include <cstdint>
#include <memory>

inline std::unique_ptr<main__Processor> makeProcessor(double sampleRate)
{
    auto p = std::make_unique<main__Processor>();
    p->sampleRate = sampleRate;
    p->initialiseState();
    return p;
}

inline std::unique_ptr<LiteralProcessor> makeLiteral(double sampleRate)
{
    auto p = std::make_unique<LiteralProcessor>();
    p->sampleRate = sampleRate;
    p->initialiseState();
    return p;
}

// Feeds `count` frames from `signal(i)` through p in chunks of `chunk`, collecting both outputs.
template <typename P, typename Signal, typename Out>
void renderSignal(P& p, int64_t count, int32_t chunk, Signal signal, Out out)
{
    int64_t done = 0;
    while (done < count)
    {
        const int32_t n = static_cast<int32_t>(count - done < chunk ? count - done : chunk);
        for (int32_t i = 0; i < n; ++i)
        {
            p.inputFrames[static_cast<size_t>(i)] = signal(done + i);
        }
        p.renderFrames(n);
        for (int32_t i = 0; i < n; ++i)
        {
            out(done + i, p.outputFramesA[static_cast<size_t>(i)], p.outputFramesB[static_cast<size_t>(i)]);
        }
        done += n;
    }
}
