// Three first-order all-pass sections in series, each y = (in - prevOut) * k + prevIn,
// H(z) = (k + z^-1) / (1 + k z^-1). Coefficients are single-precision constants used as doubles.
#pragma once

#include "Lanes.h"

struct AllpassChain
{
    StereoFrame prevIn;   // previous input of section 1
    StereoFrame prevOut1; // previous output of section 1
    StereoFrame prevOut2; // previous output of section 2
    StereoFrame prevOut3; // previous output of section 3
};

struct AllpassCoefficients
{
    double k1;
    double k2;
    double k3;
};

inline constexpr AllpassCoefficients kChainA{0.039151597768068314, 0.30264684557914734, 0.6746159195899963};
inline constexpr AllpassCoefficients kChainB{0.1473771184682846, 0.48246854543685913, 0.8830050230026245};

static_assert(static_cast<double>(static_cast<float>(kChainA.k1)) == kChainA.k1);
static_assert(static_cast<double>(static_cast<float>(kChainA.k2)) == kChainA.k2);
static_assert(static_cast<double>(static_cast<float>(kChainA.k3)) == kChainA.k3);
static_assert(static_cast<double>(static_cast<float>(kChainB.k1)) == kChainB.k1);
static_assert(static_cast<double>(static_cast<float>(kChainB.k2)) == kChainB.k2);
static_assert(static_cast<double>(static_cast<float>(kChainB.k3)) == kChainB.k3);

inline LaneMask bitsApart(const AllpassChain& a, const AllpassChain& b)
{
    return bitsApart(a.prevIn, b.prevIn) | bitsApart(a.prevOut1, b.prevOut1) |
           bitsApart(a.prevOut2, b.prevOut2) | bitsApart(a.prevOut3, b.prevOut3);
}

// The chain's state in registers, for running it over many frames.
struct AllpassChainLanes
{
    Lanes prevIn;
    Lanes prevOut1;
    Lanes prevOut2;
    Lanes prevOut3;
};

inline AllpassChainLanes loadLanes(const AllpassChain& c)
{
    return AllpassChainLanes{load(c.prevIn), load(c.prevOut1), load(c.prevOut2), load(c.prevOut3)};
}

inline void storeLanes(AllpassChain& c, const AllpassChainLanes& s)
{
    store(c.prevIn, s.prevIn);
    store(c.prevOut1, s.prevOut1);
    store(c.prevOut2, s.prevOut2);
    store(c.prevOut3, s.prevOut3);
}

inline Lanes stepAllpassChain(AllpassChainLanes& c, const AllpassCoefficients& k, Lanes x)
{
    const Lanes y1 = (x - c.prevOut1) * k.k1 + c.prevIn;
    const Lanes y2 = (y1 - c.prevOut2) * k.k2 + c.prevOut1;
    const Lanes y3 = (y2 - c.prevOut3) * k.k3 + c.prevOut2;
    c.prevIn = x;
    c.prevOut1 = y1;
    c.prevOut2 = y2;
    c.prevOut3 = y3;
    return y3;
}

inline Lanes tickAllpassChain(AllpassChain& chain, const AllpassCoefficients& k, Lanes x)
{
    AllpassChainLanes s = loadLanes(chain);
    const Lanes y = stepAllpassChain(s, k, x);
    storeLanes(chain, s);
    return y;
}
