/*
 * Exercises a value that is written at any time but taken over only on a fixed grid of frames.
 * Each tickPolledValue() call stands for one frame: the first call polls, later polls follow
 * pollInterval frames apart, and a poll moves a flagged input into the working value and clears
 * the flag. Between polls the input is a single slot, so a later write replaces an earlier one.
 */
#include "PolledValue.h"

#include <gtest/gtest.h>

#include <vector>

// The intervals equal rate * 256 / 44100 rounded down, with a minimum of 1: 48000 Hz gives 278.6,
// hence 278.
TEST(CommonPollInterval, FollowsTheSampleRate)
{
    const struct
    {
        double rate;
        int32_t interval;
    } table[] = {{8000, 46},
                 {22050, 128},
                 {32000, 185},
                 {44100, 256},
                 {48000, 278},
                 {88200, 512},
                 {96000, 557},
                 {176400, 1024},
                 {192000, 1114},
                 // below 172.265625 Hz the interval computes to 0 and is raised to 1
                 {172.265625, 1},
                 {172.0, 1},
                 {1.0, 1},
                 {0.0, 1},
                 {-44100.0, 1}};
    for (const auto& row : table)
    {
        EXPECT_EQ(commonPollInterval(row.rate), row.interval) << row.rate;
    }
}

// Floor and truncation differ only below zero: -0.5 must become -1, not 0.
TEST(PolledValue, SelectionsTakeTheFloor)
{
    const struct
    {
        float written;
        int32_t taken;
    } table[] = {{0.0f, 0}, {2.0f, 2}, {2.7f, 2}, {-0.5f, -1}, {4.0f, 4}, {3.999f, 3}, {-3.0f, -3}};
    for (const auto& row : table)
    {
        PolledValue<int32_t> node{};
        node.input = {row.written, true};
        EXPECT_EQ(tickPolledValue(node, 44100.0), row.taken) << row.written;
        EXPECT_FALSE(node.input.changed);
    }
}

TEST(PolledValue, TakesOnTheGridOnlyTheLastWrite)
{
    PolledValue<float> node{};
    node.input = {100.0f, true};
    std::vector<float> seen;
    for (int frame = 0; frame < 600; ++frame)
    {
        if (frame == 10)
        {
            node.input = {20.0f, true};
        }
        if (frame == 20)
        {
            node.input = {30.5f, true}; // replaces 20 before the next poll
        }
        // The write comes before the tick of the same frame, so the poll at 256 already sees 40
        // and the 30.5 from frame 20 is never output.
        if (frame == 256)
        {
            node.input = {40.0f, true}; // written just before the poll frame 256
        }
        seen.push_back(tickPolledValue(node, 44100.0));
    }
    EXPECT_EQ(seen[0], 100.0f);
    EXPECT_EQ(seen[255], 100.0f);
    EXPECT_EQ(seen[256], 40.0f);
    EXPECT_EQ(seen[511], 40.0f);
    EXPECT_EQ(node.pollInterval, 256);

    PolledValue<float> other{};
    other.input = {1.0f, true};
    for (int frame = 0; frame < 300; ++frame)
    {
        if (frame == 20)
        {
            other.input = {30.5f, true};
        }
        const float v = tickPolledValue(other, 44100.0);
        EXPECT_EQ(v, frame < 256 ? 1.0f : 30.5f) << frame;
    }
}

// Without the flag the first poll ignores the 100, unlike a slewed value, which starts from its
// unflagged input.
TEST(PolledValue, AnUnflaggedInputLeavesTheWorkingValueAtZero)
{
    PolledValue<float> node{};
    node.input = {100.0f, false};
    EXPECT_EQ(tickPolledValue(node, 44100.0), 0.0f);
}

TEST(PolledValue, PollsEveryFrameBelowTheLowestRate)
{
    PolledValue<int32_t> node{};
    node.input = {1.0f, true};
    // This tick takes the 1. At an interval of 1 the next tick polls again, so the 3 is taken at
    // once and not 256 frames later as at 44100 Hz.
    tickPolledValue(node, 1.0);
    node.input = {3.0f, true};
    EXPECT_EQ(tickPolledValue(node, 1.0), 3);
}
