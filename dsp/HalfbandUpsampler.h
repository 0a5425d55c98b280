// Polyphase half-band up-sampler: sub-sample 0 (the earlier) from chain A, sub-sample 1 from chain B.
#pragma once

#include "AllpassChain.h"

#include <cstdint>

struct HalfbandUpsampler
{
    StereoFrame subSamples[2]; // sub-samples of the current frame, in time order
    int32_t readPosition;      // next slot the rectifying stage reads
    AllpassChain chainA;
    AllpassChain chainB;
};

inline LaneMask bitsApart(const HalfbandUpsampler& a, const HalfbandUpsampler& b)
{
    return bitsApart(a.subSamples[0], b.subSamples[0]) | bitsApart(a.subSamples[1], b.subSamples[1]) |
           bitsApart(a.readPosition, b.readPosition) | bitsApart(a.chainA, b.chainA) |
           bitsApart(a.chainB, b.chainB);
}

inline void tickHalfbandUpsampler(HalfbandUpsampler& up, Lanes x)
{
    store(up.subSamples[0], tickAllpassChain(up.chainA, kChainA, x));
    store(up.subSamples[1], tickAllpassChain(up.chainB, kChainB, x));
    up.readPosition = 0;
}

inline Lanes readSubSample(HalfbandUpsampler& up)
{
    const Lanes s = load(up.subSamples[up.readPosition & 1]);
    up.readPosition = up.readPosition + 1;
    return s;
}
