// A node holding one value input and handing out its working value, taken on the common grid.
// Selections (int32) take the floor of the float; width and stereo links (float) take it unchanged.
#pragma once

#include "PollGrid.h"
#include "ValueInput.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

template <typename T> struct PolledValue
{
    int32_t firstRun;        // 0 until the first frame has run
    ValueInput<float> input; // written by a setter
    int32_t countdown;       // frames until the next poll
    T workingValue;          // the value taken last
    int32_t pollInterval;    // frames between two polls
};

template <typename T> inline void pollValue(PolledValue<T>& node)
{
    if (node.input.changed)
    {
        node.input.changed = false;
        if constexpr (std::is_same_v<T, int32_t>)
        {
            node.workingValue = static_cast<int32_t>(std::floor(node.input.pendingValue));
        }
        else
        {
            node.workingValue = node.input.pendingValue;
        }
    }
}

template <typename T> inline T tickPolledValue(PolledValue<T>& node, double sampleRate)
{
    if (node.firstRun == 0)
    {
        node.workingValue = T{};
        node.pollInterval = commonPollInterval(sampleRate);
        pollValue(node);
        node.countdown = node.pollInterval;
    }
    else if (pollDue(node.countdown))
    {
        pollValue(node);
        node.countdown = node.pollInterval;
    }
    node.firstRun = 1;
    return node.workingValue;
}
