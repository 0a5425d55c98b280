// The view-factory class and the editor window as a host opens, closes and reopens it, and where the
// editor's context finds its resource files.
#include "EditorTestSupport.h"

#include "Quarnel_View.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
using namespace editor_test;
namespace fs = std::filesystem;

TEST(QuarnelViewTest, DescriptionAndInterfaceVersion)
{
    // The lookup goes by the string, so a name that matches no registered class shows up here as a
    // null object, not as a build error.
    auto object = NSCreateObjectOfClass("Quarnel_View");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->description(), "Quarnel View");
    EXPECT_EQ(object->description(), "Quarnel View");
    EXPECT_EQ(object->interfaceVersion(), 0u);
}

TEST(QuarnelViewTest, ViewInTheEditorsOwnSize)
{
    Instance instance;
    HostWindow window;
    // The 400 by 300 is only the size the host would like; the frame must still come out as 1000
    // by 200, the layout at draw scale 1.
    NSView* view = OpenEditor(instance.unit, window, {400, 300});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->frame().size.width, 1000);
    EXPECT_EQ(view->frame().size.height, 200);
    EXPECT_EQ(instance.plug->GetUI()->GetWindow(), view);
}

// A unit that serves no property at all, like another maker's unit.
AudioComponentPlugInInterface* SilentFactory(const AudioComponentDescription*)
{
    // Static, because the caller goes on using the block after this function has returned. Its
    // lookup answers null for each selector, so the unit opens but no later call finds a method.
    static AudioComponentPlugInInterface block{
        [](void*, AudioComponentInstance) -> OSStatus { return noErr; },
        [](void*) -> OSStatus { return noErr; }, [](SInt16) -> AudioComponentMethod { return nullptr; },
        nullptr};
    return &block;
}

TEST(QuarnelViewTest, NoViewForAUnitWithoutThePlugInObject)
{
    const AudioComponentDescription description{kAudioUnitType_Effect, 0x4e6f7065 /* Nope */, 0x566d7261, 0,
                                                0};
    CFStringRef name = CFStringCreateWithCString(nullptr, "Velmora: Silent", kCFStringEncodingUTF8);
    AudioComponent component = AudioComponentRegister(&description, name, 1, SilentFactory);
    CFRelease(name);
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(component, &unit), noErr);
    Quarnel_View factory;
    EXPECT_EQ(factory.init(), &factory);
    EXPECT_EQ(factory.uiViewForAudioUnit(unit, {400, 300}), nullptr);
    AudioComponentInstanceDispose(unit);
}

TEST(QuarnelViewTest, ReopensAtTheScaleOfTheClosing)
{
    Instance instance;
    HostWindow window;
    NSView* view = OpenEditor(instance.unit, window);
    ASSERT_NE(view, nullptr);
    // The corner handle dragged as far as it goes.
    view->mouseDown(Event(NSEventTypeLeftMouseDown, 990, 190));
    // 4000 points is four times the unscaled width of 1000, so the pointer asks for more than the
    // limit and the scale has to stop at 2.
    view->mouseDragged(Event(NSEventTypeLeftMouseDragged, 4000, 4000));
    view->mouseUp(Event(NSEventTypeLeftMouseUp, 4000, 4000));
    ASSERT_EQ(instance.plug->GetUI()->GetDrawScale(), 2.f);

    // Closing takes the user interface away while the plug-in object lives on, so the scale must
    // outlast the interface to be there for the next opening.
    view->removeFromSuperview();
    EXPECT_EQ(instance.plug->GetUI(), nullptr);

    NSView* again = OpenEditor(instance.unit, window);
    ASSERT_NE(again, nullptr);
    IGraphics* g = instance.plug->GetUI();
    EXPECT_EQ(g->GetDrawScale(), 2.f);
    EXPECT_EQ(again->frame().size.width, 2000);
    EXPECT_EQ(again->frame().size.height, 400);
    // One panel, then a label, a caption and a knob for each of nine parameters: 1 + 9 * 3 = 28.
    // The corner handle is not counted among them.
    EXPECT_EQ(g->NControls(), 28);
    // Control rectangles stay in units: the handle is still 10 by 10 at the corner of 1000 by 200,
    // though it now covers 20 by 20 points.
    EXPECT_EQ(g->GetCornerResizer()->GetRECT(), IRECT(990, 190, 1000, 200));

    // The reopened editor works at that scale: a drag on Flip's knob (points 600, 200) of 400 units up sets
    // Flip.
    Drag(again, 600, 200, -800);
    float flip = 0;
    ASSERT_EQ(AudioUnitGetParameter(instance.unit, kFlipIn, kAudioUnitScope_Global, 0, &flip), noErr);
    EXPECT_EQ(flip, 1.f);
}

// The editor's context with a file taken away from the bundle for the time of a case.
class EditorResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folders = &TestFolders();
        ASSERT_FALSE(folders->root.empty());
        graphics.reset(instance.plug->mMakeGraphicsFunc());
    }

    // Runs after a failed case too, so the files that other cases read come back under their own
    // names. A shared copy that was never made is no error.
    void TearDown() override
    {
        for (const auto& moved : hidden)
            fs::rename(moved.second, moved.first);
        std::error_code ignored;
        fs::remove(folders->shared + "/knob.svg", ignored);
    }

    void TakeFromBundle(const std::string& file)
    {
        const std::string path = folders->resources + "/" + file;
        fs::rename(path, path + ".away");
        // Recorded only once the rename has succeeded, since a failing rename throws; TearDown
        // then never tries to bring back a file that did not leave.
        hidden.emplace_back(path, path + ".away");
    }

    Instance instance;
    const Folders* folders = nullptr;
    // Declared after instance, so it is destroyed before the plug-in object that made it.
    std::unique_ptr<IGraphics> graphics;
    std::vector<std::pair<std::string, std::string>> hidden;
};

TEST_F(EditorResourcesTest, BundleFirstThenSharedFolderThenBarePath)
{
    const std::string bundleKnob = folders->resources + "/knob.svg";
    const std::string sharedKnob = folders->shared + "/knob.svg";
    EXPECT_EQ(graphics->LocateResource("knob.svg", "svg"), bundleKnob);
    EXPECT_EQ(graphics->LocateResource("Roboto-Regular.ttf", "ttf"),
              folders->resources + "/Roboto-Regular.ttf");
    // The extension is compared ignoring case; the file found carries the type's spelling.
    EXPECT_EQ(graphics->LocateResource("knob.SVG", "svg"), bundleKnob);
    // The file exists, but its extension is not the type asked for, and the bare name leads to no
    // file either.
    EXPECT_EQ(graphics->LocateResource("knob.svg", "ttf"), "");
    EXPECT_EQ(graphics->LocateResource("", "svg"), "");
    // Another extension is found only as a path of its own.
    EXPECT_EQ(graphics->LocateResource("knob.png", "svg"), "");
    EXPECT_EQ(graphics->LocateResource(bundleKnob.c_str(), "ttf"), bundleKnob);

    TakeFromBundle("knob.svg");
    // The shared folder holds no copy yet, so both places miss and the result is empty.
    EXPECT_EQ(graphics->LocateResource("knob.svg", "svg"), "");
    fs::copy_file(folders->resources + "/knobD.svg", sharedKnob);
    EXPECT_EQ(graphics->LocateResource("knob.svg", "svg"), sharedKnob);
    EXPECT_EQ(graphics->LocateResource("knob.Svg", "svg"), sharedKnob);
}

TEST_F(EditorResourcesTest, KnobDrawingLoadedFromTheSharedFolder)
{
    // The swap comes before the editor opens, so that the layout has only the shared copy to load
    // from.
    TakeFromBundle("knob.svg");
    fs::copy_file(folders->resources + "/knobD.svg", folders->shared + "/knob.svg");
    HostWindow window;
    NSView* view = OpenEditor(instance.unit, window);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(static_cast<ISVGKnobControl*>(instance.plug->GetUI()->GetControlWithTag(kAttackIn))
                    ->GetSVG()
                    .IsValid());
}

TEST_F(EditorResourcesTest, MissingFilesLeaveTheLayoutComplete)
{
    TakeFromBundle("knob.svg");
    TakeFromBundle("Roboto-Regular.ttf");
    HostWindow window;
    NSView* view = OpenEditor(instance.unit, window);
    ASSERT_NE(view, nullptr);
    IGraphics* g = instance.plug->GetUI();
    EXPECT_EQ(g->NControls(), 28);
    EXPECT_FALSE(static_cast<ISVGKnobControl*>(g->GetControlWithTag(kAttackIn))->GetSVG().IsValid());
    // Mode's knob stays valid without knob.svg: one missing drawing must not spoil the knobs that
    // use another.
    EXPECT_TRUE(static_cast<ISVGKnobControl*>(g->GetControlWithTag(kModeIn))->GetSVG().IsValid());
    const auto bitmap = Snapshot(view);
    EXPECT_EQ(bitmap->pixelAt(200, 5), 0xFFFFFFFFu);
}
} // namespace
