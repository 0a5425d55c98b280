/*
 * Checks the expander curve and the stereo-linked level separator built on an envelope follower
 * and a gain stage. The curve maps a linear envelope and a threshold in dB to a gain, either
 * through a cache of derived terms or lane by lane, and both routes must agree exactly.
 */
#include "LevelSeparator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

double curveOnce(double env, double thr, double p2 = 1.0, double p3 = 0.25)
{
    // A fresh cache for each call, so no result can depend on terms kept from an earlier one.
    ExpanderCurveCache cache{};
    return expanderCurve(cache, splat(env), splat(thr), splat(p2), splat(p3))[0];
}

} // namespace

// With a lower ratio of 0.25 the expected gain is the cube of envelope over threshold: 10 dB under
// costs 30 dB. The floor is strict: 9e-6 gives 1, while exactly 1e-5 is on the curve, at about
// 3.2e-11.
TEST(ExpanderCurve, GainAcrossTheRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double t30 = ::exp10(-30.0 * 0.05);
    const struct
    {
        const char* what;
        double env;
        double thr;
        double gain;
    } table[] = {
        {"near silence", 9e-6, -30.0, 1.0},
        {"zero", 0.0, -30.0, 1.0},
        {"at the threshold", t30, -30.0, 1.0},
        {"above the threshold", 0.5, -30.0, 1.0},
        {"exactly 1e-5", 1e-5, -30.0, std::pow((1.0 / t30) * 1e-5, 3.0)},
        {"NaN envelope", nan, -30.0, 1.0},
        {"10 dB under -30 dB", ::exp10(-40.0 * 0.05), -30.0,
         std::pow((1.0 / t30) * ::exp10(-40.0 * 0.05), 3.0)},
    };
    for (const auto& row : table)
    {
        EXPECT_EQ(curveOnce(row.env, row.thr), row.gain) << row.what;
        EXPECT_EQ(expanderCurveLane(row.env, row.thr, 1.0, 0.25), row.gain) << row.what;
    }
    EXPECT_NEAR(curveOnce(::exp10(-40.0 * 0.05), -30.0), 0.0316, 1e-4); // -30 dB
}

// The curve keeps terms derived from its control values; the values stay those of the literal curve
// as the controls move, for both lanes and for unusual ratios (where the cap of 1.9 binds).
TEST(ExpanderCurve, CachedTermsMatchTheLiteralCurve)
{
    ExpanderCurveCache cache{};
    const double controls[][3] = {
        {-30.0, 1.0, 0.25},  {-29.5, 1.0, 0.25}, {-50.0, 1.0, 0.25}, {-12.0, 0.5, 0.25},
        {-200.0, 1.0, 0.25}, {-30.0, 2.0, 4.0},  {-30.0, 1.0, 0.25},
    };
    // The last row repeats the first, so terms kept from the rows between would show. The right
    // lane's threshold is 0.5 dB higher, so the lanes cannot share one lane's terms.
    for (const auto& c : controls)
    {
        for (int i = 0; i < 200; ++i)
        {
            const double envL = std::pow(10.0, -6.0 + 6.0 * i / 200.0);
            const double envR = envL * 0.37;
            const Lanes g =
                expanderCurve(cache, Lanes{envL, envR}, Lanes{c[0], c[0] + 0.5}, splat(c[1]), splat(c[2]));
            ASSERT_EQ(g[0], expanderCurveLane(envL, c[0], c[1], c[2])) << c[0] << " " << i;
            ASSERT_EQ(g[1], expanderCurveLane(envR, c[0] + 0.5, c[1], c[2])) << c[0] << " " << i;
        }
    }
}

TEST(LevelSeparator, FullLinkJudgesBothLanesByTheirMean)
{
    LevelSeparator node{};
    node.stereoLink.input = {100.0f, true};
    node.levelEnvelope.times = {{4.0f, 30.0f}, true};
    node.gainStage.threshold.input = {-30.0f, false};
    node.gainStage.ratioAbove.input = {1.0f, false};
    node.gainStage.ratioBelow.input = {0.25f, false};
    Lanes loud{};
    for (int i = 0; i < 20000; ++i)
    {
        const double x = 0.01 * std::sin(i * 0.05);
        loud = tickLevelSeparator(node, 44100.0, Lanes{x, 0.0});
    }
    // Only the left lane has a signal, so equal envelopes mean that both followers were fed the
    // same linked level. The check comes after 20000 frames, about 0.45 s or fifteen release
    // times.
    EXPECT_EQ(node.levelEnvelope.prevOutput.left, node.levelEnvelope.prevOutput.right);
    EXPECT_EQ(loud[1], 0.0); // the silent lane's loud part is 0 * gain
}
