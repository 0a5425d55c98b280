// Trapezoidal one-pole envelope follower switching its cut-off per lane and frame:
// w = releaseCoef when x < previous output, else attackCoef; G = tan(w / (2 fs)) / (1 + tan(...));
// v = (x - s) G, y = s + v, s = v + y.
// The two possible G of each lane are formed whenever the coefficients are set (the rate is fixed
// once the first frame has run), which gives the values of a tangent per lane and frame.
#pragma once

#include "Lanes.h"
#include "PollGrid.h"
#include "ValueInput.h"

#include <cmath>
#include <cstdint>

struct EnvelopeFollower
{
    StereoFrame prevOutput;          // output of the previous frame
    int32_t firstRun;                // 0 until the first frame has run
    ValueInput<EnvelopeTimes> times; // attackMs, releaseMs under one changed flag
    int32_t countdown;               // frames until the next poll
    StereoFrame attackCoef;          // 1000 / attackMs, rad/s, for rising input
    StereoFrame releaseCoef;         // 1000 / releaseMs, rad/s, for falling input
    int32_t interval;                // poll interval
    StereoFrame integrator;          // state s of the one-pole filter
    StereoFrame attackGain;          // G for attackCoef at the node's rate
    StereoFrame releaseGain;         // G for releaseCoef at the node's rate
    StereoFrame attackGainCoef;      // the attackCoef that attackGain was formed for
    StereoFrame releaseGainCoef;     // the releaseCoef that releaseGain was formed for
};

inline double envelopeGain(double coef, double sampleRate)
{
    const double m = 1.0 / (sampleRate + sampleRate);
    const double t = std::tan(coef * m);
    return t / (1.0 + t);
}

// G for one lane's coefficient, formed anew only when the coefficient differs from the one it was
// formed for (or when forced, on the first frame); a right lane equal to the left copies its G.
inline void refreshEnvelopeGain(const StereoFrame& coef, StereoFrame& formedFor, StereoFrame& gain,
                                double sampleRate, bool force)
{
    if (force || !sameBits(coef.left, formedFor.left))
    {
        gain.left = envelopeGain(coef.left, sampleRate);
        formedFor.left = coef.left;
    }
    if (sameBits(coef.right, coef.left))
    {
        gain.right = gain.left;
        formedFor.right = coef.right;
    }
    else if (force || !sameBits(coef.right, formedFor.right))
    {
        gain.right = envelopeGain(coef.right, sampleRate);
        formedFor.right = coef.right;
    }
}

inline void updateEnvelopeGains(EnvelopeFollower& node, double sampleRate, bool force)
{
    refreshEnvelopeGain(node.attackCoef, node.attackGainCoef, node.attackGain, sampleRate, force);
    refreshEnvelopeGain(node.releaseCoef, node.releaseGainCoef, node.releaseGain, sampleRate, force);
}

inline void pollEnvelopeTimes(EnvelopeFollower& node)
{
    if (node.times.changed)
    {
        node.times.changed = false;
        const double attack = static_cast<double>(1000.0f / node.times.pendingValue.attackMs);
        const double release = static_cast<double>(1000.0f / node.times.pendingValue.releaseMs);
        node.attackCoef = {attack, attack};
        node.releaseCoef = {release, release};
    }
}

// The filter state in registers, for running the node over frames without a poll.
struct EnvelopeFollowerLanes
{
    Lanes prevOutput;
    Lanes integrator;
    Lanes attackGain;
    Lanes releaseGain;
};

inline EnvelopeFollowerLanes loadLanes(const EnvelopeFollower& node)
{
    return EnvelopeFollowerLanes{load(node.prevOutput), load(node.integrator), load(node.attackGain),
                                 load(node.releaseGain)};
}

inline void storeLanes(EnvelopeFollower& node, const EnvelopeFollowerLanes& s)
{
    store(node.prevOutput, s.prevOutput);
    store(node.integrator, s.integrator);
}

// The filter step, after the frame's poll: release gain where x < previous output, else attack.
inline Lanes stepEnvelopeFollower(EnvelopeFollowerLanes& f, Lanes x)
{
    const Lanes s = f.integrator;
    const Lanes g = select(x < f.prevOutput, f.releaseGain, f.attackGain);
    const Lanes v = (x - s) * g;
    const Lanes y = s + v;
    f.integrator = v + y;
    f.prevOutput = y;
    return y;
}

inline Lanes tickEnvelopeFollower(EnvelopeFollower& node, double sampleRate, Lanes x)
{
    if (node.firstRun == 0)
    {
        node.interval = commonPollInterval(sampleRate);
        node.attackCoef = {0.0, 0.0};
        node.releaseCoef = {0.0, 0.0};
        pollEnvelopeTimes(node);
        updateEnvelopeGains(node, sampleRate, true);
        node.countdown = node.interval;
        node.integrator = {0.0, 0.0};
    }
    else if (pollDue(node.countdown))
    {
        if (node.times.changed)
        {
            pollEnvelopeTimes(node);
            updateEnvelopeGains(node, sampleRate, false);
        }
        node.countdown = node.interval;
    }
    EnvelopeFollowerLanes s = loadLanes(node);
    const Lanes y = stepEnvelopeFollower(s, x);
    storeLanes(node, s);
    node.firstRun = 1;
    return y;
}
