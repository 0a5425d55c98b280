// A host's whole session: open, format and rate, initialise, render at three rates and four block sizes
// while another thread changes parameters, bypass on and off, reset, save and close; then an instance
// restored from that state renders exactly as a fresh one set to the same values.
#include "AuSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using au::AllFinite;
using au::Unit;

class AuLifecycle : public ::testing::TestWithParam<double>
{
};

TEST_P(AuLifecycle, ASessionThenItsStateRendersAsTheSameValuesSetByHand)
{
    const double rate = GetParam();
    // Declared outside the block because it outlives the first instance. That instance is disposed
    // at the end of the block, so the dictionary is what links it to the restored one. The test
    // owns the reference until CFRelease.
    CFDictionaryRef state = nullptr;
    {
        Unit unit;
        ASSERT_EQ(unit.openStatus, noErr);
        unit.Connect(rate, 2);
        ASSERT_EQ(unit.SetRate(rate), noErr);
        ASSERT_EQ(unit.SetMaxFrames(4096), noErr);
        ASSERT_EQ(unit.Initialize(), noErr);

        std::atomic<bool> stop{false};
        // The thread captures `unit` and `stop` by reference, so it has to be joined before either
        // leaves scope.
        std::thread changer(
            [&]
            {
                for (int i = 0; !stop.load(); ++i)
                {
                    // Cycles through the nine indices. Index 0 gets whole values from 0 to 3, the
                    // others 0.0 to 99.9: i = 5 gives 185 % 1000 * 0.1 = 18.5 for parameter 5.
                    const auto k = static_cast<AudioUnitParameterID>(i % 9);
                    const float value = static_cast<float>((i * 37) % 1000) * 0.1f;
                    unit.SetParam(k, k == 0 ? static_cast<float>(i % 4) : value);
                    std::this_thread::yield();
                }
            });
        // EXPECT and not ASSERT: a fatal failure would return while the thread is still joinable,
        // and destroying a joinable std::thread terminates the whole program.
        for (UInt32 nFrames : {1u, 64u, 512u, 4096u, 64u, 1u})
            for (int block = 0; block < 3; ++block)
                EXPECT_EQ(unit.Render(nFrames), noErr) << nFrames;
        stop.store(true);
        changer.join();
        EXPECT_TRUE(AllFinite(unit.out));

        // Bypassed, bus 1 carries the input unchanged.
        ASSERT_EQ(unit.SetBypass(true), noErr);
        // Both are read before rendering, because Render appends to `out` and moves `position` on.
        const long start = unit.position;
        const std::size_t before = unit.out[0].size();
        ASSERT_EQ(unit.Render(256), noErr);
        for (int c = 0; c < 2; ++c)
            for (long i = 0; i < 256; ++i)
                ASSERT_EQ(unit.out[static_cast<std::size_t>(c)][before + static_cast<std::size_t>(i)],
                          au::InputSample(c, start + i))
                    << "channel " << c << " frame " << i;
        ASSERT_EQ(unit.SetBypass(false), noErr);
        ASSERT_EQ(unit.Render(256), noErr);
        ASSERT_EQ(AudioUnitReset(unit.unit, kAudioUnitScope_Global, 0), noErr);
        ASSERT_EQ(unit.Render(256), noErr);
        EXPECT_TRUE(AllFinite(unit.out));

        // Taken after the changer has ended, so no parameter can move while the state is written.
        state = unit.CopyState();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(AudioUnitUninitialize(unit.unit), noErr);
    }

    Unit restored;
    Unit byHand;
    for (Unit* unit : {&restored, &byHand})
    {
        ASSERT_EQ(unit->openStatus, noErr);
        unit->Connect(rate, 2);
        ASSERT_EQ(unit->SetRate(rate), noErr);
        ASSERT_EQ(unit->Initialize(), noErr);
    }
    ASSERT_EQ(restored.Restore(state), noErr);
    // Copies the numbers out of the dictionary, which is why it can be released on the next line.
    const std::vector<double> values = au::StateValues(state);
    CFRelease(state);
    ASSERT_EQ(values.size(), 9u);
    for (int k = 0; k < 9; ++k)
        ASSERT_EQ(byHand.SetParam(static_cast<AudioUnitParameterID>(k),
                                  static_cast<float>(values[static_cast<std::size_t>(k)])),
                  noErr);
    // Both instances are new and get the same block sizes, so they read the same input frames, and
    // a difference can only come from how their values arrived.
    for (int block = 0; block < 4; ++block)
    {
        ASSERT_EQ(restored.Render(512), noErr);
        ASSERT_EQ(byHand.Render(512), noErr);
    }
    EXPECT_TRUE(au::SameSamples(restored.out, byHand.out, 4));
}

INSTANTIATE_TEST_SUITE_P(Rates, AuLifecycle, ::testing::Values(44100.0, 48000.0, 96000.0),
                         [](const auto& test) { return std::to_string(static_cast<int>(test.param)); });
} // namespace
