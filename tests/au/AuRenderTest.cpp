// Block processing, reset and the parameter queue through the public API: every rendered sample is
// compared with a processor driven directly with the same values and the same blocks.
#include "AuSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using au::Reference;
using au::Unit;

// Each test gets its own instance. That matters here because an instance keeps the processor rate
// fixed by its first reset, so sharing one would make the tests depend on their order.
class AuRender : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can use `unit`
    // without checking it again.
    void SetUp() override { ASSERT_EQ(unit.openStatus, noErr); }

    Unit unit;
};

struct BusCase
{
    const char* name;
    int buses;
    bool inPlace;
    float mode;
    float flip;
    UInt32 nFrames;
};

// AuRender is a plain fixture without parameters, so the parameter interface is mixed in here
// instead of deriving from TestWithParam.
class AuRenderBuses : public AuRender, public ::testing::WithParamInterface<BusCase>
{
};

TEST_P(AuRenderBuses, MatchesTheProcessorDrivenDirectly)
{
    const BusCase& c = GetParam();
    ASSERT_EQ(unit.SetMaxFrames(4096), noErr);
    unit.Connect(48000.0, c.buses);
    // Read by the input callback during each pull, so it has to be set before the first Render.
    unit.inPlace = c.inPlace;
    ASSERT_EQ(unit.SetParam(kModeIn, c.mode), noErr);
    ASSERT_EQ(unit.SetParam(kFlipIn, c.flip), noErr);
    ASSERT_EQ(unit.SetParam(kStereoLinkLsIn, 35.5f), noErr);
    ASSERT_EQ(unit.Initialize(), noErr);

    Reference reference(48000.0);
    reference.SetAll(unit.Values());
    // Both sides get the same block lengths, since the comparison is meant to hold for equal
    // blocks. A block of 2500 frames is worked off as 1024 + 1024 + 452.
    for (int block = 0; block < 3; ++block)
    {
        ASSERT_EQ(unit.Render(c.nFrames), noErr);
        reference.Render(static_cast<int>(c.nFrames));
    }
    // The reference fills four channels in every case, while a single stereo bus fills only the
    // first two of the unit, so the comparison stops at 2 * buses.
    EXPECT_TRUE(au::SameSamples(unit.out, reference.out, 2 * c.buses));
}

INSTANTIATE_TEST_SUITE_P(, AuRenderBuses,
                         ::testing::Values(BusCase{"TwoBuses", 2, false, 1.0f, 0.0f, 512},
                                           BusCase{"OneStereoBus", 1, false, 2.0f, 0.0f, 512},
                                           BusCase{"OneStereoBusFlipped", 1, false, 3.0f, 1.0f, 300},
                                           BusCase{"InPlace", 1, true, 1.0f, 0.0f, 512},
                                           BusCase{"ChunksOf1024And452", 2, false, 2.0f, 1.0f, 2500}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(AuRender, AnEmptyBlockHandsTheChangesOnAndRendersNothing)
{
    unit.Connect(44100.0, 2);
    ASSERT_EQ(unit.Initialize(), noErr);
    ASSERT_EQ(unit.SetParam(kModeIn, 1.0f), noErr);
    // The reference has no counterpart to this call: the empty block must neither append samples
    // nor move the input on, or the 128 frames that follow would no longer match.
    ASSERT_EQ(unit.Render(0), noErr);
    ASSERT_EQ(unit.Render(128), noErr);

    Reference reference(44100.0);
    reference.SetAll(unit.Values());
    reference.Render(128);
    EXPECT_TRUE(au::SameSamples(unit.out, reference.out, 4));
}

TEST_F(AuRender, FreqReachesTheProcessorInSinglePrecision)
{
    unit.Connect(44100.0, 2);
    ASSERT_EQ(unit.SetParam(kModeIn, 1.0f), noErr);
    ASSERT_EQ(unit.SetParam(kFrequencyIn, 1000.4f), noErr);
    ASSERT_EQ(unit.Initialize(), noErr);
    ASSERT_EQ(unit.Render(512), noErr);
    ASSERT_EQ(unit.Render(512), noErr);

    Reference exact(44100.0);
    exact.SetAll(unit.Values());
    exact.Render(512);
    exact.Render(512);
    EXPECT_TRUE(au::SameSamples(unit.out, exact.out, 4));

    // The counter-check: the same values with the fraction of Freq removed must give different
    // samples. Without it the comparison above would also pass if 1000 and 1000.4 sounded alike.
    Reference whole(44100.0);
    whole.SetAll(unit.Values());
    // Has to follow SetAll, which would otherwise put 1000.4 back.
    whole.Set(static_cast<int>(kFrequencyIn), 1000.0f);
    whole.Render(512);
    whole.Render(512);
    EXPECT_FALSE(au::SameSamples(unit.out, whole.out, 4)) << "1000.4 must not arrive as 1000";
}

// The first reset event fixes the processor's rate for the instance's life.
TEST_F(AuRender, TheMaximumFramesSetFirstFixesTheRateAt48k)
{
    ASSERT_EQ(unit.SetMaxFrames(1024), noErr); // the first reset, with no rate set yet
    unit.Connect(44100.0, 2);
    ASSERT_EQ(unit.SetRate(44100.0), noErr);
    ASSERT_EQ(unit.SetParam(kModeIn, 1.0f), noErr);
    ASSERT_EQ(unit.Initialize(), noErr);
    ASSERT_EQ(unit.Render(1024), noErr);

    // Runs at 48000 although the host asked for 44100 afterwards; a processor restarted by the
    // later rate would not match it.
    Reference reference(48000.0);
    reference.SetAll(unit.Values());
    reference.Render(1024);
    EXPECT_TRUE(au::SameSamples(unit.out, reference.out, 4));
}

TEST_F(AuRender, ALaterRateChangeLeavesTheProcessorRunningOn)
{
    unit.Connect(44100.0, 2);
    ASSERT_EQ(unit.SetRate(44100.0), noErr);
    ASSERT_EQ(unit.SetParam(kModeIn, 2.0f), noErr);
    ASSERT_EQ(unit.Initialize(), noErr);
    // One reference covers both blocks and is neither restarted nor reset. The second block
    // therefore matches only if the unit carries its processor state across the rate change and
    // the AudioUnitReset.
    Reference reference(44100.0);
    reference.SetAll(unit.Values());

    ASSERT_EQ(unit.Render(512), noErr);
    reference.Render(512);
    ASSERT_EQ(unit.SetRate(96000.0), noErr);
    ASSERT_EQ(AudioUnitReset(unit.unit, kAudioUnitScope_Global, 0), noErr);
    ASSERT_EQ(unit.Render(512), noErr);
    reference.Render(512);
    EXPECT_TRUE(au::SameSamples(unit.out, reference.out, 4));
}

// Initialisation queues all nine indices, so the ring is full until the first block. A change made
// then finds no room; it must still reach the processor.
TEST_F(AuRender, ARestoreJustAfterInitialisationStillReachesTheFirstBlock)
{
    // Never initialised or rendered: it serves to produce the dictionary and, further down, the
    // values expected from it.
    Unit source;
    ASSERT_EQ(source.SetParam(kModeIn, 3.0f), noErr);
    ASSERT_EQ(source.SetParam(kStereoLinkLsIn, 80.0f), noErr);
    ASSERT_EQ(source.SetParam(kThresholdIn, -20.0f), noErr);
    CFDictionaryRef state = source.CopyState();
    ASSERT_NE(state, nullptr);

    unit.Connect(44100.0, 2);
    ASSERT_EQ(unit.Initialize(), noErr);
    // The order is the point of the test: after Initialize has filled the ring and before any
    // block has emptied it.
    ASSERT_EQ(unit.Restore(state), noErr);
    CFRelease(state);
    ASSERT_EQ(unit.Render(512), noErr);

    Reference reference(44100.0);
    reference.SetAll(source.Values());
    reference.Render(512);
    EXPECT_TRUE(au::SameSamples(unit.out, reference.out, 4));
}

// Nine changes of Freq fill the ring; the change of Mode that follows is dropped by the ring and must
// still arrive at the next block.
TEST_F(AuRender, AChangeTheFullRingDropsIsNotLost)
{
    unit.Connect(44100.0, 2);
    ASSERT_EQ(unit.Initialize(), noErr);
    Reference reference(44100.0);
    reference.SetAll(unit.Values());
    // This first block empties the ring that initialisation filled, so the nine changes below
    // start with all its places free.
    ASSERT_EQ(unit.Render(256), noErr);
    reference.Render(256);

    // Sets 500, 501 and so on up to 508. The reference gets only 508, so the earlier values must
    // leave no trace in the output.
    for (int i = 0; i < 9; ++i)
        ASSERT_EQ(unit.SetParam(kFrequencyIn, 500.0f + static_cast<float>(i)), noErr);
    ASSERT_EQ(unit.SetParam(kModeIn, 1.0f), noErr);
    ASSERT_EQ(unit.Render(256), noErr);
    reference.Set(static_cast<int>(kFrequencyIn), 508.0f);
    reference.Set(static_cast<int>(kModeIn), 1.0f);
    reference.Render(256);
    EXPECT_TRUE(au::SameSamples(unit.out, reference.out, 4));
}
} // namespace
