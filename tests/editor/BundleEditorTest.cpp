// The editor of the built Quarnel.component, as a host opens it: the view class comes with the bundle,
// and auhost's editor command writes the view as a PNG after its settings and mouse events.
#include "Commands.h"

#include <AudioToolbox/AudioToolbox.h>
#include <AudioUnit/AUCocoaUIView.h>
#include <Cocoa/Cocoa.h>

#include <cairo.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Before the first discovery, the build's folder (and only it) is searched.
const bool kSearchPathSet = ::setenv("AU_COMPONENT_PATH", QUARNEL_COMPONENTS_DIR, 1) == 0;

// Type, subtype and manufacturer must all match; the zero flags and mask keep the component's
// flags out of the search.
constexpr AudioComponentDescription kQuarnel{kAudioUnitType_Effect, 0x516b376e /* Qk7n */,
                                             0x566d7261 /* Vmra */, 0, 0};

// Takes the host's route in order: find the component, open a unit, ask it for bundle and class
// name, make the factory by that name, let it build the view, and draw. Each ASSERT guards a value
// that the next step uses.
TEST(BundleEditorTest, ViewClassOfTheBundle)
{
    // The variable is set during static initialisation, before a test body runs. Checking it here
    // keeps a failed setenv from showing up later as a missing component.
    ASSERT_TRUE(kSearchPathSet);
    AudioComponent component = AudioComponentFindNext(nullptr, &kQuarnel);
    ASSERT_NE(component, nullptr) << "Quarnel.component not built in " << QUARNEL_COMPONENTS_DIR;
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(component, &unit), noErr);

    AudioUnitCocoaViewInfo info{};
    UInt32 size = sizeof info;
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size),
              noErr);
    UInt8 path[PATH_MAX] = {};
    // The true argument resolves the URL to an absolute path.
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(info.mCocoaAUViewBundleLocation, true, path, sizeof path));
    // canonical follows symbolic links and drops dot segments, so two spellings of one folder
    // compare equal. It throws if either path does not exist.
    EXPECT_EQ(fs::canonical(reinterpret_cast<char*>(path)), fs::canonical(QUARNEL_BUNDLE_DIR));
    char className[64] = {};
    ASSERT_TRUE(
        CFStringGetCString(info.mCocoaAUViewClass[0], className, sizeof className, kCFStringEncodingUTF8));
    EXPECT_STREQ(className, "Quarnel_View");
    // The caller owns both references the property returned. They go only after their last use;
    // className is a copy in a local buffer and stays valid for the factory below.
    CFRelease(info.mCocoaAUViewBundleLocation);
    CFRelease(info.mCocoaAUViewClass[0]);

    auto factory = NSCreateObjectOfClass(className);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->description(), "Quarnel View");
    EXPECT_EQ(factory->interfaceVersion(), 0u);

    NSView* content = new NSView({{0, 0}, {2000, 400}});
    // The preferred size of 400 by 300 is not taken over: the checks below expect the editor's own
    // 1000 by 200.
    NSView* view = factory->uiViewForAudioUnit(unit, {400, 300});
    ASSERT_NE(view, nullptr);
    content->addSubview(view);
    EXPECT_EQ(view->frame().size.width, 1000);
    EXPECT_EQ(view->frame().size.height, 200);
    auto bitmap = view->bitmapImageRepForCachingDisplay();
    view->cacheDisplay(*bitmap);
    // x 200 lies in the gap between the first knob column (20 to 180) and the second (from 220),
    // and y 5 is above both, so only the panel can show here.
    EXPECT_EQ(bitmap->pixelAt(200, 5), 0xFFFFFFFFu);
    int ring = 0; // the Mode knob's ring, crossed on the way down from its top
    // x 100 is the middle of the first column. The walk starts at the column's top edge and stops
    // just short of its centre at y 100, so it must cross the ring once.
    for (int y = 20; y < 100; ++y)
        ring += bitmap->pixelAt(100, y) != 0xFFFFFFFFu;
    EXPECT_GT(ring, 2);
    // The view leaves its parent and the parent is released while the unit is still open; the unit
    // is disposed last.
    view->removeFromSuperview();
    content->release();
    EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
}

// A PNG read back: its size and whether a rectangle of it (in points at `scale`) holds more than white.
struct Png
{
    // On failure cairo returns a surface in an error state, not null, so Valid() can ask for its
    // status and the destructor can destroy it in either case.
    explicit Png(const std::string& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Png() { cairo_surface_destroy(surface); }
    // The struct owns its surface; a copy would destroy the same one twice.
    Png(const Png&) = delete;
    Png& operator=(const Png&) = delete;

    bool Valid() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int Width() const { return cairo_image_surface_get_width(surface); }
    int Height() const { return cairo_image_surface_get_height(surface); }

    // Counts pixels in a half-open rectangle whose edges are truncated to whole pixels. At scale
    // 0.5, the column from 220 to 380 becomes x 110 to 189. Right and bottom are clipped to the
    // image, left and top are not, so they must not be negative.
    int NonWhite(double left, double top, double right, double bottom, double scale) const
    {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // Rows are stepped by the stride in bytes, which may be larger than four times the width.
        const int stride = cairo_image_surface_get_stride(surface);
        int n = 0;
        for (int y = static_cast<int>(top * scale); y < static_cast<int>(bottom * scale) && y < Height(); ++y)
            for (int x = static_cast<int>(left * scale); x < static_cast<int>(right * scale) && x < Width();
                 ++x)
            {
                // Copying the four bytes avoids an aliasing cast. Opaque white has all bits set,
                // so the comparison does not depend on byte order, and a transparent pixel counts
                // as drawn.
                std::uint32_t p = 0;
                std::memcpy(&p, data + y * stride + 4 * x, 4);
                n += p != 0xFFFFFFFFu;
            }
        return n;
    }

    cairo_surface_t* surface;
};

// One run of the editor command and the picture it must give. The name becomes part of the test's
// name, so it has to be unique and made of letters, digits or underscores.
struct EditorCase
{
    const char* name;
    std::vector<std::string> args;
    int width, height;
    double scale;                   // pixels per unit in the PNG
    // Needs five entries, since the test indexes 0 to 4 without a bounds check.
    std::vector<bool> drawnColumns; // knob drawing in columns one to five
};

class AuhostEditorTest : public ::testing::TestWithParam<EditorCase>
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array. A fresh
        // folder for each case is what lets the test count the files in it.
        char pattern[] = "/tmp/quarnel-auhost-editor-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    // Runs even if SetUp failed; dir is then empty and there is nothing to remove.
    void TearDown() override { fs::remove_all(dir); }

    std::string dir;
};

TEST_P(AuhostEditorTest, WritesTheView)
{
    const EditorCase& c = GetParam();
    const std::string png = dir + "/editor.png";
    std::vector<std::string> args{png, "--unit", "aufx", "Qk7n", "Vmra"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(auhost::RunEditor(args), 0);
    // The screen object is shared and not owned by the test, so its factor is put back to 1 for
    // the next case.
    NSScreen::mainScreen()->setBackingScaleFactor(1.0);

    const Png image(png);
    ASSERT_TRUE(image.Valid());
    EXPECT_EQ(image.Width(), c.width);
    EXPECT_EQ(image.Height(), c.height);
    // The strip ends two units above the knob columns, which start at y 20.
    EXPECT_EQ(image.NonWhite(0, 0, 1000, 18, c.scale), 0) << "the white panel";
    for (int col = 0; col < 5; ++col)
    {
        // Columns are 160 wide and 200 apart, so the fifth spans 820 to 980. At scale 1 the corner
        // handle starts right there and is not counted. At 0.5 it is 40 units wide and reaches
        // into that column, which those cases expect to be drawn anyway.
        const double left = 20 + 200 * col;
        const int drawn = image.NonWhite(left, 20, left + 160, 180, c.scale);
        if (c.drawnColumns[static_cast<std::size_t>(col)])
            EXPECT_GT(drawn, 500) << "column " << col + 1;
        else
            EXPECT_EQ(drawn, 0) << "column " << col + 1;
    }
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// Columns expected to be drawn: the first two for C&S, three for L&H, all five for L&S.
const std::vector<bool> kModeFlip{true, true, false, false, false};
const std::vector<bool> kThree{true, true, true, false, false};
const std::vector<bool> kAll{true, true, true, true, true};

// In HostChange the click at 5,5 hits bare panel and puts an event ahead of the setting. In the
// handle cases, -95 moves the pointer from y 190 to 95, half the distance from the top, hence
// scale 0.5; the handle's point 990,190 is then at 495,95, where the double-click goes. The
// double-click on Mode starts from L&S and must fall back to two columns.
INSTANTIATE_TEST_SUITE_P(
    Cases, AuhostEditorTest,
    ::testing::Values(
        EditorCase{"CentreSide", {"--set", "Mode=C&S"}, 1000, 200, 1, kModeFlip},
        EditorCase{"LowHigh", {"--set", "Mode=L&H"}, 1000, 200, 1, kThree},
        EditorCase{"LoudSoftOnADenseScreen", {"--set", "Mode=L&S", "--scale", "2"}, 2000, 400, 2, kAll},
        // A host change while open keeps the groups; a drag on the Mode knob re-applies them.
        EditorCase{"HostChange", {"--click", "5,5", "--set", "Mode=A&S"}, 1000, 200, 1, kModeFlip},
        EditorCase{"HostChangeThenModeDrag",
                   {"--click", "5,5", "--set", "Mode=A&S", "--drag", "100,100,-1"},
                   1000,
                   200,
                   1,
                   kAll},
        EditorCase{
            "ModeDoubleClick", {"--set", "Mode=L&S", "--dblclick", "100,100"}, 1000, 200, 1, kModeFlip},
        EditorCase{"ModeWheel", {"--wheel", "100,100,1"}, 1000, 200, 1, kThree},
        EditorCase{"ModeWheelTwice", {"--wheel", "100,100,1", "--wheel", "100,100,1"}, 1000, 200, 1, kAll},
        // The corner handle: dragged to half size; a double-click on it then changes nothing.
        EditorCase{"HandleDrag", {"--set", "Mode=L&S", "--drag", "990,190,-95"}, 500, 100, 0.5, kAll},
        EditorCase{"HandleDoubleClick",
                   {"--set", "Mode=L&S", "--drag", "990,190,-95", "--dblclick", "495,95"},
                   500,
                   100,
                   0.5,
                   kAll}),
    [](const ::testing::TestParamInfo<EditorCase>& p) { return std::string(p.param.name); });

TEST(AuhostEditorErrorsTest, BadArgumentsWriteNothing)
{
    const std::string png = "/tmp/quarnel-auhost-editor-never.png";
    // In turn: no output path, a click without y, a drag without its distance, a wheel amount that
    // is no number, a zero scale, an unknown option and a second output path.
    const std::vector<std::vector<std::string>> usage{{},
                                                      {png, "--click", "1"},
                                                      {png, "--drag", "1,2"},
                                                      {png, "--wheel", "1,2,x"},
                                                      {png, "--scale", "0"},
                                                      {png, "--shake"},
                                                      {png, png}};
    for (const auto& args : usage)
        EXPECT_THROW(auhost::RunEditor(args), auhost::UsageError) << args.size();
    // Here the options are well formed and the setting itself is refused, which is reported by a
    // different exception type.
    EXPECT_THROW(auhost::RunEditor({png, "--unit", "aufx", "Qk7n", "Vmra", "--set", "Colour=red"}),
                 auhost::Failure);
    // All the calls name the same path, so one check at the end covers them.
    EXPECT_FALSE(fs::exists(png));
}
} // namespace
