// Discovery: search folders, bundles that cannot serve, two components in one bundle, a wrong factory.
#include "ComponentScan.h"
#include "TestGainProperties.h"

#include <AudioToolbox/AudioUnit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;
using quarnel::au::ComponentInfo;

namespace
{
std::string Entry(const char* subtype, const char* factory, const char* name = "Tests: Unit")
{
    std::ostringstream s;
    s << "<dict><key>type</key><string>aufx</string><key>subtype</key><string>" << subtype
      << "</string><key>manufacturer</key><string>Qtst</string><key>name</key><string>" << name
      << "</string><key>version</key><integer>7</integer><key>factoryFunction</key><string>" << factory
      << "</string></dict>";
    return s.str();
}

std::string Plist(const std::string& entries, const char* identifier = "com.quarnel.tests.scan")
{
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
               "<key>CFBundleExecutable</key><string>Unit</string><key>CFBundleIdentifier</key><string>") +
           identifier + "</string><key>AudioComponents</key><array>" + entries + "</array></dict></plist>";
}

class ComponentScan : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quarnel-scan-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    // A bundle in root; a null plist leaves Info.plist out.
    fs::path MakeBundle(const std::string& name, const char* plist, bool withExecutable = true)
    {
        const fs::path bundle = root / name;
        fs::create_directories(bundle / "Contents" / "MacOS");
        fs::create_directories(bundle / "Contents" / "Resources");
        if (plist != nullptr)
            std::ofstream(bundle / "Contents" / "Info.plist") << plist;
        if (withExecutable)
            fs::copy_file(QUARNEL_TEST_GAIN_EXECUTABLE, bundle / "Contents" / "MacOS" / "Unit");
        return bundle;
    }

    std::vector<ComponentInfo> Scan()
    {
        diagnostics.str("");
        return quarnel::au::ScanComponentFolders({root.string()}, diagnostics);
    }

    fs::path root;
    std::ostringstream diagnostics;
};

TEST_F(ComponentScan, MissingFoldersAreSilentlyPassedOver)
{
    std::ostringstream out;
    EXPECT_TRUE(
        quarnel::au::ScanComponentFolders({(root / "absent").string(), "/nonexistent/x"}, out).empty());
    EXPECT_EQ(out.str(), "");
}

struct BrokenBundle
{
    const char* name;
    const char* plist; // null: no Info.plist
    bool executable;
    const char* message;
};

void PrintTo(const BrokenBundle& c, std::ostream* os)
{
    *os << c.name;
}

class ComponentScanBroken : public ComponentScan, public testing::WithParamInterface<BrokenBundle>
{
};

TEST_P(ComponentScanBroken, IsSkippedWithOneClearLine)
{
    const BrokenBundle& c = GetParam();
    const fs::path bundle = MakeBundle("Broken.component", c.plist, c.executable);
    MakeBundle("Good.component", Plist(Entry("good", "TestGain_Factory")).c_str());
    const std::vector<ComponentInfo> found = Scan();
    ASSERT_EQ(found.size(), 1u) << "the good bundle beside it is still found";
    EXPECT_EQ(found[0].description.componentSubType, 0x676F6F64u); // 'good'
    const std::string text = diagnostics.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find(bundle.string()), std::string::npos) << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
}

const std::string kShortSubtype = Plist(Entry("abc", "TestGain_Factory"));
const std::string kNoFactory = Plist(
    "<dict><key>type</key><string>aufx</string><key>subtype</key><string>abcd</string><key>manufacturer</key>"
    "<string>Qtst</string></dict>");
const std::string kNoEntries = Plist("");

INSTANTIATE_TEST_SUITE_P(
    Cases, ComponentScanBroken,
    testing::Values(BrokenBundle{"NoInfoPlist", nullptr, true, "Info.plist is missing"},
                    BrokenBundle{"Garbage", "this is <not a plist", true, "not a valid property list"},
                    BrokenBundle{"RootIsArray", "<plist version=\"1.0\"><array/></plist>", true,
                                 "not a valid property list"},
                    BrokenBundle{"NoBundleExecutable", "<plist version=\"1.0\"><dict/></plist>", true,
                                 "no CFBundleExecutable"},
                    BrokenBundle{"ShortSubtype", kShortSubtype.c_str(), true, "four-character \"subtype\""},
                    BrokenBundle{"NoFactory", kNoFactory.c_str(), true, "no \"factoryFunction\""},
                    BrokenBundle{"NoEntries", kNoEntries.c_str(), true, "no AudioComponents"}),
    [](const testing::TestParamInfo<BrokenBundle>& param) { return param.param.name; });

TEST_F(ComponentScan, BundleWithoutExecutableIsSkipped)
{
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
    MakeBundle("Ignored.txt", nullptr, false);
    std::vector<ComponentInfo> found = Scan();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(diagnostics.str(), "");
    EXPECT_EQ(found[0].name, "Tests: One");
    EXPECT_EQ(found[1].name, "Tests: Two");
    EXPECT_EQ(found[0].version, 7u);
    EXPECT_EQ(found[0].executablePath, found[1].executablePath);
    EXPECT_EQ(found[0].resourcesPath, (bundle / "Contents" / "Resources").string());
    EXPECT_EQ(found[0].identifier, "com.quarnel.tests.pair");

    for (ComponentInfo& info : found)
    {
        const AudioComponentDescription expected = info.description;
        AudioComponent component = quarnel::au::AddDiscoveredComponent(std::move(info));
        AudioUnit unit = nullptr;
        ASSERT_EQ(AudioComponentInstanceNew(component, &unit), noErr);
        AudioComponentDescription received{};
        UInt32 size = sizeof received;
        ASSERT_EQ(AudioUnitGetProperty(unit, kTestGainProperty_FactoryDescription, kAudioUnitScope_Global, 0,
                                       &received, &size),
                  noErr);
        EXPECT_EQ(received.componentSubType, expected.componentSubType);
        EXPECT_EQ(received.componentManufacturer, 0x51747374u); // 'Qtst'
        EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
    }
    // Loading registered the bundle under its identifier.
    CFBundleRef registered = CFBundleGetBundleWithIdentifier(CFSTR("com.quarnel.tests.pair"));
    ASSERT_NE(registered, nullptr);
    CFURLRef url = CFBundleCopyBundleURL(registered);
    char path[1024];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path));
    EXPECT_EQ(std::string(path), bundle.string());
    CFRelease(url);
}

TEST_F(ComponentScan, WrongFactoryNameFailsTheInstanceOnceAndTheComponentIsThenPassedOver)
{
    MakeBundle("Wrong.component", Plist(Entry("wrng", "NoSuch_Factory"), "com.quarnel.tests.wrong").c_str());
    std::vector<ComponentInfo> found = Scan();
    ASSERT_EQ(found.size(), 1u);
    const AudioComponentDescription description = found[0].description;
    AudioComponent component = quarnel::au::AddDiscoveredComponent(std::move(found[0]));
    ASSERT_EQ(AudioComponentFindNext(nullptr, &description), component);

    AudioUnit unit = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(AudioComponentInstanceNew(component, &unit), kAudioUnitErr_FailedInitialization);
    EXPECT_EQ(AudioComponentInstanceNew(component, &unit), kAudioUnitErr_FailedInitialization);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(unit, nullptr);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
    EXPECT_NE(messages.find("\"NoSuch_Factory\" not found"), std::string::npos) << messages;
    EXPECT_EQ(AudioComponentFindNext(nullptr, &description), nullptr);
}

class SearchFolders : public testing::Test
{
protected:
    void SetUp() override
    {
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
    setenv("AU_COMPONENT_PATH", "/a/one::/b/two:", 1);
    setenv("HOME", "/home/tester", 1);
    const std::vector<std::string> expected = {"/a/one", "/b/two",
                                               "/home/tester/Library/Audio/Plug-Ins/Components",
                                               "/Library/Audio/Plug-Ins/Components"};
    EXPECT_EQ(quarnel::au::ComponentSearchFolders(), expected);

    unsetenv("AU_COMPONENT_PATH");
    EXPECT_EQ(quarnel::au::ComponentSearchFolders().front(),
              "/home/tester/Library/Audio/Plug-Ins/Components");
}

TEST(FourCharCode, FirstCharacterGoesInTheMostSignificantByte)
{
    OSType code = 0;
    ASSERT_TRUE(quarnel::au::ParseFourCharCode("aufx", code));
    EXPECT_EQ(code, 0x61756678u);
    EXPECT_FALSE(quarnel::au::ParseFourCharCode("auf", code));
    EXPECT_FALSE(quarnel::au::ParseFourCharCode("aufxx", code));
}
} // namespace
