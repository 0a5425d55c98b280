// Discovery: search folders, bundles that cannot serve, two components in one bundle, a wrong factory,
// executables that do not load, folders and bundles reached twice.
#include "ComponentScan.h"
#include "BinaryPlists.h"
#include "TestGainProperties.h"

#include <AudioToolbox/AudioUnit.h>
#include <QuarnelPlatform/FourCharCode.h>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pthread.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using quarnel::au::ComponentInfo;

namespace
{
// Type, manufacturer and version are the same for every entry, so tests tell entries apart by
// subtype or name. The arguments are pasted in unescaped and must not contain XML markup.
std::string Entry(const char* subtype, const char* factory, const char* name = "Tests: Unit")
{
    std::ostringstream s;
    s << "<dict><key>type</key><string>aufx</string><key>subtype</key><string>" << subtype
      << "</string><key>manufacturer</key><string>Qtst</string><key>name</key><string>" << name
      << "</string><key>version</key><integer>7</integer><key>factoryFunction</key><string>" << factory
      << "</string></dict>";
    return s.str();
}

// The executable is called Unit to match the file that MakeBundle puts in Contents/MacOS. Entries
// can be several Entry results joined together, or none.
std::string Plist(const std::string& entries, const char* identifier = "com.quarnel.tests.scan")
{
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
               "<key>CFBundleExecutable</key><string>Unit</string><key>CFBundleIdentifier</key><string>") +
           identifier + "</string><key>AudioComponents</key><array>" + entries + "</array></dict></plist>";
}

std::string Repeated(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// A property list nesting `open` `levels` deep, each level closed by `close`.
std::string Nested(const std::string& open, const std::string& close, int levels)
{
    // With levels 2 this gives open, open, close, close inside one plist element.
    return "<plist version=\"1.0\">" + Repeated(open, levels) + Repeated(close, levels) + "</plist>";
}

// Runs f on a thread with a small stack, as a host's worker thread may have (musl's default is 128 KiB):
// there libplist's recursion overflows on some ten thousand levels.
template <typename F> void OnSmallStack(F f)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer pthread_create needs. The
    // callable travels by address through arg, which holds because the thread is joined before f
    // goes out of scope.
    auto run = [](void* arg) -> void*
    {
        (*static_cast<F*>(arg))();
        return nullptr;
    };
    // The result is kept so that the attributes are destroyed before the assertion, which may
    // return early.
    const int created = pthread_create(&thread, &attr, run, &f);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(created, 0);
    pthread_join(thread, nullptr);
}

// Gives each test a folder of its own under /tmp, so bundles from one test cannot turn up in
// another's scan.
class ComponentScan : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/quarnel-scan-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    // remove_all deletes a symlink itself and not what it points to, so the links some tests make
    // to /dev/zero or back to root do no harm here.
    void TearDown() override { fs::remove_all(root); }

    // A bundle in root; a null plist leaves Info.plist out.
    fs::path MakeBundle(const std::string& name, const char* plist, bool withExecutable = true)
    {
        const fs::path bundle = root / name;
        fs::create_directories(bundle / "Contents" / "MacOS");
        fs::create_directories(bundle / "Contents" / "Resources");
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // any scan reads it.
        if (plist != nullptr)
            std::ofstream(bundle / "Contents" / "Info.plist") << plist;
        // Copies a real loadable component, so a test can go on from finding the bundle to
        // creating an instance.
        if (withExecutable)
            fs::copy_file(QUARNEL_TEST_GAIN_EXECUTABLE, bundle / "Contents" / "MacOS" / "Unit");
        return bundle;
    }

    std::vector<ComponentInfo> Scan(std::vector<std::string> folders = {})
    {
        // Drops what an earlier scan reported, so diagnostics describes just the latest one.
        diagnostics.str("");
        if (folders.empty())
            folders = {root.string()};
        return quarnel::au::ScanComponentFolders(folders, diagnostics);
    }

    fs::path root;
    std::ostringstream diagnostics;
};

// A folder that does not exist must give neither a component nor a message, unlike a bundle that
// is there but broken.
TEST_F(ComponentScan, MissingFoldersAreSilentlyPassedOver)
{
    std::ostringstream out;
    EXPECT_TRUE(
        quarnel::au::ScanComponentFolders({(root / "absent").string(), "/nonexistent/x"}, out).empty());
    EXPECT_EQ(out.str(), "");
}

// One way for a bundle to be unusable, with a part of the message expected for it. The pointers
// are borrowed, so the text behind them must outlive the tests.
struct BrokenBundle
{
    const char* name;
    const char* plist; // null: no Info.plist
    bool executable;
    const char* message;
    void (*makeInfoPlist)(const fs::path& path) = nullptr; // in place of a plist
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const BrokenBundle& c, std::ostream* os)
{
    *os << c.name;
}

// Uses WithParamInterface because ComponentScan already derives from testing::Test; TestWithParam
// would bring in a second Test base.
class ComponentScanBroken : public ComponentScan, public testing::WithParamInterface<BrokenBundle>
{
};

TEST_P(ComponentScanBroken, IsSkippedWithOneClearLine)
{
    const BrokenBundle& c = GetParam();
    const fs::path bundle = MakeBundle("Broken.component", c.plist, c.executable);
    // Runs after MakeBundle, which creates the Contents folder the new file goes into.
    if (c.makeInfoPlist != nullptr)
        c.makeInfoPlist(bundle / "Contents" / "Info.plist");
    MakeBundle("Good.component", Plist(Entry("good", "TestGain_Factory")).c_str());
    std::vector<ComponentInfo> found;
    // The scan runs on the small stack so that parsing which recurses once per level would crash
    // here, even if a larger main stack would have hidden it.
    OnSmallStack([&] { found = Scan(); });
    ASSERT_EQ(found.size(), 1u) << "the good bundle beside it is still found";
    EXPECT_EQ(found[0].description.componentSubType, 0x676F6F64u); // 'good'
    const std::string text = diagnostics.str();
    // One newline in the whole output means one line for the broken bundle and nothing about the
    // good one.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find(bundle.string()), std::string::npos) << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
}

// Three characters where a code needs four. These strings have static storage, so the c_str()
// pointers kept in the cases below stay valid while the tests run.
const std::string kShortSubtype = Plist(Entry("abc", "TestGain_Factory"));
// Leaves out name and version as well, yet the message expected is about the missing factory.
const std::string kNoFactory = Plist(
    "<dict><key>type</key><string>aufx</string><key>subtype</key><string>abcd</string><key>manufacturer</key>"
    "<string>Qtst</string></dict>");
// The AudioComponents key is present with an empty array, and is expected to be reported like a
// missing one.
const std::string kNoEntries = Plist("");
// 3 MB: libplist's recursive free overflows even the main thread's stack.
const std::string kOver1MiB = Nested("<array>", "</array>", 200000);
// Under 1 MiB each, and each nesting 15000 levels however its close tags are dressed up.
const std::string kDeepArrays = Nested("<array>", "</array>", 15000);
// Each level takes 25 bytes, so 15000 levels come to about 375 KB: well under the size limit,
// which leaves the depth check to refuse it.
const std::string kDeepDicts = Nested("<dict><key>k</key>", "</dict>", 15000);
// A depth count that took the close tag inside the comment for a real one would go up and down by
// one at each level and stay near zero.
const std::string kClosesInComments = Nested("<array><!-- > </array> -->", "</array>", 15000);
// Here the false close tag is character data, which must not lower the depth either.
const std::string kClosesInCdata =
    Nested("<array><string><![CDATA[> </array>]]></string>", "</array>", 15000);
// The > inside the quotes does not end the tag, so a scanner must follow the quoting to find where
// the tag really stops.
const std::string kClosesInAttributes = Nested("<array x=\"></array>\">", "</array>", 15000);
// A processing instruction ends at ?> and not at the first >, so the close tag within it does not
// count.
const std::string kClosesInInstructions = Nested("<array><?x ></array>?>", "</array>", 15000);
// The false close tags come before the first array. A counter that let them take it down to -15000
// would climb back to just 0 at the deepest level and see no excess.
const std::string kClosesInADoctype =
    "<!DOCTYPE plist [" + Repeated("</array>", 15000) + "]>" + Nested("<array>", "</array>", 15000);

using quarnel_test::BinaryArrayChain;

// Binary mode and a string with its own length keep zero bytes and newlines as they are.
void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}
void MakeDeepBinary(const fs::path& path)
{
    WriteBytes(path, BinaryArrayChain(20000));
}
void MakeSelfContainingBinary(const fs::path& path)
{
    WriteBytes(path, BinaryArrayChain(1, 1, true));
}
// 40 is below the limit of 64, and the case expects the invalid-list message and not the one about
// depth.
void MakeSharedBinary(const fs::path& path)
{
    WriteBytes(path, BinaryArrayChain(40, 2));
}
// A binary property list has an 8-byte header and ends with a 32-byte trailer, so 30 bytes cannot
// hold a whole one.
void MakeTruncatedBinary(const fs::path& path)
{
    WriteBytes(path, BinaryArrayChain(3).substr(0, 30));
}

// Opening a FIFO for reading blocks until a writer comes, and none does here. The scan has to look
// at the kind of file before opening it, or this test would hang.
void MakeFifo(const fs::path& path)
{
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
}
// Reading /dev/zero never reaches an end, so a scan that read to the end of the file would not
// return. The check has to look through the symlink at its target.
void LinkToDevZero(const fs::path& path)
{
    fs::create_symlink("/dev/zero", path);
}

// Cases that make their own Info.plist pass a null plist, so that MakeBundle leaves the path free:
// mkfifo and create_symlink fail on a name that already exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComponentScanBroken,
    testing::Values(
        BrokenBundle{"NoInfoPlist", nullptr, true, "Info.plist is missing"},
        BrokenBundle{"Garbage", "this is <not a plist", true, "not a valid property list"},
        BrokenBundle{"RootIsArray", "<plist version=\"1.0\"><array/></plist>", true,
                     "not a valid property list"},
        BrokenBundle{"NoBundleExecutable", "<plist version=\"1.0\"><dict/></plist>", true,
                     "no CFBundleExecutable"},
        BrokenBundle{"ShortSubtype", kShortSubtype.c_str(), true, "four-character \"subtype\""},
        BrokenBundle{"NoFactory", kNoFactory.c_str(), true, "no \"factoryFunction\""},
        BrokenBundle{"NoEntries", kNoEntries.c_str(), true, "no AudioComponents"},
        BrokenBundle{"InfoPlistIsAFifo", nullptr, true, "Info.plist is not a regular file", MakeFifo},
        BrokenBundle{"InfoPlistLinksToDevZero", nullptr, true, "Info.plist is not a regular file",
                     LinkToDevZero},
        BrokenBundle{"Over1MiB", kOver1MiB.c_str(), true, "larger than 1 MiB"},
        BrokenBundle{"DeepArrays", kDeepArrays.c_str(), true, "deeper than 64 levels"},
        BrokenBundle{"DeepDicts", kDeepDicts.c_str(), true, "deeper than 64 levels"},
        BrokenBundle{"ClosesInComments", kClosesInComments.c_str(), true, "deeper than 64 levels"},
        BrokenBundle{"ClosesInCdata", kClosesInCdata.c_str(), true, "deeper than 64 levels"},
        BrokenBundle{"ClosesInAttributes", kClosesInAttributes.c_str(), true, "deeper than 64 levels"},
        BrokenBundle{"ClosesInInstructions", kClosesInInstructions.c_str(), true, "deeper than 64 levels"},
        BrokenBundle{"ClosesInADoctype", kClosesInADoctype.c_str(), true, "deeper than 64 levels"},
        BrokenBundle{"DeepBinary", nullptr, true, "deeper than 64 levels", MakeDeepBinary},
        BrokenBundle{"SelfContainingBinary", nullptr, true, "not a valid property list",
                     MakeSelfContainingBinary},
        BrokenBundle{"TruncatedBinary", nullptr, true, "not a valid property list", MakeTruncatedBinary},
        BrokenBundle{"SharedObjectsExpanding", nullptr, true, "not a valid property list", MakeSharedBinary}),
    [](const testing::TestParamInfo<BrokenBundle>& param) { return param.param.name; });

// Bundles often carry their Info.plist in the binary form.
TEST_F(ComponentScan, BinaryInfoPlistIsRead)
{
    // Starts from the same XML as the other tests and lets libplist convert it, so the two forms
    // carry the same content.
    const std::string xml = Plist(Entry("bina", "TestGain_Factory"));
    plist_t tree = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &tree);
    ASSERT_NE(tree, nullptr);
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(tree, &bin, &length);
    plist_free(tree);
    ASSERT_NE(bin, nullptr);
    const fs::path bundle = MakeBundle("Binary.component", nullptr);
    // The length is passed because binary data can contain zero bytes, at which a plain C string
    // would end.
    WriteBytes(bundle / "Contents" / "Info.plist", std::string(bin, length));
    // plist_to_bin allocates the buffer and leaves it to the caller, and the string above has
    // already copied it.
    free(bin);
    const std::vector<ComponentInfo> found = Scan();
    ASSERT_EQ(found.size(), 1u) << diagnostics.str();
    EXPECT_EQ(found[0].description.componentSubType, 0x62696E61u); // 'bina'
    EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(ComponentScan, BundleWithoutExecutableIsSkipped)
{
    // The last argument leaves Contents/MacOS empty, so the scan itself must notice the missing
    // file, before anything tries to load it.
    MakeBundle("NoExe.component", Plist(Entry("noex", "TestGain_Factory")).c_str(), false);
    EXPECT_TRUE(Scan().empty());
    EXPECT_NE(diagnostics.str().find("Contents/MacOS/Unit is missing"), std::string::npos)
        << diagnostics.str();
}

TEST_F(ComponentScan, TwoComponentsInOneBundleAreBothFoundAndEachGetsItsDescription)
{
    const fs::path bundle =
        MakeBundle("Pair.component", Plist(Entry("one1", "TestGain_Factory", "Tests: One") +
                                               Entry("two2", "TestGain_Factory", "Tests: Two"),
                                           "com.quarnel.tests.pair")
                                         .c_str());
    // Has no Info.plist, which would be reported for a .component bundle. The empty diagnostics
    // below show that the scan passes over other names in silence.
    MakeBundle("Ignored.txt", nullptr, false);
    std::vector<ComponentInfo> found = Scan();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(diagnostics.str(), "");
    // Components of one bundle come in the order of their entries.
    EXPECT_EQ(found[0].name, "Tests: One");
    EXPECT_EQ(found[1].name, "Tests: Two");
    EXPECT_EQ(found[0].version, 7u);
    EXPECT_EQ(found[0].executablePath, found[1].executablePath);
    EXPECT_EQ(found[0].resourcesPath, (bundle / "Contents" / "Resources").string());
    EXPECT_EQ(found[0].identifier, "com.quarnel.tests.pair");

    for (ComponentInfo& info : found)
    {
        // Copied first, because info is moved from on the next line.
        const AudioComponentDescription expected = info.description;
        AudioComponent component = quarnel::au::AddDiscoveredComponent(std::move(info));
        AudioUnit unit = nullptr;
        ASSERT_EQ(AudioComponentInstanceNew(component, &unit), noErr);
        AudioComponentDescription received{};
        UInt32 size = sizeof received;
        // Both entries name the same factory function, so the subtype is what shows which
        // description the factory was given for this instance.
        ASSERT_EQ(AudioUnitGetProperty(unit, kTestGainProperty_FactoryDescription, kAudioUnitScope_Global, 0,
                                       &received, &size),
                  noErr);
        EXPECT_EQ(received.componentSubType, expected.componentSubType);
        EXPECT_EQ(received.componentManufacturer, 0x51747374u); // 'Qtst'
        EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
    }
    // Loading registered the bundle under its identifier.
    CFBundleRef registered = CFBundleGetBundleWithIdentifier(CFSTR("com.quarnel.tests.pair"));
    // A Get function lends the bundle, so it is not released, while the URL from the Copy function
    // below is. Both units are already disposed of, yet the bundle is still registered.
    ASSERT_NE(registered, nullptr);
    CFURLRef url = CFBundleCopyBundleURL(registered);
    char path[1024];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path));
    EXPECT_EQ(std::string(path), bundle.string());
    CFRelease(url);
}

TEST_F(ComponentScan, WrongFactoryNameFailsTheInstanceOnceAndTheComponentIsThenPassedOver)
{
    // The scan lists this component all the same; the wrong factory name comes to light when an
    // instance is asked for.
    MakeBundle("Wrong.component", Plist(Entry("wrng", "NoSuch_Factory"), "com.quarnel.tests.wrong").c_str());
    std::vector<ComponentInfo> found = Scan();
    ASSERT_EQ(found.size(), 1u);
    const AudioComponentDescription description = found[0].description;
    AudioComponent component = quarnel::au::AddDiscoveredComponent(std::move(found[0]));
    // The component can be found before the first failure, which gives the null result at the end
    // its meaning.
    ASSERT_EQ(AudioComponentFindNext(nullptr, &description), component);

    AudioUnit unit = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(AudioComponentInstanceNew(component, &unit), kAudioUnitErr_FailedInitialization);
    // The second attempt must fail with the same code but add no second message.
    EXPECT_EQ(AudioComponentInstanceNew(component, &unit), kAudioUnitErr_FailedInitialization);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(unit, nullptr);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
    EXPECT_NE(messages.find("\"NoSuch_Factory\" not found"), std::string::npos) << messages;
    // After the failure the search no longer offers the component, so a host that enumerates
    // components will not come across it again.
    EXPECT_EQ(AudioComponentFindNext(nullptr, &description), nullptr);
}

// An executable that dlopen refuses.
void BreakExecutable(const fs::path& bundle)
{
    // Overwrites the copied executable but leaves a regular file in place, so the scan still lists
    // the bundle and the failure waits until loading.
    std::ofstream(bundle / "Contents" / "MacOS" / "Unit", std::ios::trunc) << "not a shared object";
}

TEST_F(ComponentScan, BundleWhoseExecutableFailsToLoadDoesNotHideAGoodOneWithItsIdentifier)
{
    const char* id = "com.quarnel.tests.shadowed";
    // The A and B prefixes fix the order: the test takes found[0] as the broken bundle and
    // found[1] as the good one.
    BreakExecutable(MakeBundle("A-Broken.component", Plist(Entry("shd1", "TestGain_Factory"), id).c_str()));
    const fs::path good =
        MakeBundle("B-Good.component", Plist(Entry("shd2", "TestGain_Factory"), id).c_str());
    std::vector<ComponentInfo> found = Scan();
    ASSERT_EQ(found.size(), 2u);
    AudioComponent broken = quarnel::au::AddDiscoveredComponent(std::move(found[0]));
    AudioComponent working = quarnel::au::AddDiscoveredComponent(std::move(found[1]));

    AudioUnit unit = nullptr;
    testing::internal::CaptureStderr();
    // The broken bundle has to be tried first. If its failed load kept the shared identifier, the
    // working bundle would be hidden, and the URL looked up below would be the wrong one.
    EXPECT_EQ(AudioComponentInstanceNew(broken, &unit), kAudioUnitErr_FailedInitialization);
    // Ends the capture and drops the text, since the wording is not what this test is about.
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(AudioComponentInstanceNew(working, &unit), noErr);
    EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);

    CFStringRef identifier = CFStringCreateWithCString(nullptr, id, kCFStringEncodingUTF8);
    CFURLRef url = CFBundleCopyBundleURL(CFBundleGetBundleWithIdentifier(identifier));
    char path[1024];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path));
    EXPECT_EQ(std::string(path), good.string());
    CFRelease(url);
    CFRelease(identifier);
}

TEST_F(ComponentScan, ExecutableThatFailsToLoadIsReportedOnceForAllItsComponents)
{
    BreakExecutable(MakeBundle("Unloadable.component",
                               Plist(Entry("unl1", "TestGain_Factory") + Entry("unl2", "TestGain_Factory"),
                                     "com.quarnel.tests.unloadable")
                                   .c_str()));
    std::vector<ComponentInfo> found = Scan();
    ASSERT_EQ(found.size(), 2u);
    testing::internal::CaptureStderr();
    // Two components fail on the same file, so the count of one newline below shows that the
    // second failure is not reported again.
    for (ComponentInfo& info : found)
    {
        AudioUnit unit = nullptr;
        EXPECT_EQ(AudioComponentInstanceNew(quarnel::au::AddDiscoveredComponent(std::move(info)), &unit),
                  kAudioUnitErr_FailedInitialization);
    }
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
    EXPECT_NE(messages.find("cannot load"), std::string::npos) << messages;
}

// The functions are plain pointers, so the lambdas in the cases below cannot capture and are given
// root as an argument.
struct ReachedTwice
{
    const char* name;
    // Lays out a second way to reach root or its bundle, and gives the folders to scan.
    std::vector<std::string> (*folders)(const fs::path& root);
};

void PrintTo(const ReachedTwice& c, std::ostream* os)
{
    *os << c.name;
}

class ComponentScanReachedTwice : public ComponentScan, public testing::WithParamInterface<ReachedTwice>
{
};

TEST_P(ComponentScanReachedTwice, ListsTheBundlesComponentsOnce)
{
    // The two entries share a name and differ in subtype. That lets the test tell two components
    // found once from one component found twice.
    MakeBundle("Once.component",
               Plist(Entry("onc1", "TestGain_Factory") + Entry("onc2", "TestGain_Factory")).c_str());
    // The layout function is called after the bundle exists, because one case links to it.
    const std::vector<ComponentInfo> found = Scan(GetParam().folders(root));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, found[1].name);
    EXPECT_NE(found[0].description.componentSubType, found[1].description.componentSubType);
    EXPECT_EQ(diagnostics.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComponentScanReachedTwice,
    testing::Values(ReachedTwice{"SameFolderListedTwice",
                                 [](const fs::path& root) {
                                     // The trailing slash makes the two strings differ although
                                     // they name one folder, so comparing the text would not be
                                     // enough.
                                     return std::vector<std::string>{root.string(), root.string() + "/"};
                                 }},
                    ReachedTwice{"FolderThroughASymlink",
                                 [](const fs::path& root)
                                 {
                                     // The link lies inside root and leads back to it, so the scan
                                     // of root also meets the link as one of its entries.
                                     fs::create_directory_symlink(root, root / "Link");
                                     return std::vector<std::string>{root.string(), (root / "Link").string()};
                                 }},
                    ReachedTwice{
                        "BundleThroughASymlink",
                        [](const fs::path& root)
                        {
                            // Here the two folders are truly different; it is the bundle inside
                            // that is the same, under another name.
                            fs::create_directory(root / "Other");
                            fs::create_directory_symlink(root / "Once.component",
                                                         root / "Other" / "Alias.component");
                            return std::vector<std::string>{root.string(), (root / "Other").string()};
                        }}),
    [](const testing::TestParamInfo<ReachedTwice>& param) { return param.param.name; });

TEST_F(ComponentScan, RelativeFolderGivesAbsoluteBundlePathsThatSurviveAChangeOfDirectory)
{
    const fs::path bundle = MakeBundle("Here.component", Plist(Entry("here", "TestGain_Factory")).c_str());
    const fs::path before = fs::current_path();
    // From the parent folder, the last part of root's path is enough to name it as a relative
    // folder.
    fs::current_path(root.parent_path());
    const std::vector<ComponentInfo> found = Scan({root.filename().string()});
    fs::current_path("/");
    // Checked while the working directory is /, where a stored relative path would no longer lead
    // to the file. The result is kept because an assertion here could return before the old
    // directory is restored. The size test comes first so that found[0] exists.
    const bool executableStillThere = found.size() == 1 && fs::is_regular_file(found[0].executablePath);
    fs::current_path(before);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].bundlePath, bundle.string());
    EXPECT_EQ(found[0].resourcesPath, (bundle / "Contents" / "Resources").string());
    EXPECT_TRUE(executableStillThere);
}

// Saves the two variables the tests change and puts them back, since the environment is shared by
// the whole process.
class SearchFolders : public testing::Test
{
protected:
    void SetUp() override
    {
        // nullopt records a variable that was not set, which is different from one set to an empty
        // value; TearDown unsets the first and restores the second.
        for (const char* name : {"AU_COMPONENT_PATH", "HOME"})
            saved.emplace_back(name, std::getenv(name) != nullptr
                                         ? std::optional<std::string>(std::getenv(name))
                                         : std::nullopt);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(SearchFolders, EnvironmentFoldersComeFirstThenUserThenSystem)
{
    // The empty parts between the double colon and after the last colon are dropped, so this gives
    // two folders and not four.
    setenv("AU_COMPONENT_PATH", "/a/one::/b/two:", 1);
    setenv("HOME", "/home/tester", 1);
    const std::vector<std::string> expected = {"/a/one", "/b/two",
                                               "/home/tester/Library/Audio/Plug-Ins/Components",
                                               "/Library/Audio/Plug-Ins/Components"};
    EXPECT_EQ(quarnel::au::ComponentSearchFolders(), expected);

    // With the variable unset, the list starts at the user's folder.
    unsetenv("AU_COMPONENT_PATH");
    EXPECT_EQ(quarnel::au::ComponentSearchFolders().front(),
              "/home/tester/Library/Audio/Plug-Ins/Components");
}

TEST(FourCharCode, FirstCharacterGoesInTheMostSignificantByte)
{
    EXPECT_EQ(quarnel::ParseFourCharCode("aufx"), 0x61756678u);
    // With signed characters, 0x80 would extend to 0xffffff80 and, shifted into place, spill ones
    // over the byte before it, giving 0xffff8020.
    EXPECT_EQ(quarnel::ParseFourCharCode("\xff\x01\x80 "), 0xff018020u) << "bytes are unsigned";
    // Three or five characters give no code; short text is not padded and long text is not cut.
    EXPECT_EQ(quarnel::ParseFourCharCode("auf"), std::nullopt);
    EXPECT_EQ(quarnel::ParseFourCharCode("aufxx"), std::nullopt);
}
} // namespace
