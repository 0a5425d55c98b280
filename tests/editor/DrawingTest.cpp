// What the context draws: knob rotation, text measured and rasterised at device pixels, the SVG cache,
// the draw-scale limits, and redraws of dirty areas that leave no stale pixels.
#include "ToolkitTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace toolkit_test;

bool IsWhite(const IColor& c)
{
    return c == IColor(255, 255, 255, 255);
}

// The knob drawing's pointer colour, #e8622c.
bool IsPointer(const IColor& c)
{
    return c.A == 255 && c.R > 200 && c.G > 70 && c.G < 130 && c.B < 80;
}

int NonWhitePixels(const IGraphics& g, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += !IsWhite(PixelAt(g, x, y));
    return n;
}

class DrawingTest : public ::testing::Test
{
protected:
    std::unique_ptr<IGraphicsMac> Make(float scale = 1.f)
    {
        return std::make_unique<IGraphicsMac>(dlg, kWidth, kHeight, 60, scale);
    }

    FakeDelegate dlg;
};

TEST_F(DrawingTest, KnobTurnsFromMinus135To135)
{
    auto g = Make();
    const ISVG svg = g->LoadSVG((kResourcesDir + "/knob.svg").c_str());
    ASSERT_TRUE(svg.IsValid());
    g->AttachPanelBackground(IColor(255, 255, 255, 255));
    auto* knob =
        static_cast<ISVGKnobControl*>(g->AttachControl(new ISVGKnobControl(IRECT(20, 20, 180, 180), svg, 6)));

    // The pointer, on the rim 77.75 units from the centre (100, 100): lower left at 0, top at 0.5, lower
    // right at 1.
    const struct
    {
        double value;
        float angle;
        int x, y;
    } cases[] = {{0.0, -135.f, 45, 154}, {0.5, 0.f, 100, 22}, {1.0, 135.f, 154, 154}};
    for (const auto& c : cases)
    {
        knob->SetValueFromDelegate(c.value);
        EXPECT_FLOAT_EQ(knob->GetAngle(), c.angle);
        DrawPending(*g);
        for (const auto& other : cases)
            EXPECT_EQ(IsPointer(PixelAt(*g, other.x, other.y)), &other == &c) << c.value << " at " << other.x;
    }
}

TEST_F(DrawingTest, TextSizeIsAscentToDescentHeight)
{
    auto g = Make();
    ASSERT_TRUE(g->LoadFont("Roboto-Regular", kFontPath.c_str()));
    IRECT box(20, 52, 180, 212);
    const float w = g->MeasureText(IText(22.4f), "Release", box);
    EXPECT_GT(w, 40.f);
    EXPECT_FLOAT_EQ(box.H(), 22.4f);
    EXPECT_FLOAT_EQ(box.MW(), 100.f);
    EXPECT_FLOAT_EQ(box.MH(), 132.f);
    IRECT twice(20, 52, 180, 212);
    EXPECT_NEAR(g->MeasureText(IText(44.8f), "Release", twice), 2.f * w, 1e-3f);

    // A label fitting itself to its text when attached, centred on the rectangle it was given.
    auto* label = g->AttachControl(
        new ITextControl(IRECT(20, 52, 180, 212), "Release", IText(22.4f), COLOR_TRANSPARENT, true));
    EXPECT_FLOAT_EQ(label->GetRECT().W(), w);
    EXPECT_FLOAT_EQ(label->GetRECT().MH(), 132.f);
    EXPECT_FLOAT_EQ(label->GetRECT().MW(), 100.f);
}

TEST_F(DrawingTest, GlyphsAreRasterisedAtDevicePixels)
{
    // Text at scale 2 must match text of twice the size at scale 1, pixel for pixel; glyphs made at the
    // unit size and scaled up would be blurred.
    auto big = Make(2.f);
    auto plain = Make(1.f);
    for (auto* g : {big.get(), plain.get()})
    {
        ASSERT_TRUE(g->LoadFont("Roboto-Regular", kFontPath.c_str()));
        g->AttachPanelBackground(IColor(255, 255, 255, 255));
    }
    big->AttachControl(new ITextControl(IRECT(10, 10, 210, 60), "-30 dB", IText(22.4f)));
    plain->AttachControl(new ITextControl(IRECT(20, 20, 420, 120), "-30 dB", IText(44.8f)));
    DrawPending(*big);
    DrawPending(*plain);
    int inked = 0;
    for (int y = 20; y < 120; ++y)
        for (int x = 20; x < 420; ++x)
        {
            ASSERT_EQ(PixelAt(*big, x, y), PixelAt(*plain, x, y)) << x << "," << y;
            inked += PixelAt(*plain, x, y).R < 128;
        }
    EXPECT_GT(inked, 300);
}

TEST_F(DrawingTest, DrawingsAreCachedByFileName)
{
    auto g = Make();
    const std::string path = kResourcesDir + "/knobD.svg";
    const ISVG first = g->LoadSVG(path.c_str());
    const ISVG again = g->LoadSVG(path.c_str(), "px", 72.f);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first.mImage, again.mImage);
    EXPECT_FLOAT_EQ(first.W(), 160.f);
    EXPECT_FLOAT_EQ(first.H(), 160.f);
    EXPECT_NE(g->LoadSVG((kResourcesDir + "/knob.svg").c_str()).mImage, first.mImage);
    EXPECT_FALSE(g->LoadSVG("no-such-knob.svg").IsValid());
    EXPECT_FALSE(g->LoadFont("Other", "no-such-font.ttf"));

    // A knob without a drawing draws nothing.
    g->AttachPanelBackground(IColor(255, 255, 255, 255));
    g->AttachControl(new ISVGKnobControl(IRECT(20, 20, 180, 180), ISVG{}, 0));
    DrawPending(*g);
    EXPECT_EQ(NonWhitePixels(*g, 20, 20, 180, 180), 0);
}

TEST_F(DrawingTest, DrawScaleLimitsAreHalfAndTwiceTheInitialScale)
{
    const struct
    {
        float initial, requested, result;
    } cases[] = {
        {1.f, 0.1f, 0.5f}, {1.f, 3.f, 2.f}, {1.f, 1.3f, 1.3f}, {1.5f, 0.5f, 0.75f}, {1.5f, 4.f, 3.f}};
    for (const auto& c : cases)
    {
        auto g = Make(c.initial);
        g->Resize(kWidth, kHeight, c.requested);
        EXPECT_FLOAT_EQ(g->GetDrawScale(), c.result) << c.initial << " " << c.requested;
        EXPECT_EQ(g->WindowWidth(), static_cast<int>(kWidth * c.result));
        EXPECT_EQ(g->ImageWidth(), g->WindowWidth());
    }
    auto g = Make();
    g->SetScreenScale(2.f);
    g->Resize(kWidth, kHeight, 1.5f);
    EXPECT_EQ(g->ImageWidth(), 3000);
    EXPECT_EQ(g->ImageHeight(), 600);
}

TEST_F(DrawingTest, EachControlIsClippedToItsRectangle)
{
    // A text wider than its label: what would stick out is never drawn, so nothing of it can stay behind
    // when the label redraws only its own rectangle.
    for (float scale : {1.f, 1.5f, 2.f})
    {
        const auto px = [scale](float units) { return static_cast<int>(units * scale); };
        auto g = Make(scale);
        ASSERT_TRUE(g->LoadFont("Roboto-Regular", kFontPath.c_str()));
        g->AttachPanelBackground(IColor(255, 255, 255, 255));
        auto* label = static_cast<ITextControl*>(
            g->AttachControl(new ITextControl(IRECT(420, 20, 580, 180), "1000 Hz ", IText(51.2f))));
        DrawPending(*g);
        EXPECT_EQ(NonWhitePixels(*g, 0, 0, px(420), g->ImageHeight()), 0) << scale;
        EXPECT_GT(NonWhitePixels(*g, px(420), px(20), px(580), px(180)), 500) << scale;
        label->SetStr("2 kHz ");
        DrawPending(*g);
        EXPECT_EQ(NonWhitePixels(*g, 0, 0, px(420), g->ImageHeight()), 0) << scale;
    }
}

TEST_F(DrawingTest, HiddenGroupsLeaveThePanelWhite)
{
    auto g = Make();
    dlg.GetParam(0)->Set(1); // L&H
    LayOutKnobs(g.get(), dlg);
    DrawPending(*g);
    EXPECT_TRUE(IsWhite(PixelAt(*g, 300, 5)));
    EXPECT_GT(NonWhitePixels(*g, 20, 20, 180, 180), 1000);
    EXPECT_GT(NonWhitePixels(*g, 420, 20, 580, 180), 1000);
    EXPECT_EQ(NonWhitePixels(*g, 620, 20, 980, 180), 0);

    // Hiding Freq redraws its area: no pixel of it stays behind.
    dlg.GetParam(0)->Set(0);
    ApplyVisibility(g.get(), dlg);
    const long frames = g->NFramesDrawn();
    DrawPending(*g);
    EXPECT_EQ(g->NFramesDrawn(), frames + 1);
    EXPECT_EQ(NonWhitePixels(*g, 420, 20, 980, 180), 0);
    EXPECT_GT(NonWhitePixels(*g, 220, 20, 380, 180), 1000);

    // Nothing dirty, nothing drawn.
    IRECT area;
    EXPECT_FALSE(g->IsDirty(area));
    DrawPending(*g);
    EXPECT_EQ(g->NFramesDrawn(), frames + 1);
}
} // namespace
