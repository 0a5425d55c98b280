// Second-order antiderivative anti-aliased absolute value.
// F1(u) = u|u|/2, F2(u) = |u|^3/6; D1 = (F2(x) - F2(x1)) / (x - x1);
// y = (D1 - D1prev) * 2 / (x - x2), with fallbacks when a difference is below 1e-7.
#pragma once

#include "Lanes.h"

struct AdaaAbs
{
    StereoFrame x2;     // the sub-sample before x1
    StereoFrame x1;     // the previous sub-sample
    StereoFrame prevF2; // F2 of x1
    StereoFrame prevD1; // D1 of the previous step
};

inline LaneMask bitsApart(const AdaaAbs& a, const AdaaAbs& b)
{
    return bitsApart(a.x2, b.x2) | bitsApart(a.x1, b.x1) | bitsApart(a.prevF2, b.prevF2) |
           bitsApart(a.prevD1, b.prevD1);
}

inline constexpr double kAdaaTolerance = 1e-7;

inline Lanes adaaF1(Lanes u)
{
    return select(u > 0.0, splat(0.5), splat(-0.5)) * (u * u);
}
inline Lanes adaaF2(Lanes u)
{
    return select(u > 0.0, splat(0.16666666666666666), splat(-0.16666666666666666)) * ((u * u) * u);
}

// Where no lane needs a fallback the general quotients are the values; otherwise both sides of
// each choice are formed and selected per lane (a discarded side may divide by zero).
// The state in registers, for running it over many sub-samples.
struct AdaaAbsLanes
{
    Lanes x2;
    Lanes x1;
    Lanes prevF2;
    Lanes prevD1;
};

inline AdaaAbsLanes loadLanes(const AdaaAbs& s)
{
    return AdaaAbsLanes{load(s.x2), load(s.x1), load(s.prevF2), load(s.prevD1)};
}

inline void storeLanes(AdaaAbs& s, const AdaaAbsLanes& v)
{
    store(s.x2, v.x2);
    store(s.x1, v.x1);
    store(s.prevF2, v.prevF2);
    store(s.prevD1, v.prevD1);
}

inline Lanes stepAdaaAbs(AdaaAbsLanes& s, Lanes x)
{
    const Lanes x1 = s.x1;
    const Lanes x2 = s.x2;
    const Lanes prevF2 = s.prevF2;
    const Lanes prevD1 = s.prevD1;
    const Lanes f2x = adaaF2(x);
    const Lanes dx1 = x - x1;
    const Lanes dx2 = x - x2;
    const LaneMask flat1 = magnitude(dx1) < kAdaaTolerance;
    const LaneMask flat2 = magnitude(dx2) < kAdaaTolerance;

    Lanes d1;
    Lanes y;
    if (!anyLane(flat1 | flat2))
    {
        d1 = (f2x - prevF2) / dx1;
        y = (d1 - prevD1) * (2.0 / dx2);
    }
    else
    {
        const Lanes fallback1 = adaaF1((x1 + x) * 0.5);
        d1 = allLanes(flat1) ? fallback1 : select(flat1, fallback1, (f2x - prevF2) / dx1);
        const Lanes xb = (x + x2) * 0.5;
        const Lanes d = xb - x1;
        const LaneMask flatMid = magnitude(d) < kAdaaTolerance;
        Lanes second = negateBelowZero((x1 + xb) * 0.5);
        if (!allLanes(flatMid))
        {
            const Lanes curved = ((prevF2 - adaaF2(xb)) / d + adaaF1(xb)) * (2.0 / d);
            second = select(flatMid, second, curved);
        }
        y = allLanes(flat2) ? second : select(flat2, second, (d1 - prevD1) * (2.0 / dx2));
    }

    s.x2 = x1;
    s.x1 = x;
    s.prevF2 = f2x;
    s.prevD1 = d1;
    return y;
}

inline Lanes tickAdaaAbs(AdaaAbs& s, Lanes x)
{
    AdaaAbsLanes v = loadLanes(s);
    const Lanes y = stepAdaaAbs(v, x);
    storeLanes(s, v);
    return y;
}
