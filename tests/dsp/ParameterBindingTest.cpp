/*
 * Pins the path from a parameter binding to the pending values in the processor's graph, and the
 * state that initialiseState() leaves there. The per-parameter test calls one setter on a
 * processor that has already rendered, applies the expected writes by hand to a copy taken
 * beforehand, and compares the two byte by byte, so a stray write shows up wherever it lands in
 * the object. The other tests hold the binding list against ParamSpecTable, keep the attack times
 * apart from the release setters, and check that initialiseState() gives fixed values whatever was
 * set earlier.
 */
#include "Division.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{

// The value inputs a setter may write, as pointers into one processor.
struct Written
{
    // values[i] and flags[i] belong to the same input, so both vectors need the same length and
    // order: the test walks values and uses the same index for flags. The pointers are valid only
    // while the processor given to inputsOf() lives.
    std::vector<float*> values;
    std::vector<bool*> flags;
};

// The targets are written out here and not read from the bindings, so a setter wired to the wrong
// input cannot agree with them by construction. A new parameter needs its own case: without one it
// falls through to default and is checked against the level separator's stereo link.
Written inputsOf(main__Processor& p, int index)
{
    GraphState& g = p.graphState;
    TransientSeparator& t = g.transientSeparator;
    LevelSeparator& l = g.levelSeparator;
    switch (index)
    {
    // Mode and Flip each feed two nodes with separate flags; a setter that reached just one of
    // them would leave the other's flag false and fail.
    case kModeIn:
        return {{&g.modeA.input.pendingValue, &g.modeB.input.pendingValue},
                {&g.modeA.input.changed, &g.modeB.input.changed}};
    case kFlipIn:
        return {{&g.flipA.input.pendingValue, &g.flipB.input.pendingValue},
                {&g.flipA.input.changed, &g.flipB.input.changed}};
    case kFrequencyIn:
        return {{&g.crossover.frequency.pendingValue}, {&g.crossover.frequency.changed}};
    // Attack, Sustain and Release each write the releaseMs of an envelope. The one flag covers the
    // whole pair of times, attackMs included.
    case kAttackIn:
        return {{&t.attackEnvelope.times.pendingValue.releaseMs}, {&t.attackEnvelope.times.changed}};
    case kSustainIn:
        return {{&t.sustainEnvelope.times.pendingValue.releaseMs}, {&t.sustainEnvelope.times.changed}};
    case kSensitivityIn:
        return {{&t.sensitivity.input.pendingValue}, {&t.sensitivity.input.changed}};
    case kThresholdIn:
        return {{&l.gainStage.threshold.input.pendingValue}, {&l.gainStage.threshold.input.changed}};
    case kReleaseIn:
        return {{&l.levelEnvelope.times.pendingValue.releaseMs}, {&l.levelEnvelope.times.changed}};
    case kStereoLinkLsIn:
    default:
        return {{&l.stereoLink.input.pendingValue}, {&l.stereoLink.input.changed}};
    }
}

class ParameterBinding : public ::testing::TestWithParam<int>
{
};

} // namespace

TEST(ParameterBindingList, EntryKCarriesRowKOfTheTable)
{
    auto p = makeProcessor(44100.0);
    const ParamBindingList list = p->createParameterList();
    for (int k = 0; k < kParamCount; ++k)
    {
        const ParamSpec& a = list[static_cast<size_t>(k)].spec;
        const ParamSpec& b = ParamSpecTable[static_cast<size_t>(k)];
        EXPECT_STREQ(a.identifier, b.identifier);
        EXPECT_STREQ(a.name, b.name);
        EXPECT_EQ(a.rangeMin, b.rangeMin);
        EXPECT_EQ(a.rangeMax, b.rangeMax);
        EXPECT_EQ(a.defaultValue, b.defaultValue);
        EXPECT_TRUE(static_cast<bool>(list[static_cast<size_t>(k)].setter));
    }
}

// Setter k (called through binding k) stores the value unchanged in exactly its inputs and flags
// them; every other byte of the processor stays as it was.
TEST_P(ParameterBinding, WritesExactlyItsInputsUnchanged)
{
    const int k = GetParam();
    auto p = makeProcessor(44100.0);
    p->renderFrames(300); // clears the flags taken on the first frame
    const ParamBindingList list = p->createParameterList();
    // Copied after the render and before the setter call, so that call is the sole source of
    // differences between the two objects.
    auto before = std::make_unique<main__Processor>(*p);

    const float value = 12.4f; // fractional: no snapping to the step
    list[static_cast<size_t>(k)].setter(value);

    const Written mine = inputsOf(*p, k);
    const Written theirs = inputsOf(*before, k);
    for (size_t i = 0; i < mine.values.size(); ++i)
    {
        EXPECT_EQ(*mine.values[i], value);
        EXPECT_TRUE(*mine.flags[i]);
        *theirs.values[i] = value;
        *theirs.flags[i] = true;
    }
    // The copy now holds the expected writes too, so a remaining difference is a byte the setter
    // had no business changing, for example the attackMs next to a releaseMs.
    EXPECT_EQ(std::memcmp(p.get(), before.get(), sizeof(main__Processor)), 0);
}

// Range() excludes its end, so k runs from 0 to kParamCount - 1.
INSTANTIATE_TEST_SUITE_P(EveryParameter, ParameterBinding, ::testing::Range(0, kParamCount));

TEST(ParameterBindingList, ReleaseSettersLeaveTheAttackTimeAlone)
{
    auto p = makeProcessor(44100.0);
    p->setAttackIn(26.0f);
    p->setSustainIn(200.0f);
    p->setReleaseIn(999.0f);
    // 4.0 is the attack time left by initialiseState(). The 26.0 given to setAttackIn() belongs in
    // attackEnvelope's releaseMs, not here.
    EXPECT_EQ(p->graphState.transientSeparator.attackEnvelope.times.pendingValue.attackMs, 4.0f);
    EXPECT_EQ(p->graphState.transientSeparator.sustainEnvelope.times.pendingValue.attackMs, 4.0f);
    EXPECT_EQ(p->graphState.levelSeparator.levelEnvelope.times.pendingValue.attackMs, 4.0f);
}

TEST(InitialiseState, GivesEveryValueInputItsInitialValueAndFlag)
{
    main__Processor p{};
    p.initialiseState();
    const GraphState& g = p.graphState;
    const TransientSeparator& t = g.transientSeparator;
    const LevelSeparator& l = g.levelSeparator;
    struct Row
    {
        const char* name;
        const ValueInput<float>& input;
        float value;
        bool changed;
    };
    // The changed column matters as much as the value: a slewed value that starts unflagged holds
    // its value from the first frame, while a flagged one glides up from 0.
    const Row rows[] = {
        {"modeA", g.modeA.input, modeValue(Division::CentreSide), true},
        {"modeB", g.modeB.input, modeValue(Division::CentreSide), true},
        {"flipA", g.flipA.input, 0.0f, true},
        {"flipB", g.flipB.input, 0.0f, true},
        {"width", g.width.input, 100.0f, true},
        {"frequency", g.crossover.frequency, 1000.0f, true},
        {"transient link", t.stereoLink.input, 0.0f, true},
        {"sensitivity", t.sensitivity.input, 36.0f, false},
        {"level link", l.stereoLink.input, 0.0f, true},
        {"threshold", l.gainStage.threshold.input, -30.0f, false},
        {"ratioAbove", l.gainStage.ratioAbove.input, 1.0f, false},
        {"ratioBelow", l.gainStage.ratioBelow.input, 0.25f, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.input.pendingValue, row.value);
        EXPECT_EQ(row.input.changed, row.changed);
    }
    struct Times
    {
        const char* name;
        const ValueInput<EnvelopeTimes>& input;
        float attack;
        float release;
    };
    const Times times[] = {
        {"sustainEnvelope", t.sustainEnvelope.times, 4.0f, 30.0f},
        {"attackEnvelope", t.attackEnvelope.times, 4.0f, 4.0f},
        {"levelEnvelope", l.levelEnvelope.times, 4.0f, 30.0f},
    };
    for (const Times& row : times)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.input.pendingValue.attackMs, row.attack);
        EXPECT_EQ(row.input.pendingValue.releaseMs, row.release);
        EXPECT_TRUE(row.input.changed);
    }
}

TEST(InitialiseState, OverwritesAValueSetBeforeIt)
{
    auto a = std::make_unique<main__Processor>();
    auto b = std::make_unique<main__Processor>();
    a->sampleRate = b->sampleRate = 48000.0;
    a->setThresholdIn(-12.0f);
    a->setModeIn(modeValue(Division::LoudSoft));
    // Discards the threshold and mode written above, so parameters have to be set after
    // initialiseState() to survive.
    a->initialiseState();
    b->initialiseState();
    EXPECT_EQ(std::memcmp(&a->graphState, &b->graphState, sizeof(GraphState)), 0);
}
