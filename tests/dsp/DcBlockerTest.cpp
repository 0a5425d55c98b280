/*
 * Checks a first-order DC blocker whose pole and gain follow from the sample rate, through its
 * first frame, its step response and the separation of its two lanes.
 */
#include "DcBlocker.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(DcBlocker, CoefficientsAndFirstFrameAt44100)
{
    DcBlocker node{};
    const Lanes y = tickDcBlocker(node, 44100.0, Lanes{1.0, 0.0});
    // Here w is about 7.12e-5, so the gain is about 0.9998575, which a first input of 1 returns
    // unchanged.
    const double w = 3.141592653589793 / 44100.0;
    EXPECT_EQ(node.pole, 1.0 / (w + 1.0));
    EXPECT_EQ(node.gain, (1.0 - w) * node.pole);
    EXPECT_EQ(y[0], 0.9998575342916561);
    EXPECT_EQ(y[1], 0.0);
}

// A unit step from silence gives gain * pole^k on frame k, and halves after about 9730 frames.
TEST(DcBlocker, StepResponseDecaysAsThePolePower)
{
    DcBlocker node{};
    double first = 0.0;
    int halfAt = -1;
    for (int k = 0; k < 12000; ++k)
    {
        const double y = tickDcBlocker(node, 44100.0, Lanes{1.0, 1.0})[0];
        if (k == 0)
        {
            first = y;
        }
        // The tolerance covers the rounding that the recursion gathers over 12000 frames against a
        // single pow.
        EXPECT_NEAR(y, node.gain * std::pow(node.pole, k), 1e-12) << k;
        if (halfAt < 0 && y <= 0.5 * first)
        {
            halfAt = k;
        }
    }
    EXPECT_NEAR(halfAt, 9730, 2);
}

TEST(DcBlocker, LanesAreIndependent)
{
    DcBlocker a{};
    DcBlocker b{};
    for (int k = 0; k < 100; ++k)
    {
        const double x = std::sin(k * 0.3);
        const Lanes both = tickDcBlocker(a, 48000.0, Lanes{x, -2.0 * x + 0.1});
        const Lanes alone = tickDcBlocker(b, 48000.0, Lanes{x, 0.0});
        // Exact equality, so nothing of the right lane may leak into the left.
        EXPECT_EQ(both[0], alone[0]);
    }
}
