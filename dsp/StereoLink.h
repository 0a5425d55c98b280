// Stereo-link mix of two lanes by an amount w in percent: e = (w * 0.5f) * 0.01,
// left' = e * right + (1 - e) * left, right' = e * left + (1 - e) * right.
#pragma once

#include "Lanes.h"

inline Lanes stereoLinkMix(Lanes x, float percent)
{
    const double e = static_cast<double>(percent * 0.5f) * 0.01;
    const Lanes swapped = Lanes{x[1], x[0]};
    return splat(e) * swapped + splat(1.0 - e) * x;
}
