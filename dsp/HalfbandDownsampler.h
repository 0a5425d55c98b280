// Polyphase half-band down-sampler: chain A takes the later rectified sub-sample, chain B the
// earlier one; the output is (A + B) * 0.5.
#pragma once

#include "AllpassChain.h"

#include <cstdint>

struct HalfbandDownsampler
{
    StereoFrame subSamples[2]; // rectified sub-samples, in time order
    int32_t writePosition;     // next slot to write; 0 after each use
    AllpassChain chainA;
    AllpassChain chainB;
};

inline LaneMask bitsApart(const HalfbandDownsampler& a, const HalfbandDownsampler& b)
{
    return bitsApart(a.subSamples[0], b.subSamples[0]) | bitsApart(a.subSamples[1], b.subSamples[1]) |
           bitsApart(a.writePosition, b.writePosition) | bitsApart(a.chainA, b.chainA) |
           bitsApart(a.chainB, b.chainB);
}

inline void writeSubSample(HalfbandDownsampler& down, Lanes r)
{
    store(down.subSamples[down.writePosition & 1], r);
    down.writePosition = down.writePosition + 1;
}

inline Lanes tickHalfbandDownsampler(HalfbandDownsampler& down)
{
    const Lanes a = tickAllpassChain(down.chainA, kChainA, load(down.subSamples[1]));
    const Lanes b = tickAllpassChain(down.chainB, kChainB, load(down.subSamples[0]));
    down.writePosition = 0;
    return (a + b) * 0.5;
}
