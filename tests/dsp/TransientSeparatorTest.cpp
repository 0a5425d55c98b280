/*
 * Drives the transient separator one frame at a time and checks the sustain part it returns. The
 * gain comes from the difference between two envelopes that share an attack time but differ in
 * release, passed through a soft clip that keeps it below 1 in magnitude.
 */
#include "TransientSeparator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// The sensitivity stays unflagged so that it holds from the first frame; flagged, it would glide
// from 0 and change the gain meanwhile. The envelope times and the link need the flag to be taken.
TransientSeparator separatorWith(float sensitivityDb, float attackReleaseMs, float sustainReleaseMs)
{
    TransientSeparator node{};
    node.stereoLink.input = {0.0f, true};
    node.sustainEnvelope.times = {{4.0f, sustainReleaseMs}, true};
    node.attackEnvelope.times = {{4.0f, attackReleaseMs}, true};
    node.sensitivity.input = {sensitivityDb, false};
    return node;
}

} // namespace

TEST(TransientSeparator, SilenceGivesNoSustain)
{
    TransientSeparator node = separatorWith(36.0f, 4.0f, 30.0f);
    for (int i = 0; i < 1000; ++i)
    {
        const Lanes s = tickTransientSeparator(node, 44100.0, Lanes{0.0, 0.0});
        ASSERT_EQ(s[0], 0.0);
        ASSERT_EQ(s[1], 0.0);
    }
}

TEST(TransientSeparator, GainIsTheSoftClippedEnvelopeDifference)
{
    // With Sens 0 dB the gain is d / sqrt(d*d + 1), below 1 in magnitude.
    TransientSeparator node = separatorWith(0.0f, 10.0f, 200.0f);
    for (int i = 0; i < 20000; ++i)
    {
        const double x = (i % 4000 < 200 ? 0.9 : 0.05) * std::sin(i * 0.05);
        const Lanes h{x, x};
        const double sustain = tickTransientSeparator(node, 44100.0, h)[0];
        // prevOutput is read after the tick, so it holds this frame's envelopes. At 0 dB the
        // sensitivity factor is 1 and d goes in unscaled: d = 1 would give a gain of 0.707.
        const double d = node.sustainEnvelope.prevOutput.left - node.attackEnvelope.prevOutput.left;
        const double gain = d / std::sqrt(d * d + 1.0);
        ASSERT_EQ(sustain, x * gain) << i;
        ASSERT_LT(std::fabs(gain), 1.0);
    }
}

TEST(TransientSeparator, LanesAreIndependentWithTheLinkAtZero)
{
    TransientSeparator both = separatorWith(24.0f, 8.0f, 120.0f);
    TransientSeparator alone = separatorWith(24.0f, 8.0f, 120.0f);
    for (int i = 0; i < 5000; ++i)
    {
        const double x = std::sin(i * 0.02) * (i % 1000 < 100 ? 1.0 : 0.1);
        // Only the right lane differs between the two nodes, so an inequality on the left means
        // that the lanes leak into each other.
        const double s1 = tickTransientSeparator(both, 48000.0, Lanes{x, std::cos(i * 0.3)})[0];
        const double s2 = tickTransientSeparator(alone, 48000.0, Lanes{x, 0.0})[0];
        ASSERT_EQ(s1, s2) << i;
    }
}
