/*
 * Builds a fresh plug-in for each test and checks its parameters against ParamSpecTable and
 * against fixed expected results. The first two tests look at the parameters as constructed; the
 * parameterised ones feed in values, typed texts and positions. A value passes two stages: the
 * parameter rounds or clamps what it receives, then the display turns the result into text, so
 * held value and shown text are compared separately. Many expectations restate range ends of the
 * table, such as 20 and 20000 for Freq, and must follow when a range changes.
 */
#include "Quarnel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using iplug::IParam;

namespace
{
class QuarnelParams : public ::testing::Test
{
protected:
    QuarnelParams() : plug(std::make_unique<Quarnel>(iplug::InstanceInfo{WDL_String("Quarnel_View")})) {}

    // The name keeps it apart from GetParam(), which in the parameterised fixtures below is
    // GoogleTest's and returns the current case.
    IParam& Param(int idx) { return *plug->GetParam(idx); }

    // Shows a given value without storing it in the parameter; false says that it is a plain
    // value, not a normalised position. The text is copied out because the WDL_String ends with
    // the call.
    std::string Display(int idx, double value)
    {
        WDL_String text;
        Param(idx).GetDisplay(value, false, text);
        return text.Get();
    }

    std::unique_ptr<Quarnel> plug;
};

// What the set-up derives from each row of ParamSpecTable: the shape, and the label (none for "Hz").
struct DerivedRow
{
    ParamIndex paramIdx;
    bool exponential;
    const char* label;
};

constexpr DerivedRow kDerived[] = {
    {kModeIn, false, ""},        {kFlipIn, false, ""},     {kFrequencyIn, true, ""},
    {kAttackIn, true, "ms"},     {kSustainIn, true, "ms"}, {kSensitivityIn, false, "dB"},
    {kThresholdIn, false, "dB"}, {kReleaseIn, true, "ms"}, {kStereoLinkLsIn, false, "%"},
};
// Stops the build when a parameter is added without a row here.
static_assert(std::size(kDerived) == kParamCount);

TEST_F(QuarnelParams, EachParameterFromItsRowOfTheTable)
{
    ASSERT_EQ(plug->NParams(), kParamCount);
    for (const DerivedRow& row : kDerived)
    {
        const ParamSpec& spec = ParamSpecTable[static_cast<std::size_t>(row.paramIdx)];
        SCOPED_TRACE(spec.identifier);
        const IParam& p = Param(row.paramIdx);
        EXPECT_STREQ(p.GetName(), spec.name);
        EXPECT_EQ(p.DisplayType(), row.exponential ? IParam::kDisplayLog : IParam::kDisplayLinear);
        EXPECT_STREQ(p.GetLabel(), row.label);
        // An empty text list in the row means a continuous parameter, any other a stepped choice.
        EXPECT_EQ(p.GetStepped(), spec.valueTexts[0] != '\0');
        EXPECT_EQ(p.GetCanAutomate(), spec.automatable);
        EXPECT_STREQ(p.GetGroup(), spec.group);
        EXPECT_EQ(p.Unit(), IParam::kUnitCustom);
        EXPECT_EQ(p.GetStep(), spec.step);
        EXPECT_EQ(p.GetDisplayPrecision(), 0);
        EXPECT_EQ(p.GetMin(), spec.rangeMin);
        EXPECT_EQ(p.GetMax(), spec.rangeMax);
        EXPECT_EQ(p.GetDefault(), spec.defaultValue);
        EXPECT_EQ(p.Value(), spec.defaultValue);
        // The value texts, joined again by '|', give the row's texts; each belongs to its value.
        std::string joined;
        for (int j = 0; j < p.NDisplayTexts(); ++j)
        {
            // No index equals -1, so the comparison below also fails when the call leaves value
            // unset.
            double value = -1.0;
            if (j > 0)
                joined.push_back('|');
            joined.append(p.GetDisplayTextAtIdx(j, &value));
            EXPECT_EQ(value, j);
        }
        EXPECT_EQ(joined, spec.valueTexts);
    }
}

TEST_F(QuarnelParams, DefaultDisplayTexts)
{
    // One text for each parameter, in index order, because k picks the entry; a new parameter
    // needs its text at the same place.
    const std::vector<std::string> expected{"C&S", "Off", "1 kHz", "8", "30", "36", "-30", "30", "0"};
    for (int k = 0; k < kParamCount; ++k)
    {
        WDL_String text;
        Param(k).GetDisplay(text);
        EXPECT_EQ(text.Get(), expected[static_cast<std::size_t>(k)]) << k;
    }
}

struct HostValueCase
{
    ParamIndex idx;
    double set;
    double held;
    const char* shown;
};

// Only WithParamInterface is added, since QuarnelParams already brings ::testing::Test;
// TestWithParam would bring that base in a second time.
class QuarnelHostValues : public QuarnelParams, public ::testing::WithParamInterface<HostValueCase>
{
};

TEST_P(QuarnelHostValues, SteppedOrClampedThenShown)
{
    const HostValueCase& c = GetParam();
    Param(c.idx).Set(c.set);
    // The comparison is exact: 10.7 and 1000.4 must come back as the same double, which a detour
    // through float would not give.
    EXPECT_EQ(Param(c.idx).Value(), c.held);
    WDL_String text;
    Param(c.idx).GetDisplay(text);
    EXPECT_STREQ(text.Get(), c.shown);
}

// Stepped parameters go to the nearest step, halves upwards: Mode turns 1.4 into 1 and 1.5 into 2,
// while 3.7 would round to 4 but has to end at the maximum, 3. Continuous ones keep fractions and
// only their text is rounded, halves away from zero: 35.5 shows "36" and -30.5 shows "-31".
INSTANTIATE_TEST_SUITE_P(
    Values, QuarnelHostValues,
    ::testing::Values(
        HostValueCase{kModeIn, 1.4, 1.0, "L&H"}, HostValueCase{kModeIn, 1.5, 2.0, "A&S"},
        HostValueCase{kModeIn, 3.7, 3.0, "L&S"}, HostValueCase{kFlipIn, 0.4, 0.0, "Off"},
        HostValueCase{kFlipIn, 0.5, 1.0, "On"}, HostValueCase{kSensitivityIn, 35.5, 35.5, "36"},
        HostValueCase{kThresholdIn, -30.5, -30.5, "-31"}, HostValueCase{kFrequencyIn, 5.0, 20.0, "20 Hz"},
        HostValueCase{kFrequencyIn, 1000.4, 1000.4, "1 kHz"}, HostValueCase{kAttackIn, 10.7, 10.7, "15"},
        HostValueCase{kReleaseIn, 2000.0, 999.0, "999"}, HostValueCase{kStereoLinkLsIn, -3.0, 0.0, "0"}));

struct TextToValueCase
{
    ParamIndex idx;
    const char* text;
    double value;
    const char* shown;
};

class QuarnelTextToValue : public QuarnelParams, public ::testing::WithParamInterface<TextToValueCase>
{
};

TEST_P(QuarnelTextToValue, ValueTextsFirstThenLeadingNumber)
{
    const TextToValueCase& c = GetParam();
    const double value = Param(c.idx).StringToValue(c.text);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(Display(c.idx, value), c.shown);
}

// The unit in a typed text does not scale the number: "2 kHz" is read as 2 and clamped to 20. Nor
// is the display undone: Attack takes "10" as the value 10, which it then shows as "14". "2.6"
// matches no text of Mode, so it is read as a number and rounded to 3.
INSTANTIATE_TEST_SUITE_P(Texts, QuarnelTextToValue,
                         ::testing::Values(TextToValueCase{kFrequencyIn, "2 kHz", 20.0, "20 Hz"},
                                           TextToValueCase{kFrequencyIn, "1000", 1000.0, "1 kHz"},
                                           TextToValueCase{kAttackIn, "10", 10.0, "14"},
                                           TextToValueCase{kModeIn, "L&S", 3.0, "L&S"},
                                           TextToValueCase{kFlipIn, "On", 1.0, "On"},
                                           TextToValueCase{kModeIn, "2.6", 3.0, "L&S"}));

struct PositionCase
{
    ParamIndex idx;
    double value;
    double normalized;
};

class QuarnelPositions : public QuarnelParams, public ::testing::WithParamInterface<PositionCase>
{
};

TEST_P(QuarnelPositions, NormalisedPositionOfAValue)
{
    const PositionCase& c = GetParam();
    EXPECT_NEAR(Param(c.idx).ToNormalized(c.value), c.normalized, 5e-4);
    // The tolerance is relative because the positions are rounded: 0.5663 leads back to about
    // 999.84 Hz, within the 0.5 allowed at 1000. Without fabs it would be negative for Thresh at
    // -31 and the check could not pass; the 1e-9 keeps it above zero for a value of 0.
    EXPECT_NEAR(Param(c.idx).FromNormalized(c.normalized), c.value, 1e-9 + 5e-4 * std::fabs(c.value));
}

INSTANTIATE_TEST_SUITE_P(
    Values, QuarnelPositions,
    ::testing::Values(PositionCase{kFrequencyIn, 20.0, 0.0}, PositionCase{kFrequencyIn, 1000.0, 0.5663},
                      PositionCase{kFrequencyIn, 20000.0, 1.0}, PositionCase{kAttackIn, 4.0, 0.0},
                      PositionCase{kReleaseIn, 999.0, 1.0}, PositionCase{kThresholdIn, -31.0, 0.5},
                      PositionCase{kModeIn, 2.0, 2.0 / 3.0}));

TEST_F(QuarnelParams, FreqPositionFollowsTheLogFormula)
{
    // Pins the curve itself, ln(value/min) / ln(max/min), almost to the last bit, where the case
    // above accepts 5e-4.
    EXPECT_DOUBLE_EQ(Param(kFrequencyIn).ToNormalized(1000.0),
                     std::log(1000.0 / 20.0) / std::log(20000.0 / 20.0));
}
} // namespace
