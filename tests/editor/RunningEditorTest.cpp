// The running editor, the view's timer ticking between events: the wheel on every knob (a notch moves
// Mode and Flip by one step and the other parameters by a hundredth of their normalised range, notches add
// up, the Mode knob re-applies the group visibility after each one), double-clicks back to the default,
// and captions that follow every value a host stores.
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using namespace editor_test;

constexpr double kNotch = 0.01; // of the normalised range, for a parameter without steps

struct WheelCase
{
    const char* name;
    ParamIndex paramIdx;
    float mode;                 // the mode that shows the knob
    std::vector<float> notches; // one wheel event each
    std::vector<double> values; // Mode and Flip: the value after each event; empty for the others
};

void PrintTo(const WheelCase& c, std::ostream* os)
{
    *os << c.name;
}

// The editor opened in a mode, as a host opens it.
class RunningEditorTest : public ::testing::Test
{
protected:
    void Open(float mode)
    {
        ASSERT_NE(instance.plug, nullptr);
        ASSERT_EQ(AudioUnitSetParameter(instance.unit, kModeIn, kAudioUnitScope_Global, 0, mode, 0), noErr);
        view = OpenEditor(instance.unit, window);
        ASSERT_NE(view, nullptr);
        g = instance.plug->GetUI();
    }

    // Ticks of the view's timer, as a running editor has them between events.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            view->displayIfNeeded();
    }

    std::string Caption(int paramIdx)
    {
        return static_cast<ITextControl*>(g->GetControl(2 + 3 * paramIdx))->GetStr();
    }

    std::string Expected(int paramIdx)
    {
        const iplug::IParam* param = instance.plug->GetParam(paramIdx);
        WDL_String text;
        param->GetDisplay(param->Value(), false, text);
        return std::string(text.Get()) + " " + param->GetLabel();
    }

    Instance instance;
    HostWindow window;
    NSView* view = nullptr;
    IGraphics* g = nullptr;
};

class WheelTest : public RunningEditorTest, public ::testing::WithParamInterface<WheelCase>
{
};

TEST_P(WheelTest, NotchesAddUpWithTicksBetween)
{
    const WheelCase& c = GetParam();
    Open(c.mode);
    const iplug::IParam* param = instance.plug->GetParam(c.paramIdx);
    IControl* knob = g->GetControlWithTag(c.paramIdx);
    ASSERT_FALSE(knob->IsHidden());
    const double x = kKnobColumns[c.paramIdx] + 80.0;
    double expected = param->GetNormalized();
    Ticks(2);
    for (std::size_t i = 0; i < c.notches.size(); ++i)
    {
        Wheel(view, x + static_cast<double>(i % 7) * 9 - 27, 100 + static_cast<double>(i % 5) * 11 - 22,
              c.notches[i]);
        const double shown = knob->GetValue();
        Ticks(static_cast<int>(i % 3)); // none, one or two ticks before the next notch
        EXPECT_EQ(knob->GetValue(), shown) << "the tick set the knob back after notch " << i;
        if (c.values.empty())
        {
            expected = std::clamp(expected + kNotch * c.notches[i], 0.0, 1.0);
            EXPECT_NEAR(param->GetNormalized(), expected, 1e-9) << "after notch " << i;
        }
        else
        {
            EXPECT_EQ(param->Value(), c.values[i]) << "after notch " << i;
            EXPECT_DOUBLE_EQ(knob->GetValue(), param->GetNormalized());
        }
        Ticks(1);
        EXPECT_EQ(Caption(c.paramIdx), Expected(c.paramIdx)) << "after notch " << i;
        if (c.paramIdx == kModeIn)
        {
            // The visibility rule after every notch: the groups of the mode just set are the ones shown.
            const std::string mode = param->GetDisplayText(param->Value());
            for (int p = kFrequencyIn; p < kParamCount; ++p)
                EXPECT_TRUE(GroupHidden(g, p, ParamSpecTable[static_cast<std::size_t>(p)].group != mode))
                    << "mode " << mode << ", group " << p;
        }
    }
}

const std::vector<float> kTenUpThreeDown{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1};

INSTANTIATE_TEST_SUITE_P(
    Knobs, WheelTest,
    ::testing::Values(
        WheelCase{"Mode", kModeIn, 0, {1, 1, 1, 1, -1, -1, -1, -1, 1}, {1, 2, 3, 3, 2, 1, 0, 0, 1}},
        WheelCase{"ModeSeveralNotchesInOneEvent", kModeIn, 0, {2, 5, -1, 0.5f, 0.5f}, {2, 3, 2, 2, 3}},
        WheelCase{"Flip", kFlipIn, 0, {1, 1, -1, -1, 1}, {1, 1, 0, 0, 1}},
        WheelCase{"Freq", kFrequencyIn, 1, kTenUpThreeDown, {}},
        WheelCase{"Attack", kAttackIn, 2, kTenUpThreeDown, {}},
        WheelCase{"Sustain", kSustainIn, 2, kTenUpThreeDown, {}},
        WheelCase{"Sens", kSensitivityIn, 2, {-1, -1, -1, -1, -1, 1, 1, 1, 1, 1, 1}, {}},
        WheelCase{"Thresh", kThresholdIn, 3, kTenUpThreeDown, {}},
        WheelCase{"Release", kReleaseIn, 3, kTenUpThreeDown, {}},
        WheelCase{"Link", kStereoLinkLsIn, 3, {1, 1, 1, 2.5f, -1, -0.5f, -1, -1, -1, -1, -1, -1}, {}}),
    [](const ::testing::TestParamInfo<WheelCase>& p) { return std::string(p.param.name); });

// A value that reached the parameter from elsewhere moves the knob at the next tick, and the next notch
// steps on from there; the host's change of Mode keeps the groups until a notch on the Mode knob.
TEST_F(RunningEditorTest, HostChangesMoveTheKnobAndNotchesGoOnFromThere)
{
    Open(0);
    Ticks(1);
    ASSERT_EQ(AudioUnitSetParameter(instance.unit, kModeIn, kAudioUnitScope_Global, 0, 2, 0), noErr);
    ASSERT_EQ(AudioUnitSetParameter(instance.unit, kThresholdIn, kAudioUnitScope_Global, 0, -20, 0), noErr);
    Ticks(1);
    EXPECT_DOUBLE_EQ(g->GetControlWithTag(kModeIn)->GetValue(), 2.0 / 3.0);
    EXPECT_TRUE(GroupHidden(g, 3, true)) << "a host change applies no visibility";
    Wheel(view, 100, 100, 1);
    Ticks(1);
    EXPECT_EQ(instance.plug->GetParam(kModeIn)->Value(), 3.0);
    EXPECT_TRUE(GroupHidden(g, 6, false));
    EXPECT_TRUE(GroupHidden(g, 2, true));

    // Thresh from the host's -20: a notch up is 0.38 dB.
    Wheel(view, 500, 100, 1);
    Ticks(2);
    EXPECT_NEAR(instance.plug->GetParam(kThresholdIn)->Value(), -20 + 0.38, 1e-9);
    EXPECT_EQ(Caption(kThresholdIn), "-20 dB");
}

struct DefaultCase
{
    ParamIndex paramIdx;
    float mode;
    float away; // where the host puts the parameter first
    // Null: not checked. Freq's default comes back from its normalised position as 999.99999999999977
    // under the exponential shape, which reads "1000 Hz".
    const char* caption;
};

void PrintTo(const DefaultCase& c, std::ostream* os)
{
    *os << "parameter " << c.paramIdx;
}

class DoubleClickTest : public RunningEditorTest, public ::testing::WithParamInterface<DefaultCase>
{
};

TEST_P(DoubleClickTest, SetsTheDefault)
{
    const DefaultCase& c = GetParam();
    Open(c.mode);
    ASSERT_EQ(AudioUnitSetParameter(instance.unit, static_cast<UInt32>(c.paramIdx), kAudioUnitScope_Global, 0,
                                    c.away, 0),
              noErr);
    Ticks(1);
    DoubleClick(view, kKnobColumns[c.paramIdx] + 80.0, 100);
    Ticks(1);
    const iplug::IParam* param = instance.plug->GetParam(c.paramIdx);
    // The default's normalised position does not always map back onto it exactly (an exponential shape).
    EXPECT_NEAR(param->Value(), param->GetDefault(), 1e-12 * std::abs(param->GetDefault()));
    EXPECT_DOUBLE_EQ(g->GetControlWithTag(c.paramIdx)->GetValue(), param->GetNormalized());
    if (c.caption)
    {
        EXPECT_EQ(Caption(c.paramIdx), c.caption);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Knobs, DoubleClickTest,
    ::testing::Values(DefaultCase{kModeIn, 3, 3, "C&S "}, DefaultCase{kFlipIn, 0, 1, "Off "},
                      DefaultCase{kFrequencyIn, 1, 20, nullptr}, DefaultCase{kAttackIn, 2, 26, "8 ms"},
                      DefaultCase{kSustainIn, 2, 200, "30 ms"}, DefaultCase{kSensitivityIn, 2, 0, "36 dB"},
                      DefaultCase{kThresholdIn, 3, -12, "-30 dB"}, DefaultCase{kReleaseIn, 3, 999, "30 ms"},
                      DefaultCase{kStereoLinkLsIn, 3, 100, "0 %"}),
    [](const ::testing::TestParamInfo<DefaultCase>& p)
    { return "Param" + std::to_string(p.param.paramIdx); });

// Two values of the same normalised position have different captions: the tick must redraw the text.
TEST_F(RunningEditorTest, CaptionFollowsAValueOfTheSameNormalisedPosition)
{
    Open(1);
    iplug::IParam* freq = instance.plug->GetParam(kFrequencyIn);
    const double below = std::nextafter(std::nextafter(1000.0, 0.0), 0.0);
    ASSERT_EQ(freq->ToNormalized(below), freq->ToNormalized(1000.0));
    for (const auto& [value, caption] :
         {std::pair{below, "1000 Hz "}, {1000.0, "1 kHz "}, {below, "1000 Hz "}})
    {
        freq->Set(value); // as a host thread stores it
        Ticks(1);
        EXPECT_EQ(Caption(kFrequencyIn), caption) << value;
    }
}
} // namespace
