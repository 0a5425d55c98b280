// Which control a mouse event reaches: the corner square first, then the topmost visible control that
// takes the mouse; hidden controls and controls that ignore the mouse get nothing.
#include "ToolkitTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace toolkit_test;

class MouseRoutingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        graphics = std::make_unique<IGraphicsMac>(dlg, kWidth, kHeight, 60, 1.f);
        LayOutKnobs(graphics.get(), dlg);
    }

    IControl* Knob(int paramIdx) { return graphics->GetControlWithTag(paramIdx); }
    void SetMode(double mode)
    {
        dlg.GetParam(0)->Set(mode);
        ApplyVisibility(graphics.get(), dlg);
    }

    FakeDelegate dlg;
    std::unique_ptr<IGraphicsMac> graphics;
};

TEST_F(MouseRoutingTest, ColumnThreeReachesTheVisibleKnobOfTheMode)
{
    // Freq lies under the hidden Attack and Thresh knobs in the list.
    const struct
    {
        double mode;
        int knob;
    } cases[] = {{1, 2}, {2, 3}, {3, 6}};
    for (const auto& c : cases)
    {
        SetMode(c.mode);
        EXPECT_EQ(graphics->GetMouseControl(500, 100), Knob(c.knob)) << "mode " << c.mode;
    }
}

TEST_F(MouseRoutingTest, HiddenControlsGetNothing)
{
    SetMode(0); // C&S: columns three to five hold hidden controls only
    for (float x : {430.f, 500.f, 700.f, 900.f})
        EXPECT_EQ(graphics->GetMouseControl(x, 100), nullptr) << x;

    const double before = dlg.GetParam(2)->Value();
    graphics->OnMouseDown(500, 100, IMouseMod(true));
    graphics->OnMouseDrag(500, 50, 0, -50, IMouseMod(true));
    graphics->OnMouseUp(500, 50, IMouseMod(true));
    graphics->OnMouseWheel(500, 100, IMouseMod(), 3.f);
    graphics->OnMouseDblClick(500, 100, IMouseMod(true));
    EXPECT_EQ(dlg.GetParam(2)->Value(), before);
    EXPECT_TRUE(dlg.events.empty());
}

TEST_F(MouseRoutingTest, KnobLiesOverCaptionAndLabel)
{
    // The label's centre, the caption's centre and a corner of the value rectangle all reach the knob.
    for (auto [x, y] : {std::pair{100.f, 132.f}, {100.f, 100.f}, {20.f, 20.f}, {179.9f, 179.9f}})
        EXPECT_EQ(graphics->GetMouseControl(x, y), Knob(0)) << x << "," << y;
    // Half-open rectangles: the right and bottom edges are outside.
    EXPECT_EQ(graphics->GetMouseControl(180.f, 100.f), nullptr);
    EXPECT_EQ(graphics->GetMouseControl(100.f, 180.f), nullptr);
    // Outside the value rectangles only the panel lies, and it ignores the mouse.
    EXPECT_EQ(graphics->GetMouseControl(200.f, 10.f), nullptr);
}

TEST_F(MouseRoutingTest, CornerSquareComesFirst)
{
    // A control over the corner square does not take the mouse from the resizer.
    IControl* cover = graphics->AttachControl(new ISVGKnobControl(IRECT(900, 100, 1000, 200), ISVG{}, 8));
    ASSERT_NE(graphics->GetCornerResizer(), nullptr);
    EXPECT_EQ(graphics->GetMouseControl(990, 190), graphics->GetCornerResizer());
    EXPECT_EQ(graphics->GetMouseControl(979, 190), cover);
}

TEST_F(MouseRoutingTest, ContextClickChangesNothing)
{
    int actions = 0;
    Knob(3)->SetActionFunction([&](IControl*) { ++actions; });
    SetMode(2);
    const double before = dlg.GetParam(3)->Value();
    const IMouseMod clicks[] = {IMouseMod(false, true),
                                IMouseMod(true, false, false, true)}; // right, command
    for (const IMouseMod& mod : clicks)
    {
        graphics->OnMouseDown(500, 100, mod);
        graphics->OnMouseDrag(500, 20, 0, -80, mod);
        graphics->OnMouseUp(500, 20, mod);
        graphics->OnMouseDblClick(500, 100, mod);
    }
    EXPECT_EQ(dlg.GetParam(3)->Value(), before);
    EXPECT_EQ(actions, 0);
    EXPECT_TRUE(dlg.events.empty());
}
} // namespace
