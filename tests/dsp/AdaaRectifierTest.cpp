#include "AdaaRectifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

TEST(AdaaRectifier, SilenceStaysExactlyZero)
{
    AdaaRectifier node{};
    for (int i = 0; i < 2000; ++i)
    {
        const Lanes y = tickAdaaRectifier(node, Lanes{0.0, 0.0});
        ASSERT_EQ(y[0], 0.0);
        ASSERT_EQ(y[1], 0.0);
    }
}

TEST(AdaaRectifier, ConstantInputSettlesAtItsMagnitude)
{
    AdaaRectifier node{};
    Lanes y{};
    for (int i = 0; i < 5000; ++i)
    {
        y = tickAdaaRectifier(node, Lanes{0.25, -0.6});
    }
    EXPECT_NEAR(y[0], 0.25, 1e-15);
    EXPECT_NEAR(y[1], 0.6, 1e-15);
}

TEST(AdaaRectifier, FullWaveRectifiesASine)
{
    AdaaRectifier node{};
    double mean = 0.0;
    const int frames = 48000;
    for (int i = 0; i < frames; ++i)
    {
        const double x = 0.5 * std::sin(6.283185307179586 * 100.0 * i / 48000.0);
        mean += tickAdaaRectifier(node, Lanes{x, -x})[1];
    }
    EXPECT_NEAR(mean / frames, 0.5 * 2.0 / 3.141592653589793, 1e-3);
}

namespace
{
// The rectifier assembled from its parts, as built and with the three changes that must alter it.
enum class Assembly
{
    AsBuilt,
    SubSamplesReversed,   // sub-sample 1 rectified before sub-sample 0
    ChainsNotCrossed,     // down-sampler chain A takes the earlier sub-sample
    OneStatePerSubSample, // each sub-sample through its own AdaaAbs
};

struct Assembled
{
    AllpassChain upA{}, upB{}, downA{}, downB{};
    AdaaAbs abs{}, secondAbs{};

    Lanes tick(Assembly how, Lanes x)
    {
        const Lanes s0 = tickAllpassChain(upA, kChainA, x);
        const Lanes s1 = tickAllpassChain(upB, kChainB, x);
        Lanes r0;
        Lanes r1;
        if (how == Assembly::SubSamplesReversed)
        {
            r1 = tickAdaaAbs(abs, s1);
            r0 = tickAdaaAbs(abs, s0);
        }
        else
        {
            r0 = tickAdaaAbs(abs, s0);
            r1 = tickAdaaAbs(how == Assembly::OneStatePerSubSample ? secondAbs : abs, s1);
        }
        const bool crossed = how != Assembly::ChainsNotCrossed;
        const Lanes a = tickAllpassChain(downA, kChainA, crossed ? r1 : r0);
        const Lanes b = tickAllpassChain(downB, kChainB, crossed ? r0 : r1);
        return (a + b) * 0.5;
    }
};

Lanes rectifierInput(int i)
{
    const double t = static_cast<double>(i);
    return Lanes{0.7 * std::sin(t * 0.05) + 0.2 * std::sin(t * 1.3),
                 (i % 97) < 40 ? 0.5 : -0.3 * std::cos(t * 0.2)};
}
} // namespace

// The node is the up-sampler's chains A then B, one AdaaAbs over sub-samples 0 then 1, and the
// down-sampler with its chains crossed; each of the three departures changes the output.
TEST(AdaaRectifier, IsTheUpSamplerOneAdaaAbsInTimeOrderAndTheCrossedDownSampler)
{
    AdaaRectifier node{};
    Assembled built;
    for (int i = 0; i < 3000; ++i)
    {
        const Lanes x = rectifierInput(i);
        const Lanes y = tickAdaaRectifier(node, x);
        const Lanes expected = built.tick(Assembly::AsBuilt, x);
        ASSERT_EQ(std::memcmp(&y, &expected, sizeof y), 0) << i;
    }
    for (const Assembly other :
         {Assembly::SubSamplesReversed, Assembly::ChainsNotCrossed, Assembly::OneStatePerSubSample})
    {
        Assembled reference;
        Assembled changed;
        double largest = 0.0;
        for (int i = 0; i < 3000; ++i)
        {
            const Lanes x = rectifierInput(i);
            const Lanes d = reference.tick(Assembly::AsBuilt, x) - changed.tick(other, x);
            largest = std::max({largest, std::fabs(d[0]), std::fabs(d[1])});
        }
        EXPECT_GT(largest, 1e-6) << static_cast<int>(other);
    }
}

// AdaaAbs on its own: the first step from zero, the fallbacks and the strictness of the tests.
TEST(AdaaAbs, StepsAndFallbacks)
{
    {
        AdaaAbs s{};
        const double x = 0.3;
        const double y = tickAdaaAbs(s, Lanes{x, -x})[0];
        const double d1 = (0.16666666666666666 * ((x * x) * x)) / x;
        EXPECT_EQ(y, d1 * (2.0 / x));
        EXPECT_NEAR(y, x / 3.0, 1e-15);
    }
    {
        // x equal to x1 takes the F1 fallback for D1; x equal to x2 and x1 gives |midpoint|.
        AdaaAbs s{};
        s.x1 = {0.2, -0.2};
        s.x2 = {0.2, -0.2};
        s.prevF2 = {0.16666666666666666 * 0.2 * 0.2 * 0.2, 0.16666666666666666 * 0.2 * 0.2 * 0.2};
        const Lanes y = tickAdaaAbs(s, Lanes{0.2, -0.2});
        EXPECT_EQ(y[0], 0.2);
        EXPECT_EQ(y[1], 0.2);
        EXPECT_EQ(s.prevD1.left, 0.5 * (0.2 * 0.2));
        EXPECT_EQ(s.prevD1.right, -0.5 * (0.2 * 0.2));
    }
    {
        // A difference of exactly 1e-7 is well-conditioned: the general quotient is used.
        AdaaAbs s{};
        const double x = 1e-7;
        const double y = tickAdaaAbs(s, Lanes{x, 0.0})[0];
        const double d1 = (0.16666666666666666 * ((x * x) * x) - 0.0) / x;
        EXPECT_EQ(y, (d1 - 0.0) * (2.0 / x));
    }
    {
        // x equal to x2 with a distinct x1 takes the second-order fallback.
        AdaaAbs s{};
        s.x1 = {0.5, 0.5};
        s.x2 = {0.1, 0.1};
        auto f1 = [](double u) { return (u > 0 ? 0.5 : -0.5) * (u * u); };
        auto f2 = [](double u)
        { return (u > 0 ? 0.16666666666666666 : -0.16666666666666666) * ((u * u) * u); };
        s.prevF2 = {f2(0.5), f2(0.5)};
        const double x = 0.1;
        const double xb = (x + 0.1) * 0.5;
        const double d = xb - 0.5;
        const double expected = ((f2(0.5) - f2(xb)) / d + f1(xb)) * (2.0 / d);
        EXPECT_EQ(tickAdaaAbs(s, Lanes{x, x})[0], expected);
    }
}

TEST(AdaaRectifier, TwoInstancesFedAlikeGiveIdenticalStreams)
{
    AdaaRectifier a{};
    AdaaRectifier b{};
    for (int i = 0; i < 3000; ++i)
    {
        const double x = std::sin(i * 0.01) * std::exp(-i * 0.001);
        const Lanes ya = tickAdaaRectifier(a, Lanes{x, 0.5 * x});
        const Lanes yb = tickAdaaRectifier(b, Lanes{x, 0.5 * x});
        ASSERT_EQ(ya[0], yb[0]);
        ASSERT_EQ(ya[1], yb[1]);
    }
}

// The staged run gives the frames and the state of frame-by-frame ticks.
TEST(AdaaRectifier, RunMatchesTicksFrameForFrame)
{
    AdaaRectifier ticked{};
    AdaaRectifier staged{};
    Lanes in[37];
    Lanes sub0[37];
    Lanes sub1[37];
    Lanes out[37];
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < 37; ++i)
        {
            const double t = block * 37 + i;
            in[i] = Lanes{std::sin(t * 0.07) * (block % 3 == 0 ? 0.0 : 1.0), std::cos(t * 0.011) * 1e-6};
        }
        runAdaaRectifier(staged, in, sub0, sub1, out, 37);
        for (int i = 0; i < 37; ++i)
        {
            const Lanes y = tickAdaaRectifier(ticked, in[i]);
            ASSERT_EQ(std::memcmp(&y, &out[i], sizeof y), 0) << block << " " << i;
        }
        ASSERT_TRUE(sameState(ticked, staged)) << block;
    }
}

// Two rectifiers are in the same state only when every field agrees to the bit: a change of any one
// field, or of the sign of a zero, tells them apart.
TEST(AdaaRectifier, SameStateSeesEveryField)
{
    void (*const changes[])(AdaaRectifier&) = {
        [](AdaaRectifier& r) { r.firstRun = 1; },
        [](AdaaRectifier& r) { r.abs.x2.left = 0.5; },
        [](AdaaRectifier& r) { r.abs.x1.right = -0.0; },
        [](AdaaRectifier& r) { r.abs.prevF2.left = 1e-300; },
        [](AdaaRectifier& r) { r.abs.prevD1.right = 2.0; },
        [](AdaaRectifier& r) { r.upsampler.subSamples[0].right = 1.0; },
        [](AdaaRectifier& r) { r.upsampler.subSamples[1].left = -0.0; },
        [](AdaaRectifier& r) { r.upsampler.readPosition = 2; },
        [](AdaaRectifier& r) { r.upsampler.chainA.prevIn.left = 1.0; },
        [](AdaaRectifier& r) { r.upsampler.chainB.prevOut3.right = 1.0; },
        [](AdaaRectifier& r) { r.downsampler.subSamples[1].right = 1.0; },
        [](AdaaRectifier& r) { r.downsampler.writePosition = 1; },
        [](AdaaRectifier& r) { r.downsampler.chainA.prevOut1.left = 1.0; },
        [](AdaaRectifier& r) { r.downsampler.chainB.prevOut2.right = -0.0; },
    };
    const AdaaRectifier base{};
    EXPECT_TRUE(sameState(base, base));
    for (size_t k = 0; k < std::size(changes); ++k)
    {
        AdaaRectifier changed{};
        changes[k](changed);
        EXPECT_FALSE(sameState(base, changed)) << k;
        EXPECT_FALSE(sameState(changed, base)) << k;
        EXPECT_TRUE(sameState(changed, changed)) << k;
    }
}
