// Full-wave rectifier at twice the rate: half-band up-sampling, AdaaAbs on both sub-samples in
// time order (one state), half-band down-sampling with the chains crossed.
#pragma once

#include "AdaaAbs.h"
#include "HalfbandDownsampler.h"
#include "HalfbandUpsampler.h"

#include <cstdint>

struct AdaaRectifier
{
    int32_t firstRun; // 0 until the first frame has run
    AdaaAbs abs;
    HalfbandUpsampler upsampler;
    HalfbandDownsampler downsampler;
};

// Every field alike to the bit: two rectifiers in the same state fed the same frames give the
// same frames.
inline bool sameState(const AdaaRectifier& a, const AdaaRectifier& b)
{
    return noBits(bitsApart(a.firstRun, b.firstRun) | bitsApart(a.abs, b.abs) |
                  bitsApart(a.upsampler, b.upsampler) | bitsApart(a.downsampler, b.downsampler));
}

inline Lanes tickAdaaRectifier(AdaaRectifier& node, Lanes x)
{
    tickHalfbandUpsampler(node.upsampler, x);
    if (node.firstRun == 0)
    {
        node.abs = AdaaAbs{{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
    }
    writeSubSample(node.downsampler, tickAdaaAbs(node.abs, readSubSample(node.upsampler)));
    node.firstRun = 1;
    writeSubSample(node.downsampler, tickAdaaAbs(node.abs, readSubSample(node.upsampler)));
    return tickHalfbandDownsampler(node.downsampler);
}

// n frames of tickAdaaRectifier in three stages, each over all n frames: the up-sampler, AdaaAbs on
// the sub-samples, the down-sampler. A stage depends only on its own state and the previous stage's
// output, so the values are those of n ticks, while the work of neighbouring frames overlaps.
// The stages can also be run inside a caller's own loops (upsampleFrame, rectifySubSamples,
// downsampleFrame, then finishRectifierRun).

inline void upsampleFrame(AllpassChainLanes& chainA, AllpassChainLanes& chainB, Lanes x, Lanes& sub0,
                          Lanes& sub1)
{
    sub0 = stepAllpassChain(chainA, kChainA, x);
    sub1 = stepAllpassChain(chainB, kChainB, x);
}

// AdaaAbs over n frames of sub-samples, in place: sub-sample 0 then 1 of each frame.
inline void rectifySubSamples(AdaaRectifier& node, Lanes* sub0, Lanes* sub1, int32_t n)
{
    if (n <= 0)
    {
        return;
    }
    if (node.firstRun == 0)
    {
        node.abs = AdaaAbs{{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
        node.firstRun = 1;
    }
    AdaaAbsLanes abs = loadLanes(node.abs);
    for (int32_t i = 0; i < n; ++i)
    {
        sub0[i] = stepAdaaAbs(abs, sub0[i]);
        sub1[i] = stepAdaaAbs(abs, sub1[i]);
    }
    storeLanes(node.abs, abs);
}

// Chain A takes the later rectified sub-sample, chain B the earlier.
inline Lanes downsampleFrame(AllpassChainLanes& chainA, AllpassChainLanes& chainB, Lanes r0, Lanes r1)
{
    const Lanes a = stepAllpassChain(chainA, kChainA, r1);
    const Lanes b = stepAllpassChain(chainB, kChainB, r0);
    return (a + b) * 0.5;
}

// The slots and positions as n >= 1 ticks leave them: the last frame's sub-samples, read position 2
// after both reads, write position 0 after the down-sampler's use.
inline void finishRectifierRun(AdaaRectifier& node, Lanes lastSub0, Lanes lastSub1, Lanes lastR0,
                               Lanes lastR1)
{
    store(node.upsampler.subSamples[0], lastSub0);
    store(node.upsampler.subSamples[1], lastSub1);
    node.upsampler.readPosition = 2;
    store(node.downsampler.subSamples[0], lastR0);
    store(node.downsampler.subSamples[1], lastR1);
    node.downsampler.writePosition = 0;
}

// sub0 and sub1 hold n frames each and are overwritten; out may be either of them.
inline void runAdaaRectifier(AdaaRectifier& node, const Lanes* x, Lanes* sub0, Lanes* sub1, Lanes* out,
                             int32_t n)
{
    if (n <= 0)
    {
        return;
    }
    AllpassChainLanes upA = loadLanes(node.upsampler.chainA);
    AllpassChainLanes upB = loadLanes(node.upsampler.chainB);
    for (int32_t i = 0; i < n; ++i)
    {
        upsampleFrame(upA, upB, x[i], sub0[i], sub1[i]);
    }
    storeLanes(node.upsampler.chainA, upA);
    storeLanes(node.upsampler.chainB, upB);
    const Lanes lastSub0 = sub0[n - 1];
    const Lanes lastSub1 = sub1[n - 1];

    rectifySubSamples(node, sub0, sub1, n);
    const Lanes lastR0 = sub0[n - 1];
    const Lanes lastR1 = sub1[n - 1];

    AllpassChainLanes downA = loadLanes(node.downsampler.chainA);
    AllpassChainLanes downB = loadLanes(node.downsampler.chainB);
    for (int32_t i = 0; i < n; ++i)
    {
        out[i] = downsampleFrame(downA, downB, sub0[i], sub1[i]);
    }
    storeLanes(node.downsampler.chainA, downA);
    storeLanes(node.downsampler.chainB, downB);
    finishRectifierRun(node, lastSub0, lastSub1, lastR0, lastR1);
}
