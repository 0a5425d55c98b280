// Redraws leave nothing behind: after seeded random sequences of mouse events, host changes (on this
// thread and on others, restores among them) and ticks of the view's timer, the image the editor drew
// bit by bit equals, pixel for pixel, what a fresh editor draws for the same values and visibility.
#include "EditorTestSupport.h"

#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace editor_test;

struct RedrawCase
{
    unsigned seed;
    double screenScale;
};

// GoogleTest finds this overload by argument type and names the case with it in failure messages,
// instead of dumping its bytes.
void PrintTo(const RedrawCase& c, std::ostream* os)
{
    *os << "seed " << c.seed << " at scale " << c.screenScale;
}

// Pixels lie row after row without padding, so pixel (x, y) is at y * width + x.
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Takes a copy that outlives the editor, which FreshDraw needs because it closes its editor before
// returning. Rows are copied one at a time, since the source stride may be wider than the 4 *
// width bytes of a row.
Image Copy(const IGraphics& g)
{
    Image image{g.ImageWidth(), g.ImageHeight(), {}};
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width),
                    g.ImageData() + static_cast<std::ptrdiff_t>(y) * g.ImageStride(),
                    static_cast<std::size_t>(image.width) * 4);
    return image;
}

// No tolerance: both images come from the same drawing operations on whole-pixel areas, so anti-aliased
// edges must come out the same too.
::testing::AssertionResult SameImage(const Image& drawn, const Image& fresh)
{
    // Must come first: the loop below indexes both images with the width and height of the drawn
    // one.
    if (drawn.width != fresh.width || drawn.height != fresh.height)
        return ::testing::AssertionFailure() << "sizes differ";
    int differing = 0;
    int firstX = -1;
    int firstY = -1;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x)
        {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(drawn.width) +
                                  static_cast<std::size_t>(x);
            if (drawn.pixels[i] == fresh.pixels[i])
                continue;
            if (differing++ == 0)
            {
                firstX = x;
                firstY = y;
            }
        }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " pixels differ, the first at pixel (" << firstX << ", " << firstY << ")";
}

// Holds one open editor that RandomEvent changes step by step, and the means to draw the same
// state from scratch for comparison. The two coverage sets record what a sequence touched, so that
// a run which skipped some knob or mode cannot pass unnoticed.
class RedrawTest : public ::testing::TestWithParam<RedrawCase>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(instance.plug, nullptr);
        // Set before the editor opens, so that it starts out at this scale. The screen is shared
        // by the whole process, which is why TearDown puts 1.0 back.
        NSScreen::mainScreen()->setBackingScaleFactor(GetParam().screenScale);
        UInt32 size = sizeof(savedState);
        // Taken before any event, so Restore brings back the values of a new instance. The
        // property list is handed over to the caller, and TearDown releases it.
        ASSERT_EQ(AudioUnitGetProperty(instance.unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                       &savedState, &size),
                  noErr);
        view = OpenEditor(instance.unit, window);
        ASSERT_NE(view, nullptr);
        g = instance.plug->GetUI();
        random.seed(GetParam().seed);
    }

    void TearDown() override
    {
        // Still null if SetUp stopped early, and CFRelease must not be given null.
        if (savedState)
            CFRelease(savedState);
        NSScreen::mainScreen()->setBackingScaleFactor(1.0);
    }

    // Both ends are included, so an index into n entries is drawn with Uniform(0, n - 1). Each
    // draw advances the one shared generator: adding or removing a draw anywhere changes the rest
    // of the sequence for that seed.
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
    double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); }

    // With no tick, changes pile up and the next draw has to cover them together.
    void Ticks() { Ticks(Uniform(0, 2)); }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            view->displayIfNeeded();
    }

    // View points of a point in units.
    double Points(double units) const { return units * static_cast<double>(g->GetDrawScale()); }

    // A point in the value rectangle of a knob that is shown, in units; Mode's more often than the others,
    // so that the sequence goes through the modes.
    void PointOnAKnob(double& x, double& y)
    {
        // Mode enters three times, twice here and once from the loop. With only Mode and Flip
        // shown the list is {0, 0, 0, 1}, so Mode is picked three times out of four.
        std::vector<int> shown{0, 0};
        for (int p = 0; p < 9; ++p)
            if (!g->GetControlWithTag(p)->IsHidden())
                shown.push_back(p);
        const int paramIdx = shown[static_cast<std::size_t>(Uniform(0, static_cast<int>(shown.size()) - 1))];
        knobsUsed.insert(paramIdx);
        // The rectangle is 160 units wide; staying one unit inside keeps the point off its
        // half-open edges after scaling to points.
        x = kKnobColumns[paramIdx] + Real(1, 159);
        y = 20 + Real(1, 159);
    }

    void HostChange(bool fromAnotherThread)
    {
        const int paramIdx = Uniform(0, 8);
        const iplug::IParam* param = instance.plug->GetParam(paramIdx);
        // The ends, somewhere between, and Freq where its caption is widest.
        const double choices[] = {param->GetMin(), param->GetMax(), Real(param->GetMin(), param->GetMax()),
                                  paramIdx == kFrequencyIn ? 999.7 : param->GetDefault()};
        const auto value = static_cast<float>(choices[Uniform(0, 3)]);
        const auto set = [&]
        {
            EXPECT_EQ(AudioUnitSetParameter(instance.unit, static_cast<UInt32>(paramIdx),
                                            kAudioUnitScope_Global, 0, value, 0),
                      noErr);
        };
        // Joined at once, so the change comes from another thread but never overlaps an event or a
        // tick, and the order of changes stays fixed.
        if (fromAnotherThread)
            std::thread(set).join();
        else
            set();
    }

    void Restore()
    {
        std::thread(
            [this]
            {
                EXPECT_EQ(AudioUnitSetProperty(instance.unit, kAudioUnitProperty_ClassInfo,
                                               kAudioUnitScope_Global, 0, &savedState, sizeof(savedState)),
                          noErr);
            })
            .join();
    }

    void Mouse(NSEventType type, double x, double y, long clicks = 1)
    {
        const NSEvent e = Event(type, Points(x), Points(y), clicks);
        if (type == NSEventTypeLeftMouseDown)
            view->mouseDown(e);
        else if (type == NSEventTypeLeftMouseUp)
            view->mouseUp(e);
        else if (type == NSEventTypeLeftMouseDragged)
            view->mouseDragged(e);
        else
            view->mouseMoved(e);
    }

    void RandomEvent()
    {
        // Of ten kinds, 0 to 4 need a point on a visible knob: two for the wheel, two for drags,
        // one for double-clicks. A restore comes up in a quarter of kind 7, about 10 times in 400
        // events.
        const int kind = Uniform(0, 9);
        double x = 0;
        double y = 0;
        if (kind <= 4)
            PointOnAKnob(x, y);
        switch (kind)
        {
        case 0:
        case 1:
        {
            const double notches[] = {-3, -1, -1, -0.5, 0.5, 1, 1, 2, 5};
            NSEvent e = Event(NSEventTypeScrollWheel, Points(x), Points(y));
            e.deltaY = notches[Uniform(0, 8)];
            view->scrollWheel(e);
            break;
        }
        case 2:
        case 3:
        {
            Mouse(NSEventTypeLeftMouseDown, x, y);
            double dragY = y;
            for (int step = Uniform(1, 3); step > 0; --step)
            {
                // Ticks fall inside the gesture too, so half-finished drags get drawn. After up to
                // three steps of 120 units the pointer may be far outside the view.
                Ticks();
                dragY += Real(-120, 120);
                Mouse(NSEventTypeLeftMouseDragged, x, dragY);
            }
            Mouse(NSEventTypeLeftMouseUp, x, dragY);
            break;
        }
        case 4:
            DoubleClick(view, Points(x), Points(y));
            break;
        case 5:
            HostChange(false);
            break;
        case 6:
            HostChange(true);
            break;
        case 7:
            if (Uniform(0, 3) == 0)
                Restore();
            else
                HostChange(true);
            break;
        case 8:
            // Anywhere: the panel, a hidden group, a label, the corner handle.
            Mouse(NSEventTypeMouseMoved, Real(0, 1000), Real(0, 200));
            Mouse(NSEventTypeLeftMouseDown, Real(0, 1000), Real(0, 200));
            Mouse(NSEventTypeLeftMouseUp, Real(0, 1000), Real(0, 200));
            break;
        default:
            // The corner handle: hovered, then now and then dragged to another draw scale.
            Mouse(NSEventTypeMouseMoved, 990, 190);
            if (Uniform(0, 2) == 0)
            {
                const double target = Uniform(0, 1) ? 1.0 : 1.5;
                Mouse(NSEventTypeLeftMouseDown, 990, 190);
                // Mouse multiplies by the current draw scale, so the ratio cancels it. From 1.5 to
                // 1.0 it is 2/3: 990 * 2/3 = 660 units, times 1.5 gives 990 points, where the
                // handle lies at scale 1.
                const double ratio = target / static_cast<double>(g->GetDrawScale());
                Mouse(NSEventTypeLeftMouseDragged, 990 * ratio, 190 * ratio);
                Mouse(NSEventTypeLeftMouseUp, 990 * ratio, 190 * ratio);
            }
            break;
        }
        // One sign for each parameter from 2 to 8, plus meaning shown: "-+++---" has parameters 3,
        // 4 and 5 visible.
        std::string shown;
        for (int p = 2; p < 9; ++p)
            shown += g->GetControlWithTag(p)->IsHidden() ? '-' : '+';
        visibilities.insert(shown);
    }

    // A fresh editor with the same parameter values, draw scale and hidden controls, drawn in full.
    Image FreshDraw()
    {
        Instance fresh;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // an Image.
        EXPECT_NE(fresh.plug, nullptr);
        // Copied as doubles straight between the parameter objects. AudioUnitSetParameter would
        // round them to float, and a caption can depend on the last bits.
        for (int p = 0; p < 9; ++p)
            fresh.plug->GetParam(p)->Set(instance.plug->GetParam(p)->Value());
        HostWindow freshWindow;
        NSView* freshView = OpenEditor(fresh.unit, freshWindow);
        EXPECT_NE(freshView, nullptr);
        IGraphics* f = fresh.plug->GetUI();
        f->Resize(g->Width(), g->Height(), g->GetDrawScale());
        // Hidden flags are copied, not derived from Mode: a host change of Mode leaves the groups
        // as they were, so value and visibility may disagree. Matching by index relies on both
        // editors having the same layout.
        for (int i = 0; i < g->NControls(); ++i)
            f->GetControl(i)->Hide(g->GetControl(i)->IsHidden());
        freshView->displayIfNeeded();
        // Copied before the view is removed, because closing the editor ends the life of f.
        Image image = Copy(*f);
        freshView->removeFromSuperview();
        return image;
    }

    Instance instance;
    HostWindow window;
    NSView* view = nullptr;
    IGraphics* g = nullptr;
    CFPropertyListRef savedState = nullptr;
    std::mt19937 random;
    std::set<int> knobsUsed;
    std::set<std::string> visibilities;
};

TEST_P(RedrawTest, IncrementalDrawingEqualsAFreshDraw)
{
    constexpr int kEvents = 400;
    constexpr int kCompareEvery = 40;
    // The first full draw, so that everything after it is drawn on top of an existing image.
    view->displayIfNeeded();
    for (int event = 1; event <= kEvents; ++event)
    {
        // Ten comparisons in 400 events. The editor is never redrawn in full for them, so a
        // leftover from an early event can still show up in a later one.
        RandomEvent();
        Ticks();
        if (event % kCompareEvery != 0)
            continue;
        view->mouseExited(Event(NSEventTypeMouseExited, -1, -1)); // a fresh editor has nothing hovered
        view->displayIfNeeded();
        ASSERT_TRUE(SameImage(Copy(*g), FreshDraw())) << "after event " << event;
    }
    // The sequence went through every knob and the groups of every mode.
    EXPECT_EQ(knobsUsed.size(), 9u);
    // One pattern for each mode from 0 to 3. A changed seed, event count or order of draws can
    // fail these checks although the drawing is right.
    for (const char* shown : {"-------", "+------", "-+++---", "----+++"})
        EXPECT_EQ(visibilities.count(shown), 1u) << shown;
}

INSTANTIATE_TEST_SUITE_P(Sequences, RedrawTest,
                         ::testing::Values(RedrawCase{1, 1.0}, RedrawCase{2, 1.0}, RedrawCase{3, 2.0},
                                           RedrawCase{4, 2.0}),
                         [](const ::testing::TestParamInfo<RedrawCase>& p)
                         {
                             // Test names allow no dot, so the scale is cut to a whole number:
                             // seed 3 at 2.0 becomes Seed3Scale2. Names must be unique, so one
                             // seed at both 1.0 and 1.5 would clash.
                             return "Seed" + std::to_string(p.param.seed) + "Scale" +
                                    std::to_string(static_cast<int>(p.param.screenScale));
                         });
} // namespace
