// Broken bundles beside a good one: auhost learns each component's bundle from discovery and reads no
// bundle itself, so list, info and render answer at once, and every row names its own bundle.
#include "E2eSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace e2e
{
namespace
{

namespace fs = std::filesystem;

const std::string kGain = GAIN_COMPONENT_DIR;
// As 100000 objects exceed what two bytes can number, NestedBinaryPlist needs wider references.
constexpr int kLevels = 100000; // far deeper than discovery reads

// A binary property list of `levels` arrays, each holding the next; four-byte offsets and references.
std::string NestedBinaryPlist(int levels)
{
    std::string bytes = "bplist00";
    auto put = [&](uint64_t value, int size)
    {
        // Highest byte first, the byte order of the binary format.
        for (int i = size - 1; i >= 0; --i)
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    std::vector<uint64_t> offsets;
    for (int i = 0; i < levels; ++i)
    {
        // Noted before the object is written, as the offset table has to point at its first byte.
        // Objects but the last take five bytes, so object i starts at 8 + 5 * i.
        offsets.push_back(bytes.size());
        if (i + 1 < levels)
        {
            // An array marker with a count of one, followed by the number of the next object. The
            // last level is an empty array, which ends the chain.
            bytes.push_back(static_cast<char>(0xA1));
            put(static_cast<uint64_t>(i + 1), 4);
        }
        else
            bytes.push_back(static_cast<char>(0xA0));
    }
    const uint64_t table = bytes.size();
    for (const uint64_t offset : offsets)
        put(offset, 4);
    bytes.append(6, '\0');
    bytes.push_back(0); // sort version
    bytes.push_back(4); // offset size
    bytes.push_back(4); // reference size
    put(static_cast<uint64_t>(levels), 8);
    // Object 0, the outermost array, is the root, so a reader that follows references descends
    // through all levels.
    put(0, 8);
    put(table, 8);
    return bytes;
}

// Opens all arrays before closing any, so a recursive parser would need one call per level.
std::string NestedXmlPlist(int levels)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    for (int i = 0; i < levels; ++i)
        text += "<array>";
    for (int i = 0; i < levels; ++i)
        text += "</array>";
    return text + "</plist>\n";
}

struct BundleCase
{
    // Also the suffix of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    // Makes AAA.component, which sorts before the good TestGain.component, in `folder`.
    void (*make)(const std::string& folder, const std::string& good);
    bool secondRow; // AAA.component serves the same codes too, and is found first
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const BundleCase& c, std::ostream* os)
{
    *os << c.name;
}

// Makes the bundle's folders but neither Info.plist nor executable, and returns the path of
// Contents, where each case then puts what it needs.
std::string Broken(const std::string& folder)
{
    const std::string contents = folder + "/AAA.component/Contents";
    fs::create_directories(contents + "/MacOS");
    return contents;
}

// The first two cases catch a program that reads Info.plist itself: opening a FIFO without a
// writer blocks, and /dev/zero has no end. The nested ones would strain a recursive parser. Of the
// last two, which repeat the good unit's codes, only the complete copy is expected to get a row.
const BundleCase kBundleCases[] = {
    {"InfoPlistIsAFifo",
     [](const std::string& folder, const std::string& good)
     {
         const std::string contents = Broken(folder);
         fs::copy_file(good + "/Contents/MacOS/TestGain", contents + "/MacOS/TestGain");
         ASSERT_EQ(mkfifo((contents + "/Info.plist").c_str(), 0644), 0);
     },
     false},
    {"InfoPlistLinksToDevZero",
     [](const std::string& folder, const std::string&)
     { ASSERT_EQ(symlink("/dev/zero", (Broken(folder) + "/Info.plist").c_str()), 0); },
     false},
    {"DeeplyNestedBinaryInfoPlist",
     [](const std::string& folder, const std::string&)
     { WriteFile(Broken(folder) + "/Info.plist", NestedBinaryPlist(kLevels)); },
     false},
    {"DeeplyNestedXmlInfoPlist",
     [](const std::string& folder, const std::string&)
     { WriteFile(Broken(folder) + "/Info.plist", NestedXmlPlist(kLevels)); },
     false},
    {"SameCodesWithoutExecutable",
     [](const std::string& folder, const std::string& good)
     { fs::copy_file(good + "/Contents/Info.plist", Broken(folder) + "/Info.plist"); },
     false},
    {"SameCodesDuplicate",
     [](const std::string& folder, const std::string& good)
     { fs::copy(good, folder + "/AAA.component", fs::copy_options::recursive); },
     true},
};

// A scratch folder of component bundles, and the built test component to copy into it.
class ComponentFolder : public ::testing::Test
{
protected:
    // An unbuilt component is a failure, not a skip. GTEST_FAIL leaves only this function, so a
    // derived SetUp has to check HasFatalFailure before it goes on.
    void SetUp() override
    {
        source = kGain + "/TestGain.component";
        if (kGain.empty() || !Exists(source + "/Contents/MacOS/TestGain"))
            GTEST_FAIL() << "the test component is not built (expected under '" << kGain << "')";
        components = dir / "components";
        fs::create_directories(components);
        WriteSound(dir / "in.wav", MakeTestSignal(44100, 1000));
    }
    TempDir dir;
    std::string source, components;
};

class BrokenBundles : public ComponentFolder, public ::testing::WithParamInterface<BundleCase>
{
protected:
    void SetUp() override
    {
        ComponentFolder::SetUp();
        if (HasFatalFailure())
            return;
        good = components + "/TestGain.component";
        fs::copy(source, good, fs::copy_options::recursive);
        // Runs after the copy above, because several cases take files from the good bundle.
        GetParam().make(components, good);
    }
    // The 20 second limit turns a hang into a failed expectation. The result is returned even
    // then, so the caller's own checks still run and report.
    RunResult Run(const std::vector<std::string>& args)
    {
        RunOptions options;
        options.timeLimitSeconds = 20;
        const RunResult r = RunAuhostWith(args, components, options);
        EXPECT_FALSE(r.timedOut) << "auhost " << args[0] << " did not answer";
        return r;
    }

    std::string good;
};

// The bundle column of every list row that shows the test unit.
std::multiset<std::string> GainRows(const std::string& listing)
{
    // A multiset keeps repeated rows, so a bundle listed twice does not pass for one listed once.
    // The bundle is the text after the last space, which requires paths without spaces.
    std::multiset<std::string> bundles;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (line.find("tGan") != std::string::npos)
            bundles.insert(line.substr(line.rfind(' ') + 1));
    return bundles;
}

TEST_P(BrokenBundles, ListInfoAndRenderAnswerWithTheRightBundle)
{
    const BundleCase& c = GetParam();
    const std::string other = components + "/AAA.component";
    // With two bundles serving the same codes, info has to name the one discovery finds first.
    const std::string first = c.secondRow ? other : good;

    const RunResult list = Run({"list"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    const std::multiset<std::string> want =
        c.secondRow ? std::multiset<std::string>{other, good} : std::multiset<std::string>{good};
    EXPECT_EQ(GainRows(list.out), want) << list.out;

    const RunResult info = Run({"info", "aufx", "tGan", "Qtst"});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    // The newline at the end rules out a match with a longer path that merely begins the same way.
    EXPECT_NE(info.out.find("bundle: " + first + "\n"), std::string::npos) << info.out;

    const RunResult render =
        Run({"render", dir / "in.wav", dir / "out.wav", "--unit", "aufx", "tGan", "Qtst"});
    EXPECT_EQ(render.exitCode, 0) << render.err;
    // As many frames as SetUp wrote to in.wav, so the render ran to its end.
    EXPECT_EQ(ReadSound(dir / "out.wav").frames(), 1000u);
}

INSTANTIATE_TEST_SUITE_P(, BrokenBundles, ::testing::ValuesIn(kBundleCases),
                         [](const auto& test) { return std::string(test.param.name); });

// An effect whose bundle passes discovery but whose executable does not load, as `name` with subtype `code`.
void MakeUnloadable(const std::string& source, const std::string& bundle, const std::string& name,
                    const std::string& code)
{
    fs::create_directories(bundle + "/Contents/MacOS");
    std::string plist = ReadFile(source + "/Contents/Info.plist");
    // Changes the first occurrence only. A text that is not found is recorded as a fatal failure,
    // but the assertion returns from the lambda alone and the rest of MakeUnloadable still runs.
    const auto replace = [&](const std::string& from, const std::string& to)
    {
        const auto at = plist.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        plist.replace(at, from.size(), to);
    };
    replace("<string>tGan</string>", "<string>" + code + "</string>");
    replace("<string>Quarnel Tests: TestGain</string>", "<string>" + name + "</string>");
    WriteFile(bundle + "/Contents/Info.plist", plist);
    // The file named as executable exists, unlike in SameCodesWithoutExecutable, so the fault
    // shows up only when the unit is opened.
    WriteFile(bundle + "/Contents/MacOS/TestGain", "not a shared object");
}

// The lines auhost itself writes on stderr (the platform's own notes start otherwise).
std::vector<std::string> AuhostLines(const std::string& err)
{
    std::vector<std::string> lines;
    std::istringstream stream(err);
    // rfind with position 0 tests for a prefix: it can match at the start of the line or not at
    // all.
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("auhost: ", 0) == 0)
            lines.push_back(line);
    return lines;
}

// Puts two effects that cannot be opened in front. Their subtypes differ, so they count as two
// units, and the folder names place both before TestGain.component. That one is left to the test
// that needs an effect that opens.
class FirstEffect : public ComponentFolder
{
protected:
    void SetUp() override
    {
        ComponentFolder::SetUp();
        if (HasFatalFailure())
            return;
        MakeUnloadable(source, components + "/AAA.component", "Broken One", "bAd1");
        MakeUnloadable(source, components + "/AAB.component", "Broken Two", "bAd2");
    }
};

// Two failures must not end the search: the third effect renders the file, and the exit code is 0.
TEST_F(FirstEffect, WithoutUnitTheFirstEffectThatOpensIsTaken)
{
    fs::copy(source, components + "/TestGain.component", fs::copy_options::recursive);
    const RunResult r = RunAuhost({"render", dir / "in.wav", dir / "out.wav"}, components);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadSound(dir / "out.wav").frames(), 1000u);
    const std::vector<std::string> lines = AuhostLines(r.err);
    // One line for each effect passed over, in the order of the search; the assertion also guards
    // the indexing below.
    ASSERT_EQ(lines.size(), 2u) << r.err;
    // Only the beginning is compared, which leaves the reason after the colon open.
    EXPECT_EQ(lines[0].rfind("auhost: passed over Broken One (aufx bAd1 Qtst, " + components +
                                 "/AAA.component): opening Broken One failed",
                             0),
              0u)
        << lines[0];
    EXPECT_EQ(lines[1].rfind("auhost: passed over Broken Two (aufx bAd2 Qtst, ", 0), 0u) << lines[1];
}

// When nothing opens, the failures are gathered into a single line, separated by semicolons,
// instead of one line each, and no output file appears.
TEST_F(FirstEffect, WithNoneThatOpensOneLineNamesEachFailure)
{
    const RunResult r = RunAuhost({"render", dir / "in.wav", dir / "out.wav"}, components);
    EXPECT_EQ(r.exitCode, 1);
    const std::vector<std::string> lines = AuhostLines(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_EQ(lines[0].rfind("auhost: no effect could be opened: Broken One (aufx bAd1 Qtst, ", 0), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find("; Broken Two (aufx bAd2 Qtst, "), std::string::npos) << lines[0];
    EXPECT_FALSE(Exists(dir / "out.wav"));
}

} // namespace
} // namespace e2e
