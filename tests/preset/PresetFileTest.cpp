// auhost's --state reader against a table of preset files: what it refuses (one line, exit 1, nothing
// written, never a hang or a crash) and what it restores (keys it does not know, numbers it converts,
// files the earlier auhost wrote).
#include "BinaryPlists.h"
#include "E2eSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
using e2e::RunAuhost;
using e2e::RunResult;
using e2e::TempDir;

// A preset of the unit with Mode 3 (L&S), Freq 1234.5 and Thresh -41.25, as the earlier auhost wrote it.
const std::string kOldAuhostPreset = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>version</key>
	<integer>65540</integer>
	<key>type</key>
	<integer>1635083896</integer>
	<key>subtype</key>
	<integer>1365981038</integer>
	<key>manufacturer</key>
	<integer>1450013281</integer>
	<key>name</key>
	<string></string>
	<key>data</key>
	<data>
	AAAAAAAACEAAAAAAAAAAAAAAAAAASpNAAAAAAAAAEEAAAAAAAAA+QAAAAAAAAEJAAAAA
	AACgRMAAAAAAAAA+QAAAAAAAAAAA
	</data>
</dict>
</plist>
)";
// Has to match the data element above character for character, including the line break and the
// tab, because RestoresTheValues searches for it as plain text in the newly saved file.
const std::string kOldData = "AAAAAAAACEAAAAAAAAAAAAAAAAAASpNAAAAAAAAAEEAAAAAAAAA+QAAAAAAAAEJAAAAA\n"
                             "\tAACgRMAAAAAAAAA+QAAAAAAAAAAA";

// The old preset with `version` in place of its version entry and `extra` entries added.
std::string Variant(const std::string& version, const std::string& extra)
{
    std::string text = kOldAuhostPreset;
    const std::string old = "<integer>65540</integer>";
    // The searched text must be present in the preset: find would otherwise return npos and
    // replace would throw std::out_of_range.
    text.replace(text.find(old), old.size(), version);
    // Lands inside the top dictionary between two complete entries, so extra must consist of whole
    // key and value pairs; an empty string adds nothing.
    text.insert(text.find("\t<key>name</key>"), extra);
    return text;
}

// `levels` arrays, each in the one before.
std::string Arrays(std::size_t levels)
{
    std::string text;
    for (std::size_t i = 0; i < levels; ++i)
        text += "<array>";
    for (std::size_t i = 0; i < levels; ++i)
        text += "</array>";
    return text;
}

// The arrays stand directly under plist, without a dictionary, so levels is the full depth of the
// file.
std::string Nested(std::size_t levels)
{
    return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + Arrays(levels) + "</plist>";
}

using quarnel_test::BinaryArrayChain;

class PresetFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_FAIL returns from SetUp and GoogleTest then skips the test body. Otherwise a
        // missing component could make auhost fail for a reason that has nothing to do with the
        // preset.
        if (!e2e::Exists(std::string(QUARNEL_COMPONENT_DIR) + "/Quarnel.component"))
            GTEST_FAIL() << "Quarnel.component is not built";
        e2e::WriteSound(dir / "in.wav", e2e::MakeTestSignal(48000, 600));
    }

    // The three codes name the same unit that the preset's type, subtype and manufacturer numbers
    // stand for. Further options, such as --save-state, go at the end.
    RunResult Render(const std::string& state, const std::vector<std::string>& more = {})
    {
        std::vector<std::string> args = {"render", dir / "in.wav", dir / "o1.wav", dir / "o2.wav", "--state",
                                         state,    "--unit",       "aufx",         "Qk7n",         "Vmra"};
        args.insert(args.end(), more.begin(), more.end());
        return RunAuhost(args, QUARNEL_COMPONENT_DIR);
    }

    TempDir dir;
};

struct Refused
{
    // Becomes part of the test's name, so it must be unique and without spaces. The test also
    // chooses by it: "DevZero", "Fifo" and "Folder" get a special file, every other name an
    // ordinary file with bytes as content.
    const char* name;
    std::string bytes; // the file's content; unused for the special files
    const char* message;
};

class RefusedPreset : public PresetFiles, public ::testing::WithParamInterface<Refused>
{
};

TEST_P(RefusedPreset, OneLineExitOneNothingWritten)
{
    const Refused& c = GetParam();
    std::string path = dir / "state.aupreset";
    const std::string name = c.name;
    // Reading this device never reaches an end, and opening a FIFO that has no writer blocks, so
    // auhost must look at the kind of file before it reads.
    if (name == "DevZero")
        path = "/dev/zero";
    else if (name == "Fifo")
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    else if (name == "Folder")
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    else
        e2e::WriteFile(path, c.bytes);
    // Taken after the state file is made, so that file and in.wav are in both lists; an o1.wav or
    // o2.wav left by a refused run would show up as a difference.
    const std::vector<std::string> before = dir.Names();
    const RunResult r = Render(path);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(e2e::LineCount(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(dir.Names(), before);
}

// Each file should meet just the limit it is named for. NestedXml60000 takes 15 bytes a level,
// about 900,000 in all, and so stays below 1 MiB; 100000 closed levels would be stopped for their
// size. SharedObjectsExpanding asks for a chain of 40, under the 64 levels, so the object count
// has to stop it. TooBig is a valid preset whose added string alone fills 1 MiB, with the rest of
// the file on top.
INSTANTIATE_TEST_SUITE_P(
    Presets, RefusedPreset,
    ::testing::Values(
        Refused{"NestedXml100000Open",
                "<?xml version=\"1.0\"?><plist>" +
                    []
                    {
                        // Only opening tags, 700,000 bytes of them: the depth must be reported
                        // while reading, before the missing ends are noticed.
                        std::string open;
                        for (int i = 0; i < 100000; ++i)
                            open += "<array>";
                        return open;
                    }(),
                "deeper than 64 levels"},
        Refused{"NestedXml60000", Nested(60000), "deeper than 64 levels"},
        Refused{"NestedXml65", Nested(65), "deeper than 64 levels"},
        Refused{"DeepBinary", BinaryArrayChain(100000), "deeper than 64 levels"},
        Refused{"SharedObjectsExpanding", BinaryArrayChain(40, 2), "expand to more than 1048576 objects"},
        Refused{"DevZero", "", "it is a device, not a regular file"},
        Refused{"Fifo", "", "it is a FIFO, not a regular file"},
        Refused{"Folder", "", "it is a folder, not a regular file"},
        Refused{"TooBig",
                Variant("<integer>65540</integer>",
                        "\t<key>x</key>\n\t<string>" + std::string(1 << 20, 'x') + "</string>\n"),
                "larger than 1 MiB"},
        Refused{"Empty", "", "is not a property list"},
        Refused{"ForeignSubtype",
                []
                {
                    std::string text = kOldAuhostPreset;
                    // One higher in the last digit turns the code from "Qk7n" into "Qk7o". The
                    // file is still a well-formed property list, so the expected message differs
                    // from that of Empty.
                    text.replace(text.find("1365981038"), 10, "1365981039");
                    return text;
                }(),
                "refused the state"},
        Refused{"SubtypeAsText",
                []
                {
                    std::string text = kOldAuhostPreset;
                    // The same code, but as a string where a number belongs; 29 is the length of
                    // the whole integer element being replaced.
                    text.replace(text.find("<integer>1365981038</integer>"), 29, "<string>Qk7n</string>");
                    return text;
                }(),
                "refused the state"}),
    [](const auto& p) { return std::string(p.param.name); });

struct Restored
{
    const char* name;
    std::string bytes;
};

class RestoredPreset : public PresetFiles, public ::testing::WithParamInterface<Restored>
{
};

// The values come back: saved again, the state holds the old data.
TEST_P(RestoredPreset, RestoresTheValues)
{
    e2e::WriteFile(dir / "state.aupreset", GetParam().bytes);
    const RunResult r = Render(dir / "state.aupreset", {"--save-state", dir / "again.aupreset"});
    // Without a successful run there is no saved state worth reading, so the test ends here and
    // prints auhost's message.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string again = e2e::ReadFile(dir / "again.aupreset");
    // Only the parameter data is compared; what becomes of the version or of the added keys is
    // left open.
    EXPECT_NE(again.find(kOldData), std::string::npos) << again;
}

// NestedXml64 is the deepest file accepted: the top dictionary counts as one level and the 63
// arrays make it 64, one less than the refused NestedXml65. The next three add a boolean, a date
// and a real, kinds of value that the preset itself does not use. The last two give a version that
// is no whole number and one of 2 to the 40th, too large for 32 bits; neither may keep the values
// from being restored.
INSTANTIATE_TEST_SUITE_P(
    Presets, RestoredPreset,
    ::testing::Values(
        Restored{"WrittenByEarlierAuhost", kOldAuhostPreset},
        Restored{"NestedXml64",
                 Variant("<integer>65540</integer>", "\t<key>deep</key>\n\t" + Arrays(63) + "\n")},
        Restored{"TrueKey", Variant("<integer>65540</integer>", "\t<key>flag</key>\n\t<true/>\n")},
        Restored{"DateKey", Variant("<integer>65540</integer>",
                                    "\t<key>saved</key>\n\t<date>2026-12-29T21:00:00Z</date>\n")},
        Restored{"RealKey", Variant("<integer>65540</integer>", "\t<key>gain</key>\n\t<real>0.5</real>\n")},
        Restored{"VersionOnePointFive", Variant("<real>1.5</real>", "")},
        Restored{"VersionTwoToTheForty", Variant("<integer>1099511627776</integer>", "")}),
    [](const auto& p) { return std::string(p.param.name); });
} // namespace
