/*
 * Checks a two-band crossover by its coefficients and by its output. A frequency is handed over as
 * a value with a pending flag; tickCrossover takes it on a poll frame, sets the coefficients of
 * two filter stages from it and splits each stereo frame into a low and a high band. The tests
 * compare coefficients with worked values, measure band gains with a steady sine, and watch on
 * which frames a new frequency arrives.
 */
#include "Crossover.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

Crossover crossoverAt(float frequency)
{
    Crossover node{};
    node.frequency = {frequency, true};
    return node;
}

// RMS gains of each band and of their sum over the second half of two seconds of a steady sine.
struct Gains
{
    double low;
    double high;
    double sum;
};

Gains sineGains(double fs, float crossoverHz, double sineHz)
{
    Crossover node = crossoverAt(crossoverHz);
    double in = 0.0;
    double low = 0.0;
    double high = 0.0;
    double sum = 0.0;
    const int frames = static_cast<int>(fs * 2.0);
    for (int i = 0; i < frames; ++i)
    {
        const double x = std::sin(6.283185307179586 * sineHz * i / fs);
        const CrossoverBands b = tickCrossover(node, fs, Lanes{x, x});
        // The first half is left out so that the filters have settled: at 48000 Hz, 96000 frames
        // run and the energies start at frame 48000.
        if (i >= frames / 2)
        {
            in += x * x;
            low += b.low[0] * b.low[0];
            high += b.high[0] * b.high[0];
            // The bands are added before squaring, so the phase between them counts.
            sum += (b.low[0] + b.high[0]) * (b.low[0] + b.high[0]);
        }
    }
    return Gains{std::sqrt(low / in), std::sqrt(high / in), std::sqrt(sum / in)};
}

} // namespace

TEST(Crossover, CoefficientsAt48000And1000Hz)
{
    const CrossoverCoefficients c = crossoverCoefficients(1000.0f, 48000.0);
    EXPECT_NEAR(c.g, 0.0655435, 5e-8);
    EXPECT_NEAR(c.a, 0.911587, 5e-7);
    // The damping is the reciprocal of 0.707107 rounded to float, hence 1.41421311 and not
    // sqrt(2), 1.41421356.
    EXPECT_EQ(c.kg, 1.414213109739316 + c.g);
    EXPECT_EQ(kCrossoverDamping, 1.0 / static_cast<double>(0.707107f));
}

// 20000 Hz is cut to 0.49 * 32000 = 15680 and to 0.49 * 40000 = 19600, but passes at 44100 Hz,
// where the cap is 21609.
TEST(Crossover, FrequencyIsFlooredAt5HzAndCappedAt049Fs)
{
    const struct
    {
        float frequency;
        double fs;
        double usedHz;
    } table[] = {
        {20000.0f, 32000.0, 15680.0}, {20000.0f, 44100.0, 20000.0}, {20000.0f, 40000.0, 19600.0},
        {4.0f, 44100.0, 5.0},         {0.0f, 48000.0, 5.0},         {1000.0f, 48000.0, 1000.0},
    };
    for (const auto& row : table)
    {
        const CrossoverCoefficients c = crossoverCoefficients(row.frequency, row.fs);
        const double t = 1.0 / row.fs;
        const double w = row.usedHz == 5.0 ? 31.41592653589793 : row.usedHz * 6.283185307179586;
        // On paper the factors of t cancel, but each step rounds, so the exact comparison needs
        // this order of operations.
        EXPECT_EQ(c.g, (((2.0 / t) * std::tan((w * t) * 0.5)) * t) * 0.5) << row.frequency << " " << row.fs;
    }
}

TEST(Crossover, BandsAre6dBDownAtTheCrossoverAndSumToTheAllPass)
{
    const Gains g = sineGains(48000.0, 1000.0f, 1000.0);
    EXPECT_NEAR(20.0 * std::log10(g.low), -6.02, 0.01);
    EXPECT_NEAR(20.0 * std::log10(g.high), -6.02, 0.01);
    // The all-pass differs from unity gain by less than 4e-7 (sqrt(2) against k in the sum), the most,
    // about 3.2e-7, at the crossover.
    for (const double hz : {1000.0, 50.0, 300.0, 3000.0, 12000.0})
    {
        EXPECT_NEAR(sineGains(48000.0, 1000.0f, hz).sum, 1.0, 4e-7 + 1e-9) << hz;
    }
    EXPECT_NEAR(std::fabs(sineGains(48000.0, 1000.0f, 1000.0).sum - 1.0), 3.2e-7, 0.1e-7);
}

// 2001 Hz, set before frame 1, waits for frame 256, and 2300 Hz, set before frame 300, for frame
// 512. Frame 768 changes nothing because no new value is pending.
TEST(Crossover, PollsEvery256FramesAtEveryRate)
{
    for (const double fs : {22050.0, 48000.0, 96000.0})
    {
        Crossover node = crossoverAt(1000.0f);
        for (int frame = 0; frame < 800; ++frame)
        {
            if (frame == 1 || frame == 300)
            {
                node.frequency = {static_cast<float>(2000 + frame), true};
            }
            const double gBefore = node.stage1.g;
            tickCrossover(node, fs, Lanes{0.0, 0.0});
            const bool changed = node.stage1.g != gBefore;
            EXPECT_EQ(changed, frame == 0 || frame == 256 || frame == 512) << fs << " frame " << frame;
            EXPECT_EQ(node.stage2.g, node.stage1.g);
        }
    }
}

TEST(Crossover, NeverFlaggedGivesSilentBands)
{
    Crossover node{};
    node.frequency = {1000.0f, false};
    for (int i = 0; i < 300; ++i)
    {
        const CrossoverBands b = tickCrossover(node, 44100.0, Lanes{1.0, -1.0});
        EXPECT_EQ(b.low[0], 0.0);
        EXPECT_EQ(b.high[1], 0.0);
    }
}
