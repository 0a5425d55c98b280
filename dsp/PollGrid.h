// The common polling grid: every node with a value input (but the crossover) polls every
// interval = trunc((fs / 44100) * 256) frames, counted from its first frame.
#pragma once

#include <cstdint>

// An interval that computes below 1 (a rate under 172.265625 Hz, or no rate at all) is raised to 1.
inline int32_t commonPollInterval(double sampleRate)
{
    const double frames = (sampleRate / 44100.0) * 256.0;
    if (!(frames >= 1.0))
    {
        return 1;
    }
    if (frames >= 2147483647.0)
    {
        return INT32_MAX;
    }
    return static_cast<int32_t>(frames);
}

// Advances a countdown by one later frame; true when this frame polls.
inline bool pollDue(int32_t& countdown)
{
    countdown = countdown - 1;
    return countdown <= 0;
}

// Frames from now on that certainly hold no poll of a node, given its first-run flag and countdown.
inline int32_t framesWithoutPoll(int32_t firstRun, int32_t countdown)
{
    return firstRun == 0 || countdown <= 1 ? 0 : countdown - 1;
}
