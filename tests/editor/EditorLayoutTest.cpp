// The laid-out editor: its 28 controls in order with their tags, groups, rectangles and text styles,
// the context the factory makes, and the corner handle (no double-click, drag scaling bounded).
#include "EditorTestSupport.h"

#include "IGraphicsMac.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace
{
using namespace editor_test;

// Each test gets its own unit, window and open editor, so scales and parameter values changed by
// one test do not reach the next.
class EditorLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(instance.plug, nullptr);
        view = OpenEditor(instance.unit, window);
        ASSERT_NE(view, nullptr);
        // Asked for only after the view has been made. Both pointers are borrowed; the fixture
        // deletes neither.
        g = instance.plug->GetUI();
        ASSERT_NE(g, nullptr);
    }

    // Uses EXPECT throughout, so one run reports every property that differs; the trace tells
    // whether label or caption was meant. Colours are given as alpha, red, green, blue, so 255, 0,
    // 0, 0 is opaque black.
    void ExpectTextStyle(const IText& text, float size, const char* what)
    {
        SCOPED_TRACE(what);
        EXPECT_STREQ(text.mFont, "Roboto-Regular");
        EXPECT_FLOAT_EQ(text.mSize, size);
        EXPECT_EQ(text.mFGColor, IColor(255, 0, 0, 0));
        EXPECT_EQ(text.mTextEntryBGColor, IColor(255, 255, 255, 255));
        EXPECT_EQ(text.mTextEntryFGColor, IColor(255, 0, 0, 0));
        EXPECT_EQ(text.mAngle, 0.f);
        EXPECT_EQ(text.mAlign, EAlign::Center);
        EXPECT_EQ(text.mVAlign, EVAlign::Middle);
    }

    // Members are destroyed in reverse order, so the window goes before the unit whose view it
    // holds.
    Instance instance;
    HostWindow window;
    NSView* view = nullptr;
    IGraphics* g = nullptr;
};

TEST_F(EditorLayoutTest, ContextAsTheFactoryMakesIt)
{
    EXPECT_NE(dynamic_cast<IGraphicsMac*>(g), nullptr);
    EXPECT_EQ(g->Width(), 1000);
    EXPECT_EQ(g->Height(), 200);
    EXPECT_EQ(g->FPS(), 60);
    EXPECT_EQ(g->GetDrawScale(), 1.f);
    // The limits are half and twice the scale the context starts with, here 1.
    EXPECT_EQ(g->GetMinScale(), 0.5f);
    EXPECT_EQ(g->GetMaxScale(), 2.f);
    EXPECT_STREQ(g->GetBundleID(), "com.velmora.audiounit.Quarnel");
    EXPECT_STREQ(g->GetSharedResourcesSubPath(), "Quarnel");
    EXPECT_FALSE(g->MultiTouchEnabled());
}

// Control 0 is the panel; then each parameter p has its label at 1 + 3p, caption at 2 + 3p and
// knob at 3 + 3p. Parameter 2 has 7, 8 and 9, and nine parameters give 1 + 27 = 28.
TEST_F(EditorLayoutTest, TwentyEightControlsInOrder)
{
    // Fatal, because the indexing below relies on this count.
    ASSERT_EQ(g->NControls(), 28);
    const auto* panel = dynamic_cast<const IPanelControl*>(g->GetControl(0));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetRECT(), IRECT(0, 0, 1000, 200));
    EXPECT_EQ(panel->GetColor(), IColor(255, 255, 255, 255));
    EXPECT_TRUE(panel->GetIgnoreMouse());

    // One knob of each kind serves as reference. Drawings are cached by file name, so knobs using
    // the same file share one mImage and comparing it tells the files apart.
    const ISVG knobD = static_cast<ISVGKnobControl*>(g->GetControlWithTag(kModeIn))->GetSVG();
    const ISVG knob = static_cast<ISVGKnobControl*>(g->GetControlWithTag(kAttackIn))->GetSVG();
    EXPECT_TRUE(knobD.IsValid());
    EXPECT_TRUE(knob.IsValid());
    EXPECT_NE(knobD.mImage, knob.mImage);

    for (int p = 0; p < kParamCount; ++p)
    {
        SCOPED_TRACE(p);
        const float c = kKnobColumns[p];
        const IRECT valueRect(c, 20, c + 160, 180);
        IControl* label = g->GetControl(1 + 3 * p);
        IControl* caption = g->GetControl(2 + 3 * p);
        IControl* knobControl = g->GetControl(3 + 3 * p);

        // typeid asks for the exact class. A caption is also an ITextControl, so a dynamic_cast
        // would let one pass as a label.
        ASSERT_EQ(typeid(*label), typeid(ITextControl));
        ASSERT_EQ(typeid(*caption), typeid(ICaptionControl));
        ASSERT_EQ(typeid(*knobControl), typeid(ISVGKnobControl));
        for (IControl* control : {label, caption, knobControl})
        {
            EXPECT_STREQ(control->GetGroup(), ParamSpecTable[static_cast<std::size_t>(p)].group);
            EXPECT_EQ(control->GetParamIdx(), p);
        }
        EXPECT_EQ(label->GetTag(), kNoTag);
        EXPECT_EQ(caption->GetTag(), kNoTag);
        // Only the knob carries a tag, equal to its parameter index, so a lookup by tag cannot end
        // at the label or caption.
        EXPECT_EQ(knobControl->GetTag(), p);
        EXPECT_EQ(g->GetControlWithTag(p), knobControl);

        EXPECT_EQ(caption->GetRECT(), valueRect);
        EXPECT_EQ(knobControl->GetRECT(), valueRect);
        // Parameters 0 to 2 use the Mode knob's drawing, the rest the Attack knob's.
        EXPECT_EQ(static_cast<ISVGKnobControl*>(knobControl)->GetSVG().mImage,
                  (p <= 2 ? knobD : knob).mImage);

        auto* labelText = static_cast<ITextControl*>(label);
        EXPECT_STREQ(labelText->GetStr(), instance.plug->GetParam(p)->GetName());
        ExpectTextStyle(labelText->GetText(), 22.4f, "label");
        ExpectTextStyle(static_cast<ITextControl*>(caption)->GetText(), 51.2f, "caption");
        // Single-precision products of the size factors and the knob size.
        EXPECT_EQ(labelText->GetText().mSize, 0.14f * 160.f);
        EXPECT_EQ(static_cast<ITextControl*>(caption)->GetText().mSize, 0.32f * 160.f);
        EXPECT_EQ(labelText->GetBGColor(), IColor(0, 0, 0, 0));
        EXPECT_EQ(static_cast<ITextControl*>(caption)->GetBGColor(), IColor(0, 0, 0, 0));

        // Fitted to its measured text, centred 32 units below the knob's centre.
        const IRECT fitted = label->GetRECT();
        EXPECT_GT(fitted.W(), 0.f);
        EXPECT_LT(fitted.W(), 160.f);
        EXPECT_FLOAT_EQ(fitted.H(), 22.4f);
        EXPECT_FLOAT_EQ(fitted.MW(), c + 80);
        EXPECT_FLOAT_EQ(fitted.MH(), 132);
        // The label lies inside the knob's rectangle, at y 120.8 to 143.2, and must leave the
        // mouse alone there.
        EXPECT_TRUE(label->GetIgnoreMouse());
    }
}

TEST_F(EditorLayoutTest, CaptionsShowValueAndUnit)
{
    // A caption is the value's text, a space and the unit. Mode has no unit, so its space stays at
    // the end. Attack at 4 reads 8 ms: the caption shows the display text, not the raw number.
    const struct
    {
        ParamIndex paramIdx;
        double value;
        const char* caption;
    } cases[] = {
        {kModeIn, 0, "C&S "}, {kModeIn, 3, "L&S "}, {kThresholdIn, -30, "-30 dB"}, {kAttackIn, 4, "8 ms"}};
    for (const auto& c : cases)
    {
        ASSERT_EQ(AudioUnitSetParameter(instance.unit, static_cast<UInt32>(c.paramIdx),
                                        kAudioUnitScope_Global, 0, static_cast<float>(c.value), 0),
                  noErr);
        // The value is set as a host sets it, and the caption is read only after the view has had
        // its chance to update.
        view->displayIfNeeded();
        EXPECT_STREQ(static_cast<ITextControl*>(g->GetControl(2 + 3 * c.paramIdx))->GetStr(), c.caption);
    }
}

TEST_F(EditorLayoutTest, CornerHandleHeldApart)
{
    auto* handle = dynamic_cast<ICornerResizerNoDblClickControl*>(g->GetCornerResizer());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->GetRECT(), IRECT(980, 180, 1000, 200));
    EXPECT_EQ(handle->GetParamIdx(), iplug::kNoParameter);
    // The handle must not appear in the list, or the index arithmetic for the parameters' controls
    // would no longer hold.
    for (int i = 0; i < g->NControls(); ++i)
        EXPECT_NE(g->GetControl(i), handle);
    EXPECT_EQ(g->GetResizerMode(), EUIResizerMode::Scale);
    EXPECT_FALSE(g->GetLayoutOnResize());
}

// Points of the handle's square at a scale: its centre.
NSPoint HandleCentre(IGraphics* g)
{
    // The rectangle is in units, mouse events in view points. At scale 2 the square starts at 990,
    // its centre 995 becomes 1990; at 0.5 it starts at 960 and 980 becomes 490. Both are 10 points
    // from the corner.
    const IRECT square = g->GetCornerResizer()->GetRECT();
    return {square.MW() * g->GetDrawScale(), square.MH() * g->GetDrawScale()};
}

TEST_F(EditorLayoutTest, DoubleClickOnTheHandleChangesNothing)
{
    for (float scale : {1.f, 0.5f, 0.75f, 1.5f, 2.f})
    {
        SCOPED_TRACE(scale);
        g->Resize(1000, 200, scale);
        const NSPoint p = HandleCentre(g);
        // This also sends a plain press and release first, so a click without movement must leave
        // the scale alone too.
        DoubleClick(view, p.x, p.y);
        EXPECT_EQ(g->GetDrawScale(), scale);
        EXPECT_EQ(g->Width(), 1000);
        EXPECT_EQ(g->Height(), 200);
        EXPECT_EQ(view->frame().size.width, static_cast<int>(1000 * scale));
        EXPECT_FALSE(g->GetResizingInProcess());
    }
}

TEST_F(EditorLayoutTest, DraggingTheHandleScalesWithinHalfToTwice)
{
    // The scale follows the pointer's distance relative to the start: 1485 / 990 and 285 / 190
    // both give 1.5. 5000 would give far more than 2 and 10 far less than 0.5, so these two end at
    // the limits.
    const struct
    {
        double toX, toY;
        float scale;
        double width, height;
    } cases[] = {{1485, 285, 1.5f, 1500, 300},
                 {5000, 5000, 2.f, 2000, 400},
                 {10, 10, 0.5f, 500, 100},
                 {742.5, 142.5, 0.75f, 750, 150}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scale);
        // Undoes the previous case's scale, so that 990, 190 is the handle's centre again.
        g->Resize(1000, 200, 1.f);
        view->mouseDown(Event(NSEventTypeLeftMouseDown, 990, 190));
        view->mouseDragged(Event(NSEventTypeLeftMouseDragged, c.toX, c.toY));
        // Same view point as the drag event, although the scale has changed in between; the
        // release must not scale again.
        view->mouseUp(Event(NSEventTypeLeftMouseUp, c.toX, c.toY));
        EXPECT_FLOAT_EQ(g->GetDrawScale(), c.scale);
        EXPECT_EQ(g->Width(), 1000);
        EXPECT_EQ(view->frame().size.width, c.width);
        EXPECT_EQ(view->frame().size.height, c.height);
        EXPECT_EQ(g->NControls(), 28);
        // The side shrinks in units as the scale grows, which keeps it at 20 points on screen:
        // 13.33 units at 1.5.
        EXPECT_NEAR(g->GetCornerResizer()->GetRECT().W(), 20.f / g->GetDrawScale(), 1e-4);
    }
}
} // namespace
