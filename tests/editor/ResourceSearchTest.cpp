// The search for resource files: bundle resources, then <Music>/<sub-path>/Resources, then the bare path;
// the first two only when the extension equals the type, ignoring case.
#include "ResourceSearch.h"
#include "ToolkitTestSupport.h"

#include <QuarnelPlatform/CFBundleRegistry.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
namespace fs = std::filesystem;
using namespace iplug::igraphics;

// Checks the search at two levels. Most cases call LocateResourceFile directly with a
// ResourceLocations value that SetUp points at a temporary folder tree, changing single fields to
// switch places off or move them. The last case goes through IGraphicsMac, which has to arrive at
// the same places from a bundle identifier, the HOME variable and the shared sub-path.
class ResourceSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place; root is taken from
        // it afterwards.
        char pattern[] = "/tmp/igraphics-resources-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        bundle = root + "/Quarnel.component";
        resources = bundle + "/Contents/Resources";
        shared = root + "/Music/Quarnel/Resources";
        appResources = root + "/Host.app/Contents/Resources";
        for (const std::string& dir : {resources, shared, appResources, root + "/bare"})
            fs::create_directories(dir);
        const std::string svg = toolkit_test::kResourcesDir + "/knob.svg";
        // The spread lets an expected path tell which place won: knobD.svg is in bundle and shared
        // folder, knob.svg is missing from the bundle. Each file has the same SVG contents, even
        // the .ttf and .txt, as the search goes by name.
        for (const std::string& file :
             {resources + "/knobD.svg", resources + "/Roboto-Regular.ttf", shared + "/knob.svg",
              shared + "/knobD.svg", appResources + "/knob.svg", root + "/bare/knob.svg",
              root + "/bare/notes.txt"})
            fs::copy_file(svg, file);
        fs::create_directories(shared + "/folder.svg");

        where.bundleFound = true;
        where.bundleResourcesPath = resources;
        where.bundlePath = bundle;
        where.musicFolder = root + "/Music";
        where.sharedResourcesSubPath = "Quarnel";
    }

    void TearDown() override { fs::remove_all(root); }

    std::string root, bundle, resources, shared, appResources;
    ResourceLocations where;
};

TEST_F(ResourceSearchTest, PlacesInOrder)
{
    const struct
    {
        std::string file, type, expected;
    } cases[] = {
        {"", "svg", ""},
        {"knobD.svg", "svg", resources + "/knobD.svg"}, // the bundle comes first
        {"knob.svg", "svg", shared + "/knob.svg"},      // missing from the bundle
        {"knobD.SVG", "svg", resources + "/knobD.svg"}, // the type's letter case is used
        {"knob.Svg", "svg", shared + "/knob.svg"},
        {"Roboto-Regular.ttf", "ttf", resources + "/Roboto-Regular.ttf"},
        {"missing.svg", "svg", ""},
        {"knob", "svg", ""},     // no extension
        {"knob.svg", "ttf", ""}, // another type: only as a path of its own
        {root + "/bare/notes.txt", "svg", root + "/bare/notes.txt"},
        {root + "/bare/knob.svg", "ttf", root + "/bare/knob.svg"},
        {root + "/bare/knob.svg", "svg", shared + "/knob.svg"}, // the shared place uses the last component
        {"folder.svg", "svg", ""},                              // a folder is no file
    };
    // The bare path comes last even if it exists: bare/knob.svg asked for as svg yields the shared
    // copy, while as ttf it skips both folders and is returned itself.
    for (const auto& c : cases)
        EXPECT_EQ(LocateResourceFile(c.file, c.type, where), c.expected) << c.file << " as " << c.type;
}

TEST_F(ResourceSearchTest, WithoutBundleOrMusicFolder)
{
    where.bundleFound = false;
    // bundleResourcesPath is still filled in here; the flag alone switches the bundle off.
    EXPECT_EQ(LocateResourceFile("knobD.svg", "svg", where), shared + "/knobD.svg");
    where.musicFolder.clear();
    EXPECT_EQ(LocateResourceFile("knobD.svg", "svg", where), "");
    EXPECT_EQ(LocateResourceFile(root + "/bare/knob.svg", "svg", where), root + "/bare/knob.svg");
}

TEST_F(ResourceSearchTest, AUv3HostUsesTheAppResources)
{
    where.hostIsAUv3 = true;
    where.bundlePath = root + "/Host.app/Contents/PlugIns/Quarnel.appex";
    // The resources are found from bundlePath by dropping PlugIns/Quarnel.appex and adding
    // Resources. bundleResourcesPath plays no part: it still names a folder holding knobD.svg, yet
    // the next check expects the shared copy.
    EXPECT_EQ(LocateResourceFile("knob.svg", "svg", where), appResources + "/knob.svg");
    EXPECT_EQ(LocateResourceFile("knobD.svg", "svg", where), shared + "/knobD.svg");
}

TEST_F(ResourceSearchTest, ContextFindsItsBundleThroughItsIdentifier)
{
    ASSERT_NE(
        QuarnelCFBundleRegister("com.velmora.test.audiounit.IGraphics", bundle.c_str(), resources.c_str()),
        nullptr);
    const char* oldHome = std::getenv("HOME");
    // Copied before setenv, which may invalidate the string getenv returned; after that, oldHome
    // serves only as a null test.
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", root.c_str(), 1);

    toolkit_test::FakeDelegate dlg;
    IGraphicsMac g(dlg, 1000, 200, 60, 1.f);
    g.SetBundleID("com.velmora.test.audiounit.IGraphics");
    g.SetSharedResourcesSubPath("Quarnel");
    EXPECT_EQ(g.LocateResource("knobD.svg", "svg"), resources + "/knobD.svg");
    EXPECT_EQ(g.LocateResource("knob.svg", "svg"), shared + "/knob.svg");
    EXPECT_TRUE(g.LoadSVG("knob.svg").IsValid());
    g.SetBundleID("com.velmora.test.not.loaded");
    EXPECT_EQ(g.LocateResource("knobD.svg", "svg"), shared + "/knobD.svg");

    // HOME belongs to the whole process, so later tests would see the temporary folder. Only
    // EXPECT checks follow the change, so a failed one still gets here.
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}
} // namespace
