/*
 * Checks an envelope follower that smooths each lane with one coefficient while the input rises
 * and another while it falls. The attack and release times are handed over as a pair with a
 * changed flag, taken at a poll and turned into coefficients. Most expectations come from
 * literalStep, which carries its own integrator and previous output beside the node, so both must
 * see the same inputs in the same order.
 */
#include "EnvelopeFollower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

EnvelopeFollower followerWith(float attackMs, float releaseMs)
{
    EnvelopeFollower node{};
    node.times = {{attackMs, releaseMs}, true};
    return node;
}

// One literal frame of the follower's filter for a lane.
double literalStep(double& s, double& prev, double x, double attackCoef, double releaseCoef, double fs)
{
    // The comparison is strict: an equal input takes the attack, and so does a NaN, for which it
    // is false.
    const double w = x < prev ? releaseCoef : attackCoef;
    const double t = std::tan(w * (1.0 / (fs + fs)));
    const double g = t / (1.0 + t);
    const double v = (x - s) * g;
    const double y = s + v;
    // The integrator moves by 2 * v, twice as far as the output moves from the old state.
    s = v + y;
    prev = y;
    return y;
}

} // namespace

TEST(EnvelopeFollower, CoefficientsAreSinglePrecisionQuotients)
{
    EnvelopeFollower node = followerWith(4.0f, 30.0f);
    tickEnvelopeFollower(node, 48000.0, Lanes{0.0, 0.0});
    EXPECT_EQ(node.attackCoef.left, 250.0);
    // 1000 / 30 is divided in float and then widened, so it is not the double 33.333333333333336.
    EXPECT_EQ(node.releaseCoef.left, 33.33333206176758);
    EXPECT_EQ(node.releaseCoef.right, 33.33333206176758);
    EXPECT_EQ(node.interval, 278);
}

TEST(EnvelopeFollower, StepFromSilenceAt48000)
{
    EnvelopeFollower node = followerWith(4.0f, 30.0f);
    const double c = 0.8;
    const double y = tickEnvelopeFollower(node, 48000.0, Lanes{c, c})[0];
    const double t = std::tan(250.0 * (1.0 / 96000.0));
    const double g = t / (1.0 + t);
    EXPECT_NEAR(g, 0.0025974, 5e-8);
    EXPECT_EQ(y, c * g);
    // From a zero state both v and y are c * g, about 0.8 * 0.0025974 = 0.0020779, and the
    // integrator is their sum.
    EXPECT_EQ(node.integrator.left, 2.0 * (c * g));
}

TEST(EnvelopeFollower, ChoosesReleaseOnlyBelowThePreviousOutput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EnvelopeFollower node = followerWith(4.0f, 200.0f);
    double s = 0.0;
    double prev = 0.0;
    // The attack is slow enough that two frames at 0.5 bring the output only to about 0.0039. The
    // following 0.1 is therefore still above it and takes the attack; the first 0.0 is below it
    // and takes the release.
    const double inputs[] = {0.5, 0.5, 0.1, 0.3, 0.3, 0.0, nan, 0.2, 0.0};
    double attack = 250.0;
    double release = static_cast<double>(1000.0f / 200.0f);
    for (const double x : inputs)
    {
        const double y = tickEnvelopeFollower(node, 48000.0, Lanes{x, x})[0];
        const double expected = literalStep(s, prev, x, attack, release, 48000.0);
        if (std::isnan(expected))
        {
            EXPECT_TRUE(std::isnan(y));
            // A NaN state stays NaN; restart the comparison from a clean node.
            break;
        }
        EXPECT_EQ(y, expected) << x;
    }
}

// An input exactly equal to the previous output is not below it: the attack coefficient.
TEST(EnvelopeFollower, AnInputEqualToThePreviousOutputTakesTheAttack)
{
    EnvelopeFollower node = followerWith(4.0f, 200.0f);
    tickEnvelopeFollower(node, 48000.0, Lanes{0.5, 0.5});
    node.prevOutput = {0.25, 0.25};
    // The integrators lie 0.15 above and below the input. Were they equal to it, x - s would be
    // zero and either coefficient would give the same output.
    node.integrator = {0.4, 0.1};
    double sLeft = 0.4;
    double sRight = 0.1;
    double prevLeft = 0.25;
    double prevRight = 0.25;
    const double release = static_cast<double>(1000.0f / 200.0f);
    const Lanes y = tickEnvelopeFollower(node, 48000.0, Lanes{0.25, 0.25});
    EXPECT_EQ(y[0], literalStep(sLeft, prevLeft, 0.25, 250.0, release, 48000.0));
    EXPECT_EQ(y[1], literalStep(sRight, prevRight, 0.25, 250.0, release, 48000.0));
    double sTaken = 0.4;
    // A previous output just above 0.25 makes the literal step choose the release, which shows
    // that the equalities above can tell the two coefficients apart.
    double prevTaken = 0.2500001;
    EXPECT_NE(y[0], literalStep(sTaken, prevTaken, 0.25, 250.0, release, 48000.0)) << "release differs";
}

TEST(EnvelopeFollower, ANewReleaseTakesEffectAtTheNextPoll)
{
    EnvelopeFollower node = followerWith(4.0f, 30.0f);
    double s = 0.0;
    double prev = 0.0;
    double release = static_cast<double>(1000.0f / 30.0f);
    for (int frame = 0; frame < 700; ++frame)
    {
        if (frame == 100)
        {
            node.times.pendingValue.releaseMs = 150.0f;
            node.times.changed = true;
        }
        if (frame == 278)
        {
            // The release written before frame 100 must not be heard until the poll at frame 278;
            // until then the reference keeps 1000 / 30. The five-frame bursts leave 45 falling
            // frames in every 50 for the release to show.
            release = static_cast<double>(1000.0f / 150.0f);
        }
        const double x = frame % 50 < 5 ? 1.0 : 0.0;
        const double y = tickEnvelopeFollower(node, 48000.0, Lanes{x, x})[0];
        ASSERT_EQ(y, literalStep(s, prev, x, 250.0, release, 48000.0)) << frame;
    }
}

TEST(EnvelopeFollower, NoTakenPairKeepsTheOutputAtZero)
{
    EnvelopeFollower node{};
    node.times = {{4.0f, 30.0f}, false};
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(tickEnvelopeFollower(node, 44100.0, Lanes{1.0, 1.0})[0], 0.0);
    }
}
