// The corner resizer: its square, the scale drag bounded to 0.5-2.0, the cursor, the triangle colours
// and the base double-click back to the initial bounds at scale 1.
#include "ToolkitTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace toolkit_test;

class CornerResizerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        graphics = std::make_unique<IGraphicsMac>(dlg, kWidth, kHeight, 60, 1.f);
        LayOutKnobs(graphics.get(), dlg);
        resizer = graphics->GetCornerResizer();
    }

    // At scale 1, a drag from window point (990, 190) to (windowX, windowY); each event in units at the
    // scale in force when it arrives, as the view sends them.
    void DragTo(float windowX, float windowY)
    {
        graphics->OnMouseDown(990, 190, IMouseMod(true));
        graphics->OnMouseDrag(windowX, windowY, 0, 0, IMouseMod(true));
        const float s = graphics->GetDrawScale();
        graphics->OnMouseUp(windowX / s, windowY / s, IMouseMod(true));
    }

    FakeDelegate dlg;
    std::unique_ptr<IGraphicsMac> graphics;
    ICornerResizerControl* resizer = nullptr;
};

TEST_F(CornerResizerTest, ConstructionRectangleIsReplacedByTheCornerSquare)
{
    ICornerResizerControl fresh(IRECT(0, 0, 1000, 200), 20.f);
    EXPECT_EQ(fresh.GetRECT(), IRECT(981, 181, 999, 199));
    EXPECT_EQ(resizer->GetRECT(), IRECT(980, 180, 1000, 200));
    EXPECT_EQ(graphics->NControls(), 28); // kept apart from the list
}

TEST_F(CornerResizerTest, DragScalesWithinLimits)
{
    const struct
    {
        float x, y;
        float scale;
    } cases[] = {
        {1485, 285, 1.5f}, {4000, 800, 2.f}, {4000, 300, 300.f / 190.f}, {99, 19, 0.5f}, {792, 152, 0.8f}};
    for (const auto& c : cases)
    {
        graphics->Resize(kWidth, kHeight, 1.f);
        DragTo(c.x, c.y);
        EXPECT_NEAR(graphics->GetDrawScale(), c.scale, 1e-5) << c.x << "," << c.y;
        EXPECT_EQ(graphics->Width(), kWidth);
        EXPECT_EQ(graphics->Height(), kHeight);
        EXPECT_EQ(graphics->NControls(), 28);
        EXPECT_FALSE(graphics->GetResizingInProcess());
    }
}

TEST_F(CornerResizerTest, SquareFollowsTheScale)
{
    for (float scale : {0.5f, 1.f, 1.25f, 2.f})
    {
        graphics->Resize(kWidth, kHeight, scale);
        const float side = 20.f / scale;
        EXPECT_EQ(resizer->GetRECT(), IRECT(1000 - side, 200 - side, 1000, 200)) << scale;
    }
}

TEST_F(CornerResizerTest, BaseDoubleClickGoesBackToInitialBoundsAtScaleOne)
{
    for (float scale : {0.5f, 1.5f, 2.f})
    {
        graphics->Resize(kWidth, kHeight, scale);
        const float side = 20.f / scale;
        EXPECT_TRUE(graphics->OnMouseDblClick(1000 - side / 2, 200 - side / 2, IMouseMod(true)));
        EXPECT_EQ(graphics->GetDrawScale(), 1.f) << scale;
        EXPECT_EQ(graphics->Width(), kWidth);
        EXPECT_EQ(graphics->Height(), kHeight);
    }
}

TEST_F(CornerResizerTest, CursorWhileOverAndBackAfter)
{
    graphics->SetMouseCursor(ECursor::HAND);
    graphics->OnMouseOver(990, 190, IMouseMod());
    EXPECT_EQ(graphics->GetMouseCursor(), ECursor::SIZENWSE);
    graphics->OnMouseOver(995, 195, IMouseMod()); // moving within keeps the remembered cursor
    graphics->OnMouseOver(500, 10, IMouseMod());
    EXPECT_EQ(graphics->GetMouseCursor(), ECursor::HAND);
    graphics->OnMouseOver(990, 190, IMouseMod());
    graphics->OnMouseOut();
    EXPECT_EQ(graphics->GetMouseCursor(), ECursor::HAND);
}

TEST_F(CornerResizerTest, TriangleColoursByState)
{
    // Over the white panel at (998, 198): translucent black normally, black over it and while dragging;
    // the upper left half of the square is never filled.
    const auto draw = [&]
    {
        DrawPending(*graphics);
        return std::pair{PixelAt(*graphics, 998, 198), PixelAt(*graphics, 982, 182)};
    };
    auto [normal, upperLeft] = draw();
    EXPECT_EQ(normal, IColor(255, 245, 245, 245));
    EXPECT_EQ(upperLeft, IColor(255, 255, 255, 255));

    graphics->OnMouseOver(990, 190, IMouseMod());
    EXPECT_EQ(draw().first, IColor(255, 0, 0, 0));
    graphics->OnMouseOut();
    EXPECT_EQ(draw().first, IColor(255, 245, 245, 245));

    graphics->OnMouseDown(990, 190, IMouseMod(true));
    EXPECT_TRUE(graphics->GetResizingInProcess());
    EXPECT_EQ(draw().first, IColor(255, 0, 0, 0));
    graphics->OnMouseUp(990, 190, IMouseMod(true));
    EXPECT_EQ(draw().first, IColor(255, 245, 245, 245));
}
} // namespace
