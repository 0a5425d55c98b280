/*
 * Checks a single parameter object: how it starts, how values are stepped and clamped, how they
 * map to the 0 to 1 range, and how they turn into text and back. Setting a value steps it first,
 * if the parameter is stepped, and then clamps it. Display tries a custom function, then a text
 * attached to the value, then a formatted number. Tables drive the rounding cases, because halves
 * and signs are where the results are least obvious.
 */
#include "IPlugParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using iplug::IParam;

namespace
{
// A parameter shaped like Mode: 0..3, stepped, with four value texts.
void InitStepped(IParam& param)
{
    param.InitDouble("Mode", 0.0, 0.0, 3.0, 1.0, "", IParam::kFlagStepped, "GroupSelect");
    for (int j = 0; j < 4; ++j)
        param.SetDisplayText(j, (std::string("T") + std::to_string(j)).c_str());
}

TEST(IParamInit, ValueStartsAtDefaultSteppedAndClamped)
{
    IParam stepped;
    // Stepping applies to the default too: 1.6 rounds to 2.0, and GetDefault returns the rounded
    // value, not the one passed in.
    stepped.InitDouble("s", 1.6, 0.0, 3.0, 1.0, "", IParam::kFlagStepped);
    EXPECT_EQ(stepped.Value(), 2.0);
    EXPECT_EQ(stepped.GetDefault(), 2.0);

    IParam clamped;
    clamped.InitDouble("c", 50.0, -10.0, 10.0, 1.0);
    EXPECT_EQ(clamped.Value(), 10.0);

    IParam plain;
    plain.InitDouble("p", 1.25, 0.0, 3.0, 1.0);
    EXPECT_EQ(plain.Value(), 1.25);
    EXPECT_EQ(plain.Type(), IParam::kTypeDouble);
    EXPECT_EQ(plain.Unit(), IParam::kUnitCustom);
}

TEST(IParamInit, TextsAreCopiedAndCutTo31Characters)
{
    const std::string longText(40, 'x');
    std::string name = "Name";
    IParam param;
    param.InitDouble(name.c_str(), 0.0, 0.0, 1.0, 1.0, longText.c_str(), 0, longText.c_str());
    param.SetDisplayText(0.0, longText.c_str());
    // Changes the caller's buffer after the call; a parameter that had kept the pointer would now
    // read "Xame".
    name[0] = 'X';
    EXPECT_STREQ(param.GetName(), "Name");
    EXPECT_EQ(std::string(param.GetLabel()), std::string(31, 'x'));
    EXPECT_EQ(std::string(param.GetGroup()), std::string(31, 'x'));
    EXPECT_EQ(std::string(param.GetDisplayText(0.0)), std::string(31, 'x'));
}

struct PrecisionCase
{
    double step;
    int precision;
};

class IParamPrecision : public ::testing::TestWithParam<PrecisionCase>
{
};

TEST_P(IParamPrecision, DerivedFromStep)
{
    IParam param;
    param.InitDouble("p", 0.0, 0.0, 10.0, GetParam().step);
    EXPECT_EQ(param.GetDisplayPrecision(), GetParam().precision);
}

// The precision is the number of decimals the step needs: 0.25 needs two and 0.001 needs three.
// Steps of 1 or more need none, and 1e-9 stops at the limit of six.
INSTANTIATE_TEST_SUITE_P(Steps, IParamPrecision,
                         ::testing::Values(PrecisionCase{1.0, 0}, PrecisionCase{2.0, 0},
                                           PrecisionCase{0.5, 1}, PrecisionCase{0.1, 1},
                                           PrecisionCase{0.25, 2}, PrecisionCase{0.01, 2},
                                           PrecisionCase{0.001, 3}, PrecisionCase{1e-9, 6}));

struct SetCase
{
    bool stepped;
    double input;
    double held;
};

class IParamSet : public ::testing::TestWithParam<SetCase>
{
};

// Range -3..3, step 1: stepped values round half away from zero, every value is clamped.
TEST_P(IParamSet, StepsWhenSteppedThenClamps)
{
    const SetCase& c = GetParam();
    IParam param;
    param.InitDouble("p", 0.0, -3.0, 3.0, 1.0, "", c.stepped ? IParam::kFlagStepped : 0);
    param.Set(c.input);
    EXPECT_EQ(param.Value(), c.held);
}

INSTANTIATE_TEST_SUITE_P(Values, IParamSet,
                         ::testing::Values(SetCase{true, 1.4, 1.0}, SetCase{true, 1.5, 2.0},
                                           SetCase{true, 0.5, 1.0}, SetCase{true, -0.5, -1.0},
                                           SetCase{true, -1.5, -2.0}, SetCase{true, 2.5, 3.0},
                                           SetCase{true, 7.0, 3.0}, SetCase{false, 1.4, 1.4},
                                           SetCase{false, -2.75, -2.75}, SetCase{false, -3.5, -3.0},
                                           SetCase{false, 3.0001, 3.0}));

TEST(IParamShape, LinearMapsBothWays)
{
    IParam param;
    param.InitDouble("p", 0.0, -50.0, -12.0, 1.0);
    // The range is 38 wide: (-31 + 50) / 38 = 0.5, and back, -50 + 0.25 * 38 = -40.5.
    EXPECT_DOUBLE_EQ(param.ToNormalized(-31.0), 0.5);
    EXPECT_DOUBLE_EQ(param.FromNormalized(0.25), -40.5);
    // Values outside the range land on its ends instead of giving results below 0 or above 1.
    EXPECT_EQ(param.ToNormalized(-60.0), 0.0);
    EXPECT_EQ(param.ToNormalized(0.0), 1.0);
    EXPECT_EQ(param.DisplayType(), IParam::kDisplayLinear);
}

TEST(IParamShape, ExponentialFollowsTheLogFormulas)
{
    IParam param;
    param.InitDouble("Freq", 1000.0, 20.0, 20000.0, 1.0, "", 0, "", IParam::ShapeExp{});
    const double span = std::log(20000.0 / 20.0);
    EXPECT_DOUBLE_EQ(param.ToNormalized(1000.0), (std::log(1000.0) - std::log(20.0)) / span);
    // ln(50) / ln(1000) = 3.912 / 6.908, about 0.566. The fixed number checks the result
    // independently of the formula above.
    EXPECT_NEAR(param.ToNormalized(1000.0), 0.566, 0.0005);
    EXPECT_DOUBLE_EQ(param.FromNormalized(0.3), std::exp(0.3 * span + std::log(20.0)));
    // A tolerance is needed at the ends, since exp(log(x)) need not return x exactly.
    EXPECT_NEAR(param.FromNormalized(0.0), 20.0, 1e-9);
    EXPECT_NEAR(param.FromNormalized(1.0), 20000.0, 1e-9);
    EXPECT_EQ(param.DisplayType(), IParam::kDisplayLog);
}

TEST(IParamShape, ExponentialWithMinimumAtZeroUsesFloor)
{
    IParam param;
    param.InitDouble("p", 1.0, 0.0, 100.0, 1.0, "", 0, "", IParam::ShapeExp{});
    // The logarithm of 0 is not finite, so a tiny positive minimum takes its place. The midpoint
    // is then the geometric mean of 1e-8 and 100, which is 0.001.
    const double lo = 1e-8;
    EXPECT_DOUBLE_EQ(param.FromNormalized(0.5), std::exp(0.5 * std::log(100.0 / lo) + std::log(lo)));
    EXPECT_EQ(param.ToNormalized(0.0), 0.0);
}

TEST(IParamShape, SetNormalizedStepsAndClamps)
{
    IParam param;
    InitStepped(param);
    param.SetNormalized(0.45); // 1.35 -> 1
    EXPECT_EQ(param.Value(), 1.0);
    param.SetNormalized(0.5); // 1.5 -> 2
    EXPECT_EQ(param.Value(), 2.0);
    // Computed from the stepped value 2, so it gives 2/3 and not the 0.5 that was set.
    EXPECT_DOUBLE_EQ(param.GetNormalized(), 2.0 / 3.0);
}

struct DisplayCase
{
    double step;
    double value;
    const char* text;
};

class IParamDisplay : public ::testing::TestWithParam<DisplayCase>
{
};

TEST_P(IParamDisplay, NumberWithPrecision)
{
    const DisplayCase& c = GetParam();
    IParam param;
    // The range is wide enough that clamping cannot affect the cases; only the step, through the
    // precision, shapes the text.
    param.InitDouble("p", 0.0, -1e9, 1e9, c.step);
    WDL_String text;
    param.GetDisplay(c.value, false, text);
    EXPECT_STREQ(text.Get(), c.text);
}

// Without decimals, halves round away from zero, so 2.5 shows "3", and -0.4 loses its minus sign.
// With decimals the sign stays, as in "-0.00", and the exact tie -2.25 goes to the even digit,
// "-2.2".
INSTANTIATE_TEST_SUITE_P(Values, IParamDisplay,
                         ::testing::Values(DisplayCase{1.0, 35.5, "36"}, DisplayCase{1.0, -30.5, "-31"},
                                           DisplayCase{1.0, 2.5, "3"}, DisplayCase{1.0, 30.4, "30"},
                                           DisplayCase{1.0, -0.4, "0"}, DisplayCase{1.0, -0.5, "-1"},
                                           DisplayCase{0.01, 1.234, "1.23"},
                                           DisplayCase{0.01, -0.001, "-0.00"},
                                           DisplayCase{0.1, -2.25, "-2.2"}));

TEST(IParamDisplayOrder, FunctionThenValueTextThenNumber)
{
    IParam param;
    InitStepped(param);
    WDL_String text;
    param.GetDisplay(1.0, false, text);
    EXPECT_STREQ(text.Get(), "T1");
    // The last argument turns the value texts off, so the same value falls through to the number.
    param.GetDisplay(1.0, false, text, false);
    EXPECT_STREQ(text.Get(), "1");
    // Here the value is normalized: 1/3 of the range 0 to 3 is 1, which has the text "T1".
    param.GetDisplay(1.0 / 3.0, true, text);
    EXPECT_STREQ(text.Get(), "T1");

    // Only exactly the attached value has a text.
    IParam plain;
    plain.InitDouble("p", 0.0, 0.0, 3.0, 1.0);
    plain.SetDisplayText(1.0, "one");
    plain.GetDisplay(1.2, false, text);
    EXPECT_STREQ(text.Get(), "1");
    EXPECT_STREQ(plain.GetDisplayText(1.2), "");

    // The value 1.0 still has its text "T1", so "f1.0" shows that the function takes precedence.
    param.SetDisplayFunc([](double v, WDL_String& out) { out.SetFormatted(8, "f%.1f", v); });
    param.GetDisplay(1.0, false, text);
    EXPECT_STREQ(text.Get(), "f1.0");
}

TEST(IParamDisplayOrder, WithLabelAddsBlankAndLabel)
{
    IParam param;
    param.InitDouble("Thresh", -30.0, -50.0, -12.0, 1.0, "dB");
    WDL_String text;
    param.GetDisplayWithLabel(text);
    EXPECT_STREQ(text.Get(), "-30 dB");
}

TEST(IParamDisplayOrder, NumberIsCutTo32Characters)
{
    IParam param;
    param.InitDouble("p", 0.0, -1e300, 1e300, 1e-6);
    WDL_String text;
    // 1e40 has 41 digits before the decimal point, so the text must be cut.
    param.GetDisplay(1e40, false, text);
    EXPECT_EQ(text.GetLength(), 32);
}

TEST(IParamText, ValueTextsKeepTheirOrderAndMapBack)
{
    IParam param;
    InitStepped(param);
    ASSERT_EQ(param.NDisplayTexts(), 4);
    // Starts at a value no text has, so the checks below prove that the calls wrote to it.
    double value = -1.0;
    EXPECT_STREQ(param.GetDisplayTextAtIdx(2, &value), "T2");
    EXPECT_EQ(value, 2.0);
    EXPECT_EQ(param.GetDisplayTextAtIdx(4), nullptr);
    EXPECT_TRUE(param.MapDisplayText("T3", &value));
    EXPECT_EQ(value, 3.0);
    // Matching is case-sensitive.
    EXPECT_FALSE(param.MapDisplayText("t3", &value));
}

struct StringCase
{
    const char* text;
    double value;
};

class IParamStringToValue : public ::testing::TestWithParam<StringCase>
{
};

// Stepped 0..3 with texts T0..T3.
TEST_P(IParamStringToValue, ValueTextsFirstThenNumberSteppedAndClamped)
{
    IParam param;
    InitStepped(param);
    EXPECT_EQ(param.StringToValue(GetParam().text), GetParam().value);
}

// "1.5 units" is read as 1.5, ignoring the rest, and steps to 2. "9" and "-4" are clamped to 3 and
// 0, and text without a number counts as 0.
INSTANTIATE_TEST_SUITE_P(Texts, IParamStringToValue,
                         ::testing::Values(StringCase{"T3", 3.0}, StringCase{"T0", 0.0}, StringCase{"2", 2.0},
                                           StringCase{"1.5 units", 2.0}, StringCase{"9", 3.0},
                                           StringCase{"-4", 0.0}, StringCase{"junk", 0.0},
                                           StringCase{"", 0.0}));
} // namespace

namespace
{
TEST(IParamDisplayOrder, SetPrecisionOverridesTheStepDerivedOne)
{
    IParam param;
    param.InitDouble("p", 0.0, -10.0, 10.0, 1.0);
    WDL_String text;
    param.SetDisplayPrecision(2);
    param.GetDisplay(1.005, false, text);
    EXPECT_STREQ(text.Get(), "1.00"); // 1.005 is just below in binary
    // A negative precision is raised to 0, which brings back whole-number rounding: -2.5 shows
    // "-3".
    param.SetDisplayPrecision(-2);
    EXPECT_EQ(param.GetDisplayPrecision(), 0);
    param.GetDisplay(-2.5, false, text);
    EXPECT_STREQ(text.Get(), "-3");
}
} // namespace
