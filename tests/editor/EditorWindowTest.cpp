// Opening and closing the editor through the delegate, as a host does it: the view, its frame, the
// remembered size and scale, the redraw timer, mouse events in points and removal closing the editor.
#include "ToolkitTestSupport.h"

#include <AudioUnit/AUCocoaUIView.h>
#include <Cocoa/Cocoa.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace
{
using namespace toolkit_test;

// The host's window content, which owns the editor view once it is added.
struct HostWindow
{
    // Wide and high enough for the 1000 x 200 editor at draw scale 2.
    HostWindow() : content(new NSView({{0, 0}, {2000, 400}})) {}
    ~HostWindow() { content->release(); }
    NSView* content;
};

class EditorWindowTest : public ::testing::Test
{
protected:
    // Leaves the view null when the delegate has none to give, so each test checks the result
    // itself. Adding it to the content matters: the tests close the editor by removing the view
    // from there.
    NSView* Open()
    {
        auto* view = static_cast<NSView*>(plugin.OpenWindow(nullptr));
        if (view)
            window.content->addSubview(view);
        return view;
    }

    static NSEvent Event(NSEventType type, double x, double y, long clicks = 1, std::uint64_t flags = 0)
    {
        return {.type = type, .locationInView = {x, y}, .clickCount = clicks, .modifierFlags = flags};
    }

    // The main screen is shared by the whole process, so a scale set by one test would otherwise
    // carry over into the next.
    void TearDown() override { NSScreen::mainScreen()->setBackingScaleFactor(1.0); }

    // Members are destroyed in reverse order, so the plug-in goes before the window. A test that
    // ends with its editor open therefore leaves a view without a plug-in, the case
    // PluginGoingFirstLeavesADeadView covers.
    HostWindow window;
    FakePlugin plugin;
};

TEST_F(EditorWindowTest, OpensLaidOutAtCurrentValues)
{
    // Both values are set before opening, so the controls can only have them from the opening
    // itself. The expected 0.8 is -12 on a range of -60 to 0: 48 / 60.
    plugin.GetParam(6)->Set(-12);
    plugin.GetParam(0)->Set(3);
    NSView* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->frame().size.width, 1000);
    EXPECT_EQ(view->frame().size.height, 200);
    EXPECT_EQ(plugin.made, 1);
    EXPECT_EQ(plugin.laidOut, 1);
    IGraphics* g = plugin.GetUI();
    ASSERT_NE(g, nullptr);
    // One control at index 0, then three for each of nine parameters. The caption of parameter p
    // is at 2 + 3 * p, so that of parameter 6 is control 20.
    EXPECT_EQ(g->NControls(), 28);
    EXPECT_DOUBLE_EQ(g->GetControlWithTag(6)->GetValue(), 0.8);
    EXPECT_DOUBLE_EQ(g->GetControlWithTag(0)->GetValue(), 1.0);
    EXPECT_STREQ(static_cast<ITextControl*>(g->GetControl(1 + 3 * 6 + 1))->GetStr(), "-12.0 dB");
    EXPECT_FALSE(g->MultiTouchEnabled());
}

TEST_F(EditorWindowTest, RemovalClosesAndReopeningUsesTheRememberedScale)
{
    NSView* view = Open();
    ASSERT_NE(view, nullptr);
    // The size stays in units and the third argument is the draw scale, so the frame in points
    // doubles to 2000 x 400.
    plugin.GetUI()->Resize(kWidth, kHeight, 2.f);
    EXPECT_EQ(view->frame().size.width, 2000);
    EXPECT_EQ(view->frame().size.height, 400);

    view->removeFromSuperview();
    EXPECT_EQ(plugin.GetUI(), nullptr);
    EXPECT_TRUE(window.content->subviews().empty());

    NSView* again = Open();
    ASSERT_NE(again, nullptr);
    // Closing discarded the graphics object, so the factory runs a second time and the layout with
    // it. The scale of 2 has to come from what the delegate kept.
    EXPECT_EQ(plugin.made, 2);
    EXPECT_EQ(plugin.laidOut, 2);
    EXPECT_EQ(plugin.GetUI()->GetDrawScale(), 2.f);
    EXPECT_EQ(again->frame().size.width, 2000);
    EXPECT_EQ(plugin.GetUI()->NControls(), 28);
    const IRECT square = plugin.GetUI()->GetCornerResizer()->GetRECT();
    // The handle is measured in units: 10 units at scale 2 cover 20 points, in the bottom right
    // corner.
    EXPECT_FLOAT_EQ(square.W(), 10.f);
    EXPECT_EQ(square, IRECT(990, 190, 1000, 200));
}

TEST_F(EditorWindowTest, NoFactoryGivesNoView)
{
    FakeDelegate bare;
    EXPECT_EQ(bare.OpenWindow(nullptr), nullptr);
    // A factory that is set but returns null must end the same way as none at all.
    bare.mMakeGraphicsFunc = [] { return nullptr; };
    EXPECT_EQ(bare.OpenWindow(nullptr), nullptr);
    bare.CloseWindow(); // nothing open: nothing happens
}

TEST_F(EditorWindowTest, OpeningAnOpenEditorDoesNotDoubleTheControls)
{
    NSView* first = Open();
    NSView* second = Open();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The second opening keeps the graphics object but lays it out again. The count staying at 28
    // shows that the layout replaces the controls instead of adding to them.
    EXPECT_EQ(plugin.made, 1);
    EXPECT_EQ(plugin.laidOut, 2);
    EXPECT_EQ(plugin.GetUI()->NControls(), 28);
    // The old view is cut off: removing it leaves the new editor open.
    first->removeFromSuperview();
    EXPECT_NE(plugin.GetUI(), nullptr);
    second->removeFromSuperview();
    EXPECT_EQ(plugin.GetUI(), nullptr);
}

TEST_F(EditorWindowTest, PluginGoingFirstLeavesADeadView)
{
    // Allocated on the heap so that it can be deleted while the window still holds its view.
    auto* plugin2 = new FakePlugin;
    auto* view = static_cast<NSView*>(plugin2->OpenWindow(nullptr));
    ASSERT_NE(view, nullptr);
    window.content->addSubview(view);
    delete plugin2;
    view->mouseDown(Event(NSEventTypeLeftMouseDown, 100, 100));
    auto bitmap = view->bitmapImageRepForCachingDisplay();
    view->cacheDisplay(*bitmap);
    // Zero is a fully transparent pixel: with no graphics behind it the view draws nothing, not
    // even the white panel.
    EXPECT_EQ(bitmap->pixelAt(10, 10), 0u);
    view->removeFromSuperview();
}

TEST_F(EditorWindowTest, TimerRedrawsWhatChangedAndNothingElse)
{
    // The run loop belongs to the process and may hold other timers, so the counts are compared
    // with this one.
    const int timersBefore = NSRunLoop::mainRunLoop().numberOfTimers();
    NSView* view = Open();
    EXPECT_EQ(NSRunLoop::mainRunLoop().numberOfTimers(), timersBefore + 1);
    IGraphics* g = plugin.GetUI();
    EXPECT_EQ(g->FPS(), 60);

    // At 60 frames a second, 0.05 s is about three ticks. The first draws the new editor and the
    // others find nothing changed, hence one frame.
    NSRunLoop::mainRunLoop().runForInterval(0.05);
    const long frames = g->NFramesDrawn();
    EXPECT_EQ(frames, 1);
    NSRunLoop::mainRunLoop().runForInterval(0.05); // idle ticks
    EXPECT_EQ(g->NFramesDrawn(), frames);

    plugin.GetParam(1)->Set(1);
    plugin.SendParameterValueFromDelegate(1, 1, false);
    NSRunLoop::mainRunLoop().runForInterval(0.05);
    EXPECT_EQ(g->NFramesDrawn(), frames + 1);

    // Removing the view closes the editor, which must also take its timer off the run loop.
    view->removeFromSuperview();
    EXPECT_EQ(NSRunLoop::mainRunLoop().numberOfTimers(), timersBefore);
}

TEST_F(EditorWindowTest, MouseEventsArriveInUnits)
{
    // Set before opening, because that is when the groups to show are chosen; a hidden knob would
    // ignore the mouse.
    plugin.GetParam(0)->Set(3); // L&S: Thresh in column three
    NSView* view = Open();
    plugin.GetUI()->Resize(kWidth, kHeight, 2.f);

    // Points (1000, 200) are units (500, 100); 128 points up are 64 units, a tenth of the travel.
    view->mouseDown(Event(NSEventTypeLeftMouseDown, 1000, 200));
    // The full travel is 640 units for 60 dB, so 64 units add 6 dB to the default of -30 and give
    // -24.
    view->mouseDragged(Event(NSEventTypeLeftMouseDragged, 1000, 72));
    view->mouseUp(Event(NSEventTypeLeftMouseUp, 1000, 72));
    EXPECT_NEAR(plugin.GetParam(6)->Value(), -24.0, 1e-9);

    // A deltaY of 10 is also a tenth of the travel, so -24 becomes -18.
    view->scrollWheel(
        [&]
        {
            NSEvent e = Event(NSEventTypeScrollWheel, 1000, 200);
            e.deltaY = 10;
            return e;
        }());
    EXPECT_NEAR(plugin.GetParam(6)->Value(), -18.0, 1e-9);

    // Right-click and control-click change nothing.
    view->rightMouseDown(Event(NSEventTypeRightMouseDown, 1000, 200));
    // This drag is 100 units up. Had the right press taken hold of the knob, it would add about
    // 9.4 dB, far beyond the tolerance of the check below.
    view->mouseDragged(Event(NSEventTypeLeftMouseDragged, 1000, 0));
    view->rightMouseUp(Event(NSEventTypeRightMouseUp, 1000, 0));
    view->mouseDown(Event(NSEventTypeLeftMouseDown, 1000, 200, 1, NSEventModifierFlagControl));
    view->mouseDragged(Event(NSEventTypeLeftMouseDragged, 1000, 0, 1, NSEventModifierFlagControl));
    view->mouseUp(Event(NSEventTypeLeftMouseUp, 1000, 0, 1, NSEventModifierFlagControl));
    EXPECT_NEAR(plugin.GetParam(6)->Value(), -18.0, 1e-9);

    // The second click of a double-click goes back to the default.
    view->mouseDown(Event(NSEventTypeLeftMouseDown, 1000, 200, 1));
    view->mouseUp(Event(NSEventTypeLeftMouseUp, 1000, 200, 1));
    // The click count of 2 marks the double-click; the first press and release do not move, so
    // they leave the value alone. The default is set directly rather than added up, so the check
    // can be exact.
    view->mouseDown(Event(NSEventTypeLeftMouseDown, 1000, 200, 2));
    view->mouseUp(Event(NSEventTypeLeftMouseUp, 1000, 200, 2));
    EXPECT_EQ(plugin.GetParam(6)->Value(), -30.0);

    // Points (1990, 390) are units (995, 195), inside the corner handle. Leaving the view must
    // restore the arrow, as no further move would arrive to do so.
    view->mouseMoved(Event(NSEventTypeMouseMoved, 1990, 390));
    EXPECT_EQ(plugin.GetUI()->GetMouseCursor(), ECursor::SIZENWSE);
    view->mouseExited(Event(NSEventTypeMouseExited, 2010, 390));
    EXPECT_EQ(plugin.GetUI()->GetMouseCursor(), ECursor::ARROW);
}

TEST_F(EditorWindowTest, CachedDisplayInBackingPixels)
{
    // This is the screen's pixels per point, separate from the draw scale: the frame stays 1000 x
    // 200 points while the bitmap has twice as many pixels each way.
    NSScreen::mainScreen()->setBackingScaleFactor(2.0);
    NSView* view = Open();
    EXPECT_EQ(plugin.GetUI()->GetScreenScale(), 2.f);
    auto bitmap = view->bitmapImageRepForCachingDisplay();
    ASSERT_EQ(bitmap->pixelsWide(), 2000);
    ASSERT_EQ(bitmap->pixelsHigh(), 400);
    view->cacheDisplay(*bitmap);
    EXPECT_EQ(bitmap->pixelAt(600, 10), 0xFFFFFFFFu); // the white panel

    // mkstemps overwrites the X characters in place, so the path must be a writable array; 4 is
    // the length of the ".png" suffix it leaves alone.
    char path[] = "/tmp/igraphics-view-XXXXXX.png";
    const int fd = ::mkstemps(path, 4);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_TRUE(bitmap->writePNG(path));
    unsigned char signature[8] = {};
    std::FILE* file = std::fopen(path, "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fread(signature, 1, 8, file), 8u);
    std::fclose(file);
    std::remove(path);
    EXPECT_EQ(signature[1], 'P');
    EXPECT_EQ(signature[2], 'N');
    EXPECT_EQ(signature[3], 'G');
}

// Only the description matters here: it tells an object of this class from one made by another
// registration.
class TestViewFactory : public AUCocoaUIBase
{
public:
    std::uint32_t interfaceVersion() override { return 0; }
    NSView* uiViewForAudioUnit(AudioUnit, NSSize) override { return nullptr; }
    std::string description() override { return "Test View"; }
};

TEST(ViewClassRegistryTest, FindsClassesByNameWhileRegistered)
{
    EXPECT_EQ(NSCreateObjectOfClass("IGraphicsTest_View"), nullptr);
    {
        NSClassRegistration registration("IGraphicsTest_View",
                                         []() -> AUCocoaUIBase* { return new TestViewFactory; });
        ASSERT_TRUE(registration.registered());
        // A name already taken is refused and the first registration stays in force. This second
        // factory returns null, so if it had replaced the first, the object created below would be
        // null.
        NSClassRegistration duplicate("IGraphicsTest_View", []() -> AUCocoaUIBase* { return nullptr; });
        EXPECT_FALSE(duplicate.registered());
        auto object = NSCreateObjectOfClass("IGraphicsTest_View");
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->description(), "Test View");
        EXPECT_EQ(object->interfaceVersion(), 0u);
    }
    // Leaving the scope destroyed the registration, and the name went with it.
    EXPECT_FALSE(NSClassIsRegistered("IGraphicsTest_View"));
    EXPECT_EQ(NSCreateObjectOfClass(nullptr), nullptr);
}
} // namespace
