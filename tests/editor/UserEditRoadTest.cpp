// The user-edit road (knob value -> parameter -> host -> action function) and host changes, which move
// knobs and captions without any action function.
#include "ToolkitTestSupport.h"

#include <Cocoa/Cocoa.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace toolkit_test;

class UserEditRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dlg.GetParam(0)->Set(3);
        ASSERT_NE(dlg.OpenWindow(nullptr), nullptr);
        graphics = dlg.GetUI();
        // Records what the action function sees when it runs.
        for (int i : {0, 6})
            graphics->GetControlWithTag(i)->SetActionFunction(
                [this, i](IControl*)
                {
                    dlg.events.push_back({RoadEvent::Action, i, dlg.GetParam(i)->Value()});
                    captionAtAction = Caption(i)->GetStr();
                });
        dlg.events.clear();
    }

    // The caption of a parameter: the control after its label.
    ITextControl* Caption(int paramIdx)
    {
        return static_cast<ITextControl*>(graphics->GetControl(1 + 3 * paramIdx + 1));
    }

    FakePlugin dlg;
    IGraphics* graphics = nullptr;
    std::string captionAtAction;
};

TEST_F(UserEditRoadTest, DragStoresValueInformsHostThenCallsAction)
{
    // Thresh (-60..0, default -30): 160 units of knob height, gearing 4, so 64 units up is a tenth.
    graphics->OnMouseDown(500, 100, IMouseMod(true));
    graphics->OnMouseDrag(500, 36, 0, -64, IMouseMod(true));
    graphics->OnMouseUp(500, 36, IMouseMod(true));

    ASSERT_EQ(dlg.events.size(), 4u);
    EXPECT_EQ(dlg.events[0].kind, RoadEvent::Begin);
    EXPECT_EQ(dlg.events[1].kind, RoadEvent::Send);
    EXPECT_NEAR(dlg.events[1].value, -24.0, 1e-9);
    EXPECT_EQ(dlg.events[2].kind, RoadEvent::Action);
    EXPECT_NEAR(dlg.events[2].value, -24.0, 1e-9); // the value had reached the parameter
    EXPECT_EQ(captionAtAction, "-24.0 dB");        // and the caption
    EXPECT_EQ(dlg.events[3].kind, RoadEvent::End);
    for (const RoadEvent& e : dlg.events)
        EXPECT_EQ(e.paramIdx, 6);
}

TEST_F(UserEditRoadTest, EveryDragStepCallsTheActionEvenWithoutChange)
{
    graphics->OnMouseDown(100, 100, IMouseMod(true));
    for (int i = 0; i < 3; ++i)
        graphics->OnMouseDrag(100, 100, 0, 0, IMouseMod(true));
    graphics->OnMouseUp(100, 100, IMouseMod(true));
    EXPECT_EQ(dlg.CountOf(RoadEvent::Action), 3);
    EXPECT_EQ(dlg.GetParam(0)->Value(), 3.0);
}

TEST_F(UserEditRoadTest, SteppedKnobMovesInSteps)
{
    // Mode 0..3 over 640 units of travel: 150 units down from 3 is 2.30, snapped to 2.
    graphics->OnMouseDown(100, 100, IMouseMod(true));
    graphics->OnMouseDrag(100, 100, 0, 150, IMouseMod(true));
    EXPECT_EQ(dlg.GetParam(0)->Value(), 2.0);
    EXPECT_DOUBLE_EQ(graphics->GetControlWithTag(0)->GetValue(), 2.0 / 3.0);
    graphics->OnMouseUp(100, 100, IMouseMod(true));
}

TEST_F(UserEditRoadTest, DoubleClickSetsDefaultAndWheelSteps)
{
    graphics->OnMouseDblClick(100, 100, IMouseMod(true));
    EXPECT_EQ(dlg.GetParam(0)->Value(), 0.0);
    EXPECT_EQ(Caption(0)->GetStr(), std::string("C&S "));
    EXPECT_EQ(dlg.CountOf(RoadEvent::Action), 1);
    EXPECT_EQ(dlg.events.front().kind, RoadEvent::Begin);
    EXPECT_EQ(dlg.events.back().kind, RoadEvent::End);

    dlg.events.clear();
    graphics->OnMouseWheel(500, 100, IMouseMod(), 10.f); // Thresh: a tenth up
    EXPECT_NEAR(dlg.GetParam(6)->Value(), -24.0, 1e-9);
    EXPECT_EQ(dlg.CountOf(RoadEvent::Action), 1);
    EXPECT_EQ(dlg.CountOf(RoadEvent::Begin), 1);
    EXPECT_EQ(dlg.CountOf(RoadEvent::End), 1);
}

TEST_F(UserEditRoadTest, EachWheelEventIsOneGestureThatTheTickKeeps)
{
    auto* view = static_cast<NSView*>(graphics->GetWindow());
    ASSERT_NE(view, nullptr);
    const auto wheel = [&](float notches, double value)
    {
        dlg.events.clear();
        graphics->OnMouseWheel(100, 100, IMouseMod(), notches);
        view->displayIfNeeded(); // the view's timer
        EXPECT_EQ(dlg.GetParam(0)->Value(), value) << notches;
        EXPECT_DOUBLE_EQ(graphics->GetControlWithTag(0)->GetValue(), value / 3.0);
        ASSERT_EQ(dlg.events.size(), 4u) << notches;
        const RoadEvent::Kind kinds[] = {RoadEvent::Begin, RoadEvent::Send, RoadEvent::Action,
                                         RoadEvent::End};
        for (std::size_t k = 0; k < 4; ++k)
        {
            EXPECT_EQ(dlg.events[k].kind, kinds[k]);
            EXPECT_EQ(dlg.events[k].paramIdx, 0);
        }
        EXPECT_EQ(dlg.events[1].value, value);
        EXPECT_EQ(dlg.events[2].value, value); // the action sees the stored value
    };
    // Mode from L&S, one step a notch, down to C&S and no further.
    for (double value : {2.0, 1.0, 0.0, 0.0})
        wheel(-1.f, value);
    // Fractions of a notch (a trackpad's) add up to a step.
    wheel(0.4f, 0.0);
    wheel(0.4f, 0.0);
    wheel(0.4f, 1.0);
    wheel(3.f, 3.0);

    // A wheel event that turns nothing is no gesture.
    for (float notches : {0.f, std::nanf(""), std::numeric_limits<float>::infinity()})
    {
        dlg.events.clear();
        graphics->OnMouseWheel(100, 100, IMouseMod(), notches);
        graphics->OnMouseWheel(500, 100, IMouseMod(), notches);
        EXPECT_TRUE(dlg.events.empty()) << notches;
    }
    EXPECT_EQ(dlg.GetParam(0)->Value(), 3.0);
    EXPECT_EQ(dlg.GetParam(6)->Value(), -30.0);
}

TEST_F(UserEditRoadTest, HostChangeMovesKnobAndCaptionWithoutAction)
{
    dlg.GetParam(0)->Set(2);
    dlg.SendParameterValueFromDelegate(0, 2, false);
    EXPECT_DOUBLE_EQ(graphics->GetControlWithTag(0)->GetValue(), 2.0 / 3.0);
    EXPECT_EQ(Caption(0)->GetStr(), std::string("A&S "));
    EXPECT_TRUE(dlg.events.empty());
    // The groups shown stay those of the last application.
    EXPECT_FALSE(graphics->GetControlWithTag(6)->IsHidden());
    EXPECT_TRUE(graphics->GetControlWithTag(3)->IsHidden());

    dlg.GetParam(6)->Set(-12);
    dlg.SendParameterValueFromDelegate(6, dlg.GetParam(6)->GetNormalized(), true);
    EXPECT_DOUBLE_EQ(graphics->GetControlWithTag(6)->GetValue(), 0.8);
    EXPECT_EQ(Caption(6)->GetStr(), std::string("-12.0 dB"));
    EXPECT_TRUE(dlg.events.empty());
}

TEST_F(UserEditRoadTest, HidingAParameterHidesLabelCaptionAndKnob)
{
    graphics->HideControl(6, true);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(graphics->GetControl(1 + 3 * 6 + k)->IsHidden()) << k;
    EXPECT_FALSE(graphics->GetControl(0)->IsHidden()); // the panel
    EXPECT_TRUE(dlg.events.empty());
}

TEST_F(UserEditRoadTest, ForControlInGroupMatchesNonEmptyGroupsInListOrder)
{
    std::vector<IControl*> seen;
    graphics->ForControlInGroup("A&S", [&](IControl* c) { seen.push_back(c); });
    ASSERT_EQ(seen.size(), 9u);
    for (std::size_t k = 0; k < seen.size(); ++k)
        EXPECT_EQ(seen[k], graphics->GetControl(1 + 3 * 3 + static_cast<int>(k)));
    int empty = 0;
    graphics->ForControlInGroup("", [&](IControl*) { ++empty; }); // Flip's group and the panel's
    EXPECT_EQ(empty, 0);
}
} // namespace
