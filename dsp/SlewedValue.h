// A control value that moves to each new target along a straight line at a fixed rate:
// a ramp of n = trunc(max(1, |delta| * fs / rate)) frames of delta / n, landing exactly on the target.
#pragma once

#include "Lanes.h"
#include "PollGrid.h"
#include "ValueInput.h"

#include <cmath>
#include <cstdint>

struct SlewedValue
{
    int32_t firstRun;          // 0 until the first frame has run
    ValueInput<float> input;   // written by a setter
    int32_t countdown;         // frames until the next poll
    StereoFrame target;        // where the present ramp ends
    StereoFrame increment;     // added per frame during a ramp
    StereoFrame framesPerUnit; // fs / rate; only the left lane is read
    StereoFrame current;       // the output
    int32_t stepsLeft;         // frames left in the present ramp
    int32_t pollInterval;      // frames between two polls
};

enum class SlewConversion
{
    None,           // the value as it stands
    DecibelsToGain, // 10^(v / 20), floored at 1e-5
};

template <SlewConversion conversion> inline double convertSlewTarget(float v)
{
    if constexpr (conversion == SlewConversion::DecibelsToGain)
    {
        const double y = ::exp10(static_cast<double>(v) * 0.05);
        return 1e-5 > y ? 1e-5 : y;
    }
    else
    {
        return static_cast<double>(v);
    }
}

template <SlewConversion conversion> inline void pollSlewedValue(SlewedValue& node)
{
    if (!node.input.changed)
    {
        return;
    }
    node.input.changed = false;
    const double t = convertSlewTarget<conversion>(node.input.pendingValue);
    node.target = {t, t};
    const Lanes delta = load(node.target) - load(node.current);
    const double p = std::fabs(delta[0]) * node.framesPerUnit.left;
    const double n = 1.0 > p ? 1.0 : p;
    node.stepsLeft = static_cast<int32_t>(n);
    store(node.increment, delta / static_cast<double>(node.stepsLeft));
}

// The ramp step, after the frame's poll.
inline Lanes stepSlewedValue(SlewedValue& node)
{
    if (node.stepsLeft != 0)
    {
        node.stepsLeft = node.stepsLeft - 1;
        if (node.stepsLeft == 0)
        {
            node.current = node.target;
        }
        else
        {
            store(node.current, load(node.current) + load(node.increment));
        }
    }
    return load(node.current);
}

inline bool ramping(const SlewedValue& node)
{
    return node.stepsLeft != 0;
}

// n ramp steps whose outputs are not used.
inline void advanceSlewedValue(SlewedValue& node, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        stepSlewedValue(node);
    }
}

template <SlewConversion conversion>
inline Lanes tickSlewedValue(SlewedValue& node, double sampleRate, double rate)
{
    if (node.firstRun == 0)
    {
        node.current = {0.0, 0.0};
        node.stepsLeft = 0;
        node.target = {0.0, 0.0};
        node.increment = {0.0, 0.0};
        node.pollInterval = commonPollInterval(sampleRate);
        const double framesPerUnit = sampleRate / rate;
        node.framesPerUnit = {framesPerUnit, framesPerUnit};
        const double t = convertSlewTarget<conversion>(node.input.pendingValue);
        node.target = {t, t};
        node.stepsLeft = 1;
        pollSlewedValue<conversion>(node);
        node.countdown = node.pollInterval;
    }
    else if (pollDue(node.countdown))
    {
        pollSlewedValue<conversion>(node);
        node.countdown = node.pollInterval;
    }
    const Lanes y = stepSlewedValue(node);
    node.firstRun = 1;
    return y;
}
