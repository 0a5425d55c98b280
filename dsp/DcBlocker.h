// First-order DC blocker: v[n] = pole * v[n-1] + (x[n] - x[n-1]), y[n] = gain * v[n],
// with w = pi / fs, pole = 1 / (1 + w), gain = (1 - w) / (1 + w); -3 dB near 0.5 Hz at every rate.
#pragma once

#include "Lanes.h"

#include <cstdint>

struct DcBlocker
{
    int32_t firstRun;        // 0 until the first frame has run
    double gain;             // output factor
    double pole;             // feedback factor
    StereoFrame prevInput;   // previous input frame
    StereoFrame accumulator; // recursive state
};

// The node's state in registers, for running it over many frames.
struct DcBlockerLanes
{
    Lanes gain;
    Lanes pole;
    Lanes prevInput;
    Lanes accumulator;
};

inline DcBlockerLanes loadLanes(const DcBlocker& node)
{
    return DcBlockerLanes{splat(node.gain), splat(node.pole), load(node.prevInput), load(node.accumulator)};
}

inline void storeLanes(DcBlocker& node, const DcBlockerLanes& s)
{
    store(node.prevInput, s.prevInput);
    store(node.accumulator, s.accumulator);
}

// The filter step of a node that has run its first frame.
inline Lanes stepDcBlocker(DcBlockerLanes& s, Lanes x)
{
    const Lanes v = s.pole * s.accumulator + (x - s.prevInput);
    s.prevInput = x;
    s.accumulator = v;
    return s.gain * v;
}

inline Lanes tickDcBlocker(DcBlocker& node, double sampleRate, Lanes x)
{
    if (node.firstRun == 0)
    {
        node.prevInput = StereoFrame{0.0, 0.0};
        node.accumulator = StereoFrame{0.0, 0.0};
        const double w = 3.141592653589793 / sampleRate;
        node.pole = 1.0 / (w + 1.0);
        node.gain = (1.0 - w) * node.pole;
    }
    DcBlockerLanes s = loadLanes(node);
    const Lanes y = stepDcBlocker(s, x);
    storeLanes(node, s);
    node.firstRun = 1;
    return y;
}
