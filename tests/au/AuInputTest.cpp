// What a careless host can hand the unit: non-finite input samples, which it reads as silence, and
// sample rates, which it takes from 44100/256 Hz up with finite output in every mode.
#include "AuSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
using au::AllFinite;
using au::Reference;
using au::Unit;

// The input signal with `bad` in place of the samples of the chosen channels from frame `from` to `to`.
struct Injection
{
    const char* name;
    float bad;
    bool left, right;
    long from, to;
};

// Injected has no parameter for the test case, so the case reaches it through this global. One
// case holds for a whole test body.
Injection gInjection{};

// The range is half open: {100, 101} replaces frame 100 alone, and {2400, 2600} replaces frames
// 2400 to 2599. Frames count from the start of the session, not of the block.
float Injected(int channel, long frame)
{
    const Injection& j = gInjection;
    const bool chosen = channel == 0 ? j.left : j.right;
    return chosen && frame >= j.from && frame < j.to ? j.bad : au::InputSample(channel, frame);
}

// Built on Injected rather than on the range, so a finite `bad` passes through unchanged. With the
// largest float both sources deliver the same samples, and the unit fails if it silences that
// value.
float InjectedAsSilence(int channel, long frame)
{
    const float sample = Injected(channel, frame);
    return std::isfinite(sample) ? sample : 0.0f;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class NonFiniteInput : public ::testing::TestWithParam<Injection>
{
};

// Every mode renders exactly what it renders with silence in place of the non-finite samples.
TEST_P(NonFiniteInput, IsReadAsSilence)
{
    // Must come before the first render, because both sources read the global on every sample.
    gInjection = GetParam();
    for (const float mode : {0.0f, 1.0f, 2.0f, 3.0f})
    {
        SCOPED_TRACE(mode);
        Unit unit;
        ASSERT_EQ(unit.openStatus, noErr);
        unit.source = Injected;
        ASSERT_EQ(unit.SetMaxFrames(4096), noErr);
        unit.Connect(48000.0, 2);
        ASSERT_EQ(unit.SetParam(kModeIn, mode), noErr);
        ASSERT_EQ(unit.Initialize(), noErr);

        Reference reference(48000.0);
        reference.source = InjectedAsSilence;
        // Takes the values the unit reports back, so both sides run on what the unit really holds.
        reference.SetAll(unit.Values());
        for (int block = 0; block < 4; ++block)
        {
            // The first block ends at frame 2500, so the case from 2400 to 2600 has bad samples on
            // both sides of a block boundary, and frame 3000 lies in the second block.
            ASSERT_EQ(unit.Render(2500), noErr);
            reference.Render(2500);
        }
        // Needed beside the comparison below, which compares bits and would accept the same NaN on
        // both sides.
        EXPECT_TRUE(AllFinite(unit.out));
        EXPECT_TRUE(au::SameSamples(unit.out, reference.out, 4));
    }
}

INSTANTIATE_TEST_SUITE_P(
    , NonFiniteInput,
    ::testing::Values(Injection{"OneNaNLeft", kNaN, true, false, 100, 101},
                      Injection{"OneNegativeNaNRight", -kNaN, false, true, 3000, 3001},
                      Injection{"OneSignallingNaN", std::numeric_limits<float>::signaling_NaN(), true, true,
                                7, 8},
                      Injection{"PlusInfinityBoth", kInf, true, true, 1023, 1025},
                      Injection{"MinusInfinityAcrossBlocks", -kInf, true, false, 2400, 2600},
                      Injection{"NaNFromTheFirstFrame", kNaN, true, true, 0, 1},
                      Injection{"LargestFloatIsKept", std::numeric_limits<float>::max(), true, true, 50, 52}),
    [](const auto& test) { return std::string(test.param.name); });

class RateTable : public ::testing::TestWithParam<double>
{
};

TEST_P(RateTable, EveryModeRendersFiniteOutput)
{
    const double rate = GetParam();
    for (const float mode : {0.0f, 1.0f, 2.0f, 3.0f})
    {
        SCOPED_TRACE(mode);
        Unit unit;
        ASSERT_EQ(unit.openStatus, noErr);
        ASSERT_EQ(unit.SetMaxFrames(4096), noErr);
        unit.Connect(rate, 2);
        ASSERT_EQ(unit.SetRate(rate), noErr);
        ASSERT_EQ(unit.SetParam(kModeIn, mode), noErr);
        ASSERT_EQ(unit.Initialize(), noErr);
        // 32768 frames in all: about 190 seconds of signal at 44100/256 Hz, but only 85 ms at
        // 384000 Hz.
        for (int block = 0; block < 8; ++block)
            ASSERT_EQ(unit.Render(4096), noErr);
        EXPECT_TRUE(AllFinite(unit.out));
    }
}

// Test names may not contain a dot, so the rate is written in whole millihertz: 172.5 becomes
// "172500mHz", and 44100/256 = 172.265625 is cut to "172265mHz".
INSTANTIATE_TEST_SUITE_P(, RateTable,
                         ::testing::Values(44100.0 / 256.0, 172.5, 200.0, 300.0, 500.0, 1000.0, 2000.0,
                                           4000.0, 8000.0, 11025.0, 22050.0, 44100.0, 96000.0, 192000.0,
                                           384000.0),
                         [](const auto& test)
                         { return std::to_string(static_cast<long>(test.param * 1000.0)) + "mHz"; });

// The floor is 172.265625 Hz, so 172.0 is the closest case below it. Input format, output format
// and the global rate property must each refuse, since a host can use any of the three.
TEST(RateFloor, RatesBelowItAreRefusedAsAnUnsupportedFormat)
{
    Unit unit;
    ASSERT_EQ(unit.openStatus, noErr);
    for (const double rate : {1.0, 2.0, 5.0, 50.0, 172.0})
    {
        EXPECT_EQ(unit.SetFormat(kAudioUnitScope_Input, 0, rate), kAudioUnitErr_FormatNotSupported) << rate;
        EXPECT_EQ(unit.SetFormat(kAudioUnitScope_Output, 1, rate), kAudioUnitErr_FormatNotSupported) << rate;
        EXPECT_EQ(unit.SetRate(rate), kAudioUnitErr_FormatNotSupported) << rate;
    }
}
} // namespace
