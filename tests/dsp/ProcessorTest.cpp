/*
 * Runs the whole processor and checks its two outputs: block handling, the poll grid, how Mode and
 * Flip route the parts, and exact first-frame values. Most tests render two processors from the
 * same deterministic signal and compare the frames bit for bit, so one differing setting or chunk
 * size is the only possible cause of a mismatch. Parameters are set after makeProcessor() and
 * before the first render, which polls on its first frame and so applies them from frame 0.
 */
#include "Division.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// Depends on the frame index alone, so separate processors and different chunk sizes see the same
// input. The lanes differ, which keeps the side part nonzero, and the right lane goes silent for
// 700 of every 1400 frames to move the envelopes.
StereoFrame testSignal(int64_t i)
{
    const double t = static_cast<double>(i);
    return StereoFrame{0.6 * std::sin(t * 0.031) + 0.2 * std::sin(t * 0.7),
                       (i / 700) % 2 == 0 ? 0.4 * std::cos(t * 0.013) : 0.0};
}

struct Outputs
{
    std::vector<StereoFrame> a;
    std::vector<StereoFrame> b;
};

// chunk must not exceed 1024: renderFrames() renders at most that many per call, while
// renderSignal() advances by the count it asked for.
Outputs render(main__Processor& p, int64_t count, int32_t chunk)
{
    Outputs out{std::vector<StereoFrame>(static_cast<size_t>(count)),
                std::vector<StereoFrame>(static_cast<size_t>(count))};
    renderSignal(p, count, chunk, testSignal,
                 [&](int64_t i, const StereoFrame& a, const StereoFrame& b)
                 {
                     out.a[static_cast<size_t>(i)] = a;
                     out.b[static_cast<size_t>(i)] = b;
                 });
    return out;
}

// The frame on which a mode written after `framesBefore` frames changes output 1 from part A of
// C&S (equal lanes of centre) to another division.
int modeSwitchFrame(double fs, int framesBefore)
{
    // Both processors stay bit-identical until the mode written to p is taken, so the first
    // differing frame of output 1 is the switch frame.
    auto p = makeProcessor(fs);
    auto reference = makeProcessor(fs);
    int frame = 0;
    // Returns the absolute index of the first differing frame, or -1 after advancing frame by n.
    // With a write after 300 frames at 44100 Hz, the second step of 128 starts at 428 and differs
    // at i = 84, giving 512.
    auto step = [&](int n)
    {
        for (int i = 0; i < n; ++i)
        {
            p->inputFrames[static_cast<size_t>(i)] = testSignal(frame + i);
            reference->inputFrames[static_cast<size_t>(i)] = testSignal(frame + i);
        }
        p->renderFrames(n);
        reference->renderFrames(n);
        for (int i = 0; i < n; ++i)
        {
            if (!sameBits(p->outputFramesA[static_cast<size_t>(i)],
                          reference->outputFramesA[static_cast<size_t>(i)]))
            {
                return frame + i;
            }
        }
        frame += n;
        return -1;
    };
    step(framesBefore);
    p->setModeIn(modeValue(Division::LowHigh));
    // 1280 frames span several poll intervals at the rates used (at most 278 frames), so -1 means
    // that the write had no effect at all.
    for (int k = 0; k < 10; ++k)
    {
        const int hit = step(128);
        if (hit >= 0)
        {
            return hit;
        }
    }
    return -1;
}

} // namespace

TEST(RenderFrames, CountsAreClampedAndNonPositiveCountsRenderNothing)
{
    auto p = makeProcessor(44100.0);
    // A sentinel: if it survives the calls with 0 and -5, and firstRun is still 0, those calls
    // touched neither the output nor the graph.
    p->outputFramesA[0] = {7.0, 7.0};
    EXPECT_EQ(p->renderFrames(0), 0);
    EXPECT_EQ(p->renderFrames(-5), -5);
    EXPECT_EQ(p->outputFramesA[0].left, 7.0);
    EXPECT_EQ(p->graphState.inputDcBlocker.firstRun, 0);
    EXPECT_EQ(p->renderFrames(1500), 1024);
    EXPECT_EQ(p->frameIndex, 0);
    // Frames beyond the count of the last call keep what they held.
    p->outputFramesB[900] = {3.0, 3.0};
    EXPECT_EQ(p->renderFrames(10), 10);
    EXPECT_EQ(p->outputFramesB[900].left, 3.0);
}

TEST(RenderFrames, FirstFrameAt44100)
{
    auto p = makeProcessor(44100.0);
    p->inputFrames[0] = {1.0, 0.0};
    p->renderFrames(1);
    // The DC blocker scales the first frame by 0.99985753, half of that goes to each lane of the
    // centre, and the output's own DC blocker scales it again: 0.5 * 0.99985753 * 0.99985753 =
    // 0.49985754. The side has the same size with the right lane negated.
    EXPECT_EQ(p->outputFramesA[0].left, 0.49985754443989516);
    EXPECT_EQ(p->outputFramesA[0].right, 0.49985754443989516);
    EXPECT_EQ(p->outputFramesB[0].left, 0.49985754443989516);
    EXPECT_EQ(p->outputFramesB[0].right, -0.49985754443989516);
    EXPECT_EQ(p->graphState.inputDcBlocker.accumulator.left * p->graphState.inputDcBlocker.gain,
              0.9998575342916561);
}

// Equal lanes subtract to exactly 0, and a DC blocker fed zeros stays at 0, so no tolerance is
// needed.
TEST(RenderFrames, EqualLanesGiveExactlyNoSide)
{
    auto p = makeProcessor(48000.0);
    renderSignal(
        *p, 5000, 512,
        [](int64_t i)
        {
            const double x = std::sin(i * 0.01);
            return StereoFrame{x, x};
        },
        [](int64_t, const StereoFrame&, const StereoFrame& b)
        {
            ASSERT_EQ(b.left, 0.0);
            ASSERT_EQ(b.right, 0.0);
        });
}

// Which part of each division reaches output 1: a signal made of one part only lands on output 1 when
// that part is the division's first (centre, low, attack, loud), on output 2 when it is the second, and
// the other way round with Flip on.
namespace
{
struct OrientationCase
{
    Division division;
    const char* firstPart;
    StereoFrame (*firstPartSignal)(int64_t);
    StereoFrame (*secondPartSignal)(int64_t);
};

// A rightSign of 1 makes a signal that is all centre, -1 one that is all side. The rate is fixed
// at 48 kHz to match outputRatio().
StereoFrame sineAt(int64_t i, double hz, double level, double rightSign = 1.0)
{
    const double v = level * std::sin(static_cast<double>(i) * 2.0 * 3.141592653589793 * hz / 48000.0);
    return StereoFrame{v, rightSign * v};
}

// A burst of 200 frames four times a second at 48 kHz. The sign alternates each frame and the
// level falls by a factor of e every 30 frames, so almost all energy sits in the onset.
StereoFrame clicks(int64_t i)
{
    const int64_t k = i % 12000;
    const double v = k < 200 ? 0.9 * std::exp(-static_cast<double>(k) / 30.0) * (k % 2 ? 1.0 : -1.0) : 0.0;
    return StereoFrame{v, v};
}

// The signals rely on the initial parameters: 60 and 8000 Hz lie well on either side of the 1000
// Hz crossover, and levels of 0.9 and 0.001 (about -1 and -60 dB) on either side of the -30 dB
// threshold.
const OrientationCase kOrientationCases[] = {
    {Division::CentreSide, "centre", [](int64_t i) { return sineAt(i, 200.0, 0.5); },
     [](int64_t i) { return sineAt(i, 200.0, 0.5, -1.0); }},
    {Division::LowHigh, "low", [](int64_t i) { return sineAt(i, 60.0, 0.5); },
     [](int64_t i) { return sineAt(i, 8000.0, 0.5); }},
    {Division::AttackSustain, "attack", clicks, [](int64_t i) { return sineAt(i, 300.0, 0.9); }},
    {Division::LoudSoft, "loud", [](int64_t i) { return sineAt(i, 300.0, 0.9); },
     [](int64_t i) { return sineAt(i, 300.0, 0.001); }},
};

// Energy of output 1 over output 2 in the second of two seconds at 48 kHz.
double outputRatio(Division division, float flip, StereoFrame (*signal)(int64_t))
{
    auto p = makeProcessor(48000.0);
    p->setModeIn(modeValue(division));
    p->setFlipIn(flip);
    double one = 0.0;
    double two = 0.0;
    renderSignal(*p, 96000, 512, signal,
                 [&](int64_t i, const StereoFrame& a, const StereoFrame& b)
                 {
                     // The first second is left out so that filters, envelopes and start-up glides
                     // can settle before energy is counted.
                     if (i < 48000)
                     {
                         return;
                     }
                     one += a.left * a.left + a.right * a.right;
                     two += b.left * b.left + b.right * b.right;
                 });
    // The tiny term avoids a division by zero when output 2 is exactly silent, as for the centre
    // signal. An energy near 12000 then gives about 1e304, still finite.
    return one / (two + 1e-300);
}

} // namespace

TEST(RenderFrames, EachDivisionPutsItsFirstPartOnOutputOneUnlessFlipped)
{
    for (const OrientationCase& c : kOrientationCases)
    {
        EXPECT_GT(outputRatio(c.division, 0.0f, c.firstPartSignal), 1e3) << c.firstPart;
        EXPECT_LT(outputRatio(c.division, 0.0f, c.secondPartSignal), 1e-3) << c.firstPart;
        EXPECT_LT(outputRatio(c.division, 1.0f, c.firstPartSignal), 1e-3) << c.firstPart << " flipped";
        EXPECT_GT(outputRatio(c.division, 1.0f, c.secondPartSignal), 1e3) << c.firstPart << " flipped";
    }
}

TEST(RenderFrames, ChunkingDoesNotChangeAFrame)
{
    // The poll intervals at these rates are 46, 256 and 278 frames, none a multiple of 5, so polls
    // fall in the middle of the small chunks. State must therefore advance per frame and not per
    // call.
    for (const double fs : {8000.0, 44100.0, 48000.0})
    {
        auto whole = makeProcessor(fs);
        auto pieces = makeProcessor(fs);
        whole->setModeIn(modeValue(Division::LoudSoft));
        pieces->setModeIn(modeValue(Division::LoudSoft));
        const Outputs a = render(*whole, 2500, 1024); // 1024 + 1024 + 452
        const Outputs b = render(*pieces, 2500, 5);   // 500 calls of 5 frames
        for (size_t i = 0; i < a.a.size(); ++i)
        {
            ASSERT_TRUE(sameBits(a.a[i], b.a[i]) && sameBits(a.b[i], b.b[i])) << fs << " frame " << i;
        }
    }
}

TEST(RenderFrames, AWrittenModeTakesEffectOnThePollGrid)
{
    const struct
    {
        double fs;
        int writtenAfter;
        int takesEffect;
    } table[] = {
        {44100.0, 300, 512}, {44100.0, 256, 256}, {48000.0, 1, 278}, {48000.0, 300, 556}, {8000.0, 50, 92}};
    // A write waits for the next multiple of the poll interval: at 8000 Hz the grid is 46 frames,
    // so a write after 50 takes effect at 92. A write after exactly 256 frames at 44100 Hz is in
    // time for frame 256, which is not yet rendered.
    for (const auto& row : table)
    {
        EXPECT_EQ(modeSwitchFrame(row.fs, row.writtenAfter), row.takesEffect)
            << row.fs << " " << row.writtenAfter;
    }
}

// The written value is floored and its low two bits pick the division: -0.5 becomes -1, whose low
// bits are 3, and 7.2 becomes 7, also 3.
TEST(RenderFrames, ModeValuesSelectByTheirLowBits)
{
    const struct
    {
        float written;
        Division division;
    } table[] = {{2.7f, Division::AttackSustain},
                 {-0.5f, Division::LoudSoft},
                 {4.0f, Division::CentreSide},
                 {1.0f, Division::LowHigh},
                 {7.2f, Division::LoudSoft}};
    for (const auto& row : table)
    {
        auto p = makeProcessor(44100.0);
        auto q = makeProcessor(44100.0);
        p->setModeIn(row.written);
        q->setModeIn(modeValue(row.division));
        const Outputs a = render(*p, 3000, 700);
        const Outputs b = render(*q, 3000, 700);
        for (size_t i = 0; i < a.a.size(); ++i)
        {
            ASSERT_TRUE(sameBits(a.a[i], b.a[i]) && sameBits(a.b[i], b.b[i]))
                << row.written << " frame " << i;
        }
        // The working value keeps the floored number unmasked, so 7.2 is stored as 7 and not as 3.
        EXPECT_EQ(p->graphState.modeA.workingValue, static_cast<int32_t>(std::floor(row.written)));
        EXPECT_EQ(p->graphState.modeB.workingValue, p->graphState.modeA.workingValue);
    }
}

TEST(RenderFrames, FlipExchangesTheOutputsInEveryDivision)
{
    for (const Division division : kDivisions)
    {
        // 1, -1 and 3 are all odd, and each must act as Flip on.
        for (const float flip : {1.0f, -1.0f, 3.0f})
        {
            auto plain = makeProcessor(44100.0);
            auto flipped = makeProcessor(44100.0);
            plain->setModeIn(modeValue(division));
            flipped->setModeIn(modeValue(division));
            flipped->setFlipIn(flip);
            const Outputs a = render(*plain, 2000, 256);
            const Outputs b = render(*flipped, 2000, 256);
            for (size_t i = 0; i < a.a.size(); ++i)
            {
                // Bit equality across the swap requires both output paths to treat their part in
                // the same way.
                ASSERT_TRUE(sameBits(a.a[i], b.b[i]) && sameBits(a.b[i], b.a[i]))
                    << static_cast<int>(division) << " " << flip << " " << i;
            }
        }
    }
}

// In C&S, A&S and L&S part A + part B equals h, so output 1 + output 2 equals h through one more DC
// blocker, up to rounding, also across changes of the flip.
TEST(RenderFrames, OutputsOfComplementaryDivisionsAddUpToTheInput)
{
    for (const Division division : {Division::CentreSide, Division::AttackSustain, Division::LoudSoft})
    {
        auto p = makeProcessor(44100.0);
        p->setModeIn(modeValue(division));
        // Two blockers in series model the processor's input and output stages. They live outside
        // the block loop because their state has to run on across blocks just as the processor's
        // does.
        DcBlocker in{};
        DcBlocker out{};
        int64_t frame = 0;
        double worst = 0.0;
        for (int block = 0; block < 12; ++block)
        {
            // Blocks start at multiples of 512, which are poll frames at 44100 Hz, so each flip
            // applies from the first frame of its block. The sum survives the swap because the
            // blockers are linear: it does not matter which output carries which part.
            p->setFlipIn(static_cast<float>(block % 2));
            for (int i = 0; i < 512; ++i)
            {
                p->inputFrames[static_cast<size_t>(i)] = testSignal(frame + i);
            }
            p->renderFrames(512);
            for (int i = 0; i < 512; ++i)
            {
                const Lanes h = tickDcBlocker(in, 44100.0, load(testSignal(frame + i)));
                const Lanes expected = tickDcBlocker(out, 44100.0, h);
                const StereoFrame& a = p->outputFramesA[static_cast<size_t>(i)];
                const StereoFrame& b = p->outputFramesB[static_cast<size_t>(i)];
                worst = std::max({worst, std::fabs(a.left + b.left - expected[0]),
                                  std::fabs(a.right + b.right - expected[1])});
            }
            frame += 512;
        }
        EXPECT_LT(worst, 1e-13) << static_cast<int>(division);
    }
}

TEST(RenderFrames, AnUninitialisedProcessorStillRendersDefinedFrames)
{
    auto p = std::make_unique<main__Processor>(); // sampleRate 1.0, no inputs set
    for (int i = 0; i < 1024; ++i)
    {
        p->inputFrames[static_cast<size_t>(i)] = testSignal(i);
    }
    EXPECT_EQ(p->renderFrames(1024), 1024);
    EXPECT_EQ(p->renderFrames(1024), 1024);
    // The default rate of 1.0 computes an interval of 0, which is raised to 1, so the countdown
    // still works without initialiseState().
    EXPECT_EQ(p->graphState.modeA.pollInterval, 1);
}
