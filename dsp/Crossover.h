// Fourth-order Linkwitz-Riley crossover: two cascaded trapezoidal state-variable stages with
// Butterworth damping. low = lp of stage 2 (fed by lp of stage 1); high = ap of stage 1 - low.
// Per stage: hp = a((x - kg s1) - s2), bp = g hp + s1, lp = g bp + s2; s1 = g hp + bp, s2 = g bp + lp.
// The frequency is polled on a fixed grid of 256 frames at every rate.
#pragma once

#include "Lanes.h"
#include "ValueInput.h"

#include <cmath>
#include <cstdint>

struct CrossoverCoefficients
{
    double a;  // normalising factor of the high-pass output
    double g;  // integrator gain
    double kg; // k + g
};

struct CrossoverMemories
{
    StereoFrame s1; // first integrator
    StereoFrame s2; // second integrator
};

struct Crossover
{
    int32_t firstRun;            // 0 until the first frame has run
    ValueInput<float> frequency; // Hz, written by setFrequencyIn
    int32_t countdown;           // frames until the next poll
    CrossoverCoefficients stage1;
    CrossoverCoefficients stage2; // always equal to stage1
    CrossoverMemories memories1;
    CrossoverMemories memories2;
};

struct CrossoverBands
{
    Lanes low;
    Lanes high;
};

inline constexpr int32_t kCrossoverPollFrames = 256;
// 1 / 0.7071070075035095 (the float nearest 0.707107), not sqrt(2).
inline constexpr double kCrossoverDamping = 1.414213109739316;

inline CrossoverCoefficients crossoverCoefficients(float frequency, double sampleRate)
{
    double w;
    if (5.0f > frequency)
    {
        w = 31.41592653589793;
    }
    else
    {
        const double cap = 0.49 * sampleRate;
        const double m = cap < frequency ? cap : static_cast<double>(frequency);
        w = m * 6.283185307179586;
    }
    const double t = 1.0 / sampleRate;
    const double g = (((2.0 / t) * std::tan((w * t) * 0.5)) * t) * 0.5;
    const double k = kCrossoverDamping;
    const double a = 1.0 / (g * g + (g * k + 1.0));
    return CrossoverCoefficients{a, g, k + g};
}

inline void takeCrossoverFrequency(Crossover& node, double sampleRate)
{
    node.frequency.changed = false;
    node.stage1 = crossoverCoefficients(node.frequency.pendingValue, sampleRate);
    node.stage2 = node.stage1;
}

// One stage in registers: coefficients and memories.
struct CrossoverStageLanes
{
    Lanes a;
    Lanes g;
    Lanes kg;
    Lanes s1;
    Lanes s2;
};

struct CrossoverLanes
{
    CrossoverStageLanes stage1;
    CrossoverStageLanes stage2;
};

inline CrossoverLanes loadLanes(const Crossover& node)
{
    return CrossoverLanes{
        {splat(node.stage1.a), splat(node.stage1.g), splat(node.stage1.kg), load(node.memories1.s1),
         load(node.memories1.s2)},
        {splat(node.stage2.a), splat(node.stage2.g), splat(node.stage2.kg), load(node.memories2.s1),
         load(node.memories2.s2)},
    };
}

inline void storeLanes(Crossover& node, const CrossoverLanes& s)
{
    store(node.memories1.s1, s.stage1.s1);
    store(node.memories1.s2, s.stage1.s2);
    store(node.memories2.s1, s.stage2.s1);
    store(node.memories2.s2, s.stage2.s2);
}

// One stage step; returns hp, bp, lp through the out parameters and updates the memories.
inline void crossoverStage(CrossoverStageLanes& st, Lanes x, Lanes& hp, Lanes& bp, Lanes& lp)
{
    hp = st.a * ((x - st.kg * st.s1) - st.s2);
    bp = st.g * hp + st.s1;
    lp = st.g * bp + st.s2;
    st.s1 = st.g * hp + bp;
    st.s2 = st.g * bp + lp;
}

// The filter step, after the frame's poll.
inline CrossoverBands stepCrossover(CrossoverLanes& s, Lanes x)
{
    Lanes hp, bp, lp;
    crossoverStage(s.stage1, x, hp, bp, lp);
    const Lanes ap = (lp - bp * 1.4142135623730951) + hp;
    Lanes hp2, bp2, lp2;
    crossoverStage(s.stage2, lp, hp2, bp2, lp2);
    return CrossoverBands{lp2, ap - lp2};
}

inline CrossoverBands tickCrossover(Crossover& node, double sampleRate, Lanes x)
{
    if (node.firstRun == 0)
    {
        node.stage1 = CrossoverCoefficients{0.0, 0.0, 0.0};
        node.stage2 = CrossoverCoefficients{0.0, 0.0, 0.0};
        node.memories1 = CrossoverMemories{{0.0, 0.0}, {0.0, 0.0}};
        node.memories2 = CrossoverMemories{{0.0, 0.0}, {0.0, 0.0}};
        if (node.frequency.changed)
        {
            takeCrossoverFrequency(node, sampleRate);
        }
        node.countdown = kCrossoverPollFrames;
    }
    else
    {
        const int32_t c = node.countdown;
        node.countdown = c - 1;
        if (c <= 1)
        {
            if (node.frequency.changed)
            {
                takeCrossoverFrequency(node, sampleRate);
            }
            node.countdown = kCrossoverPollFrames;
        }
    }
    CrossoverLanes s = loadLanes(node);
    const CrossoverBands bands = stepCrossover(s, x);
    storeLanes(node, s);
    node.firstRun = 1;
    return bands;
}
