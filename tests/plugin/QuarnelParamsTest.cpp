/*
 * Checks the parameters of a freshly built Quarnel: their fixed properties, the texts they show,
 * and the conversions between values, texts and normalised positions. The fixture builds a new
 * plug-in for each test, so a value set in one case can't reach the next. The parameterised suites
 * derive from that fixture and run one table row per test, addressing a parameter by its index.
 */
#include "Quarnel.h"

#include <gtest/gtest.h>

#include <cmath>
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

    IParam& Param(int idx) { return *plug->GetParam(idx); }

    // Formats a value without setting the parameter; the false says that the value is a plain one,
    // not a normalised position.
    std::string Display(int idx, double value)
    {
        WDL_String text;
        Param(idx).GetDisplay(value, false, text);
        return text.Get();
    }

    std::unique_ptr<Quarnel> plug;
};

struct ParamRow
{
    const char* name;
    bool exponential;
    const char* label;
    bool stepped;
    std::vector<std::string> valueTexts;
    const char* group;
    double min;
    double max;
    double defaultValue;
};

// Row order is parameter index order, which the other tables here rely on too. Freq has an empty
// label because its shown text already carries Hz or kHz.
const ParamRow kRows[] = {
    {"Mode", false, "", true, {"C&S", "L&H", "A&S", "L&S"}, "GroupSelect", 0, 3, 0},
    {"Flip", false, "", true, {"Off", "On"}, "", 0, 1, 0},
    {"Freq", true, "", false, {}, "L&H", 20, 20000, 1000},
    {"Attack", true, "ms", false, {}, "A&S", 4, 26, 4},
    {"Sustain", true, "ms", false, {}, "A&S", 30, 200, 30},
    {"Sens", false, "dB", false, {}, "A&S", 0, 36, 36},
    {"Thresh", false, "dB", false, {}, "L&S", -50, -12, -30},
    {"Release", true, "ms", false, {}, "L&S", 30, 999, 30},
    {"Link", false, "%", false, {}, "L&S", 0, 100, 0},
};

TEST_F(QuarnelParams, TableOfTheNineParameters)
{
    // Stops the test on a wrong count, since the loop below indexes both the parameters and kRows
    // up to 8.
    ASSERT_EQ(plug->NParams(), 9);
    for (int k = 0; k < 9; ++k)
    {
        SCOPED_TRACE(k);
        const ParamRow& row = kRows[k];
        const IParam& p = Param(k);
        EXPECT_STREQ(p.GetName(), row.name);
        EXPECT_EQ(p.DisplayType(), row.exponential ? IParam::kDisplayLog : IParam::kDisplayLinear);
        EXPECT_STREQ(p.GetLabel(), row.label);
        EXPECT_EQ(p.GetStepped(), row.stepped);
        EXPECT_TRUE(p.GetCanAutomate());
        EXPECT_STREQ(p.GetGroup(), row.group);
        EXPECT_EQ(p.Unit(), IParam::kUnitCustom);
        // The step is 1 for the continuous parameters as well, but it doesn't round them: Sens
        // holds 35.5 in the host value cases.
        EXPECT_EQ(p.GetStep(), 1.0);
        EXPECT_EQ(p.GetDisplayPrecision(), 0);
        EXPECT_EQ(p.GetMin(), row.min);
        EXPECT_EQ(p.GetMax(), row.max);
        EXPECT_EQ(p.GetDefault(), row.defaultValue);
        EXPECT_EQ(p.Value(), row.defaultValue);
        // This has to stop the test on a mismatch, because the loop below uses the parameter's own
        // count to index the row's texts.
        ASSERT_EQ(p.NDisplayTexts(), static_cast<int>(row.valueTexts.size()));
        for (int j = 0; j < p.NDisplayTexts(); ++j)
        {
            // Starts at -1 so that a call that leaves the value untouched also fails for the first
            // text, whose value is 0.
            double value = -1.0;
            EXPECT_EQ(p.GetDisplayTextAtIdx(j, &value), row.valueTexts[static_cast<std::size_t>(j)]);
            EXPECT_EQ(value, j);
        }
    }
}

// Attack shows 8 for its default of 4 because its display adds four; the other numeric defaults
// appear as they are, with Freq scaled to kHz.
TEST_F(QuarnelParams, DefaultDisplayTexts)
{
    const std::vector<std::string> expected{"C&S", "Off", "1 kHz", "8", "30", "36", "-30", "30", "0"};
    for (int k = 0; k < 9; ++k)
    {
        WDL_String text;
        Param(k).GetDisplay(text);
        EXPECT_EQ(text.Get(), expected[static_cast<std::size_t>(k)]) << k;
    }
}

// What a host sets, the value the parameter then holds, and the text shown for the held value.
struct HostValueCase
{
    int idx;
    double set;
    double held;
    const char* shown;
};

class QuarnelHostValues : public QuarnelParams, public ::testing::WithParamInterface<HostValueCase>
{
};

TEST_P(QuarnelHostValues, SteppedOrClampedThenShown)
{
    const HostValueCase& c = GetParam();
    Param(c.idx).Set(c.set);
    EXPECT_EQ(Param(c.idx).Value(), c.held);
    WDL_String text;
    Param(c.idx).GetDisplay(text);
    EXPECT_STREQ(text.Get(), c.shown);
}

// Stepped parameters round and then stay in range: 3.7 on Mode becomes 4 and is held as 3.
// Continuous ones are only clamped, and rounding happens in the text alone. Thresh shows -30.5 as
// -31, a half going away from zero, unlike the halves to even in the Freq and Attack texts.
INSTANTIATE_TEST_SUITE_P(
    Values, QuarnelHostValues,
    ::testing::Values(HostValueCase{0, 1.4, 1.0, "L&H"}, HostValueCase{0, 1.5, 2.0, "A&S"},
                      HostValueCase{0, 3.7, 3.0, "L&S"}, HostValueCase{1, 0.4, 0.0, "Off"},
                      HostValueCase{1, 0.5, 1.0, "On"}, HostValueCase{5, 35.5, 35.5, "36"},
                      HostValueCase{6, -30.5, -30.5, "-31"}, HostValueCase{2, 5.0, 20.0, "20 Hz"},
                      HostValueCase{2, 1000.4, 1000.4, "1 kHz"}, HostValueCase{3, 10.7, 10.7, "15"},
                      HostValueCase{7, 2000.0, 999.0, "999"}, HostValueCase{8, -3.0, 0.0, "0"}));

struct TextToValueCase
{
    int idx;
    const char* text;
    double value;
    const char* shown;
};

class QuarnelTextToValue : public QuarnelParams, public ::testing::WithParamInterface<TextToValueCase>
{
};

// StringToValue returns the value without setting the parameter, so the second check formats that
// result directly.
TEST_P(QuarnelTextToValue, ValueTextsFirstThenLeadingNumber)
{
    const TextToValueCase& c = GetParam();
    const double value = Param(c.idx).StringToValue(c.text);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(Display(c.idx, value), c.shown);
}

// Units in the text are ignored: "2 kHz" reads as 2 and is clamped to 20. Attack's offset isn't
// undone either, so "10" gives 10 and shows 14. "2.6" matches none of Mode's texts, is read as a
// number and steps to 3.
INSTANTIATE_TEST_SUITE_P(
    Texts, QuarnelTextToValue,
    ::testing::Values(TextToValueCase{2, "2 kHz", 20.0, "20 Hz"}, TextToValueCase{2, "1000", 1000.0, "1 kHz"},
                      TextToValueCase{3, "10", 10.0, "14"}, TextToValueCase{0, "L&S", 3.0, "L&S"},
                      TextToValueCase{1, "On", 1.0, "On"}, TextToValueCase{0, "2.6", 3.0, "L&S"}));

struct PositionCase
{
    int idx;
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
    // The tolerance is relative because the table's positions have four decimals: an error of
    // 0.00005 on Freq's range shifts the value by about 0.035 percent. The absolute value keeps
    // the tolerance positive for Thresh at -31.
    EXPECT_NEAR(Param(c.idx).FromNormalized(c.normalized), c.value, 1e-9 + 5e-4 * std::fabs(c.value));
}

// Freq is logarithmic, so 1000 lies at ln 50 / ln 1000 = 0.5663. Thresh is linear: (-31 + 50) / 38
// = 0.5.
INSTANTIATE_TEST_SUITE_P(Values, QuarnelPositions,
                         ::testing::Values(PositionCase{2, 20.0, 0.0}, PositionCase{2, 1000.0, 0.5663},
                                           PositionCase{2, 20000.0, 1.0}, PositionCase{3, 4.0, 0.0},
                                           PositionCase{7, 999.0, 1.0}, PositionCase{6, -31.0, 0.5},
                                           PositionCase{0, 2.0, 2.0 / 3.0}));

// Compares to within a few units in the last place, where the table above would accept a slightly
// different curve.
TEST_F(QuarnelParams, FreqPositionFollowsTheLogFormula)
{
    EXPECT_DOUBLE_EQ(Param(2).ToNormalized(1000.0), std::log(1000.0 / 20.0) / std::log(20000.0 / 20.0));
}
} // namespace
