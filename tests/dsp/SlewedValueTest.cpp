/*
 * Checks values that glide linearly to a new target instead of jumping. A poll takes a flagged
 * input, converts it, and divides the distance into whole steps, one per frame; stepsLeft reaches
 * 0 when the target is reached. The flag on the very first frame decides the start: an unflagged
 * value is held at once, a flagged one glides from 0. The helpers run single frames and watch
 * countdown and stepsLeft to place writes and measure glides.
 */
#include "SlewedValue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

enum class Kind
{
    Sensitivity,
    Threshold
};

// The last argument acts as a speed in output units per second, so a glide takes distance * fs /
// speed steps, rounded down. Sensitivity moves as linear gain, not in decibels.
Lanes tick(SlewedValue& node, Kind kind, double fs)
{
    return kind == Kind::Sensitivity ? tickSlewedValue<SlewConversion::DecibelsToGain>(node, fs, 100.0)
                                     : tickSlewedValue<SlewConversion::None>(node, fs, 5000.0);
}

// Frames of the glide from `from` (held from the first frame) to `to`, written just before a poll.
int glideFrames(Kind kind, double fs, float from, float to)
{
    SlewedValue node{};
    node.input = {from, false};
    tick(node, kind, fs);
    // A countdown of 1 means that the next tick polls, so the write below is taken by the first
    // counted tick and no waiting time enters the result.
    while (node.countdown != 1)
    {
        tick(node, kind, fs);
    }
    node.input = {to, true};
    int frames = 0;
    // The polling tick already makes the first step, hence a count of at least 1. The cap ends the
    // loop if a glide never finishes.
    do
    {
        tick(node, kind, fs);
        ++frames;
    } while (node.stepsLeft != 0 && frames < 1000000);
    return frames;
}

} // namespace

TEST(SlewedValue, GlideLengths)
{
    struct Row
    {
        const char* what;
        Kind kind;
        double fs;
        float from;
        float to;
        int frames;
    };
    // From 0 to 36 dB the gain goes from 1 to 63.0957, and 62.0957 * 44100 / 100 gives 27384
    // steps. For the threshold, 38 * 44100 / 5000 gives 335.
    const Row table[] = {
        {"Sens 0 -> 36 dB", Kind::Sensitivity, 44100.0, 0.0f, 36.0f, 27384},
        {"Thresh -50 -> -12 dB", Kind::Threshold, 44100.0, -50.0f, -12.0f, 335},
    };
    for (const Row& row : table)
    {
        EXPECT_EQ(glideFrames(row.kind, row.fs, row.from, row.to), row.frames) << row.what;
    }
}

// A value flagged before the first frame glides from 0.
TEST(SlewedValue, StartUpGlideFromZero)
{
    struct Row
    {
        Kind kind;
        double fs;
        float value;
        int frames;
    };
    // The glide starts at a gain of 0, not at 0 dB, so it covers the full 63.0957 and takes 441
    // frames more than the one from 0 dB.
    const Row table[] = {
        {Kind::Sensitivity, 44100.0, 36.0f, 27825},
        {Kind::Threshold, 44100.0, -30.0f, 264},
        {Kind::Threshold, 48000.0, -30.0f, 288},
    };
    for (const Row& row : table)
    {
        SlewedValue node{};
        node.input = {row.value, true};
        int frames = 0;
        Lanes v{};
        do
        {
            v = tick(node, row.kind, row.fs);
            ++frames;
        } while (node.stepsLeft != 0 && frames < 100000);
        EXPECT_EQ(frames, row.frames) << row.value;
        const double target = row.kind == Kind::Sensitivity ? ::exp10(static_cast<double>(row.value) * 0.05)
                                                            : static_cast<double>(row.value);
        // Exact equality: the last step has to land on the target itself, without the rounding of
        // thousands of additions.
        EXPECT_EQ(v[0], target);
        EXPECT_EQ(v[1], target);
    }
    // 264 equal steps of -30/264 for the threshold.
    SlewedValue node{};
    node.input = {-30.0f, true};
    EXPECT_EQ(tick(node, Kind::Threshold, 44100.0)[0], -30.0 / 264.0);
}

TEST(SlewedValue, UnflaggedValueHoldsFromTheFirstFrame)
{
    SlewedValue sens{};
    sens.input = {36.0f, false};
    EXPECT_EQ(tick(sens, Kind::Sensitivity, 44100.0)[0], ::exp10(36.0 * 0.05));
    EXPECT_NEAR(sens.current.left, 63.0957, 1e-4);
    SlewedValue zero{};
    zero.input = {0.0f, false};
    EXPECT_EQ(tick(zero, Kind::Sensitivity, 44100.0)[0], 1.0);
}

TEST(SlewedValue, EqualOrTinyChangesCompleteOnThePollFrame)
{
    // A change of 0.05 works out at 0.44 steps, which rounds down to 0, so the value jumps to its
    // target on the poll frame just as an equal one does.
    for (const float target : {-30.0f, -30.05f})
    {
        SlewedValue node{};
        node.input = {-30.0f, false};
        tick(node, Kind::Threshold, 44100.0);
        while (node.countdown != 1)
        {
            tick(node, Kind::Threshold, 44100.0);
        }
        node.input = {target, true};
        const Lanes v = tick(node, Kind::Threshold, 44100.0);
        EXPECT_EQ(v[0], static_cast<double>(target));
        EXPECT_EQ(node.stepsLeft, 0);
    }
}

TEST(SlewedValue, AWriteBetweenPollsMovesTheOutputOnTheNextPollFrame)
{
    SlewedValue node{};
    node.input = {-30.0f, false};
    for (int frame = 0; frame < 600; ++frame)
    {
        if (frame == 100)
        {
            node.input = {-20.0f, true};
        }
        const double v = tick(node, Kind::Threshold, 44100.0)[0];
        if (frame < 256)
        {
            EXPECT_EQ(v, -30.0) << frame;
        }
        if (frame == 256)
        {
            // The change of 10 takes 88 steps, so this frame has moved by about 0.11 only.
            EXPECT_GT(v, -30.0);
        }
    }
}
