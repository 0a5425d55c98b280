// Downward expander gain per lane: T = max(1e-5, 10^(thr / 20)), q = env / T;
// gain = q^(1/p3 - 1) below T, q^(1/p2 - 1) at or above it, capped at 1.9, and 1 below 1e-5.
#pragma once

#include "Lanes.h"

#include <cmath>
#include <cstdint>

// One lane of the curve as written: both powers formed, then selected.
inline double expanderCurveLane(double env, double thr, double p2, double p3)
{
    const double a = 1.0 / p2 - 1.0;
    const double b = 1.0 / p3 - 1.0;
    double t = ::exp10(thr * 0.05);
    t = 1e-5 > t ? 1e-5 : t;
    const double q = (1.0 / t) * env;
    const double below = std::pow(q, b);
    const double above = std::pow(q, a);
    const double s = env < t ? below : above;
    const double c = s < 1.9 ? s : 1.9;
    return env < 1e-5 ? 1.0 : c;
}

// What the curve derives from its control values alone, kept while they stay the same.
struct ExpanderCurveCache
{
    int32_t valid;             // 0 until the first evaluation
    StereoFrame threshold;     // thr the terms below belong to
    StereoFrame ratioAbove;    // p2 the exponent above belongs to
    StereoFrame ratioBelow;    // p3 the exponent below belongs to
    StereoFrame floorLevel;    // T
    StereoFrame inverse;       // 1 / T
    StereoFrame exponentAbove; // 1 / p2 - 1
    StereoFrame exponentBelow; // 1 / p3 - 1
};

inline void refreshThreshold(double thr, double& t, double& inverse)
{
    t = ::exp10(thr * 0.05);
    t = 1e-5 > t ? 1e-5 : t;
    inverse = 1.0 / t;
}

// The curve's terms for one set of control values, in registers.
struct ExpanderCurveLanes
{
    Lanes floorLevel;
    Lanes inverse;
    Lanes exponentBelow;
    Lanes exponentAbove;
};

// Brings the cache up to thr, p2 and p3: the power of ten formed only when the threshold moved.
inline ExpanderCurveLanes refreshExpanderCurve(ExpanderCurveCache& cache, Lanes thr, Lanes p2, Lanes p3)
{
    if (cache.valid == 0 || !sameBits(thr[0], cache.threshold.left) ||
        !sameBits(thr[1], cache.threshold.right))
    {
        refreshThreshold(thr[0], cache.floorLevel.left, cache.inverse.left);
        if (sameBits(thr[1], thr[0]))
        {
            cache.floorLevel.right = cache.floorLevel.left;
            cache.inverse.right = cache.inverse.left;
        }
        else
        {
            refreshThreshold(thr[1], cache.floorLevel.right, cache.inverse.right);
        }
        store(cache.threshold, thr);
    }
    if (cache.valid == 0 || !sameBits(p2[0], cache.ratioAbove.left) ||
        !sameBits(p2[1], cache.ratioAbove.right) || !sameBits(p3[0], cache.ratioBelow.left) ||
        !sameBits(p3[1], cache.ratioBelow.right))
    {
        store(cache.exponentAbove, 1.0 / p2 - 1.0);
        store(cache.exponentBelow, 1.0 / p3 - 1.0);
        store(cache.ratioAbove, p2);
        store(cache.ratioBelow, p3);
    }
    cache.valid = 1;
    return ExpanderCurveLanes{load(cache.floorLevel), load(cache.inverse), load(cache.exponentBelow),
                              load(cache.exponentAbove)};
}

// The curve on env with a power of an exponent of exactly 0 taken as 1, and a power only where the
// selection keeps it; values as expanderCurveLane.
inline Lanes evaluateExpanderCurve(const ExpanderCurveLanes& terms, Lanes env)
{
    const LaneMask quiet = env < 1e-5;
    const LaneMask under = env < terms.floorLevel;
    const Lanes exponent = select(under, terms.exponentBelow, terms.exponentAbove);
    const LaneMask needsPow = ~quiet & (exponent != 0.0);
    if (!anyLane(needsPow))
    {
        // 1 in each lane: quiet, or a power of exactly 0 (1 < 1.9).
        return splat(1.0);
    }
    Lanes s = splat(1.0);
    const Lanes q = terms.inverse * env;
    for (int lane = 0; lane < 2; ++lane)
    {
        if (needsPow[lane] != 0)
        {
            s[lane] = std::pow(q[lane], exponent[lane]);
        }
    }
    const Lanes c = select(s < 1.9, s, splat(1.9));
    return select(quiet, splat(1.0), c);
}

// The curve with its terms brought up to the control values of this frame.
inline Lanes expanderCurve(ExpanderCurveCache& cache, Lanes env, Lanes thr, Lanes p2, Lanes p3)
{
    return evaluateExpanderCurve(refreshExpanderCurve(cache, thr, p2, p3), env);
}
