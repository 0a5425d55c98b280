// auhost with the Quarnel bundle, found by discovery as any host finds it: the four divisions, Flip,
// one-bus hosts, bypass, saved state and the errors that only a unit with value texts and a state shows.
#include "E2eSupport.h"
#include "QuarnelModel.h"

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sndfile.h>

#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e
{
namespace
{

// The folder that discovery is pointed at in every run below. An empty string counts as "not
// built".
const std::string kComponents = QUARNEL_COMPONENT_DIR;

// Looks for the executable inside the bundle, so a bundle folder without its binary counts as not
// built. The test for empty comes first: without it the path would start at the root of the file
// system.
bool QuarnelBuilt()
{
    return !kComponents.empty() && Exists(kComponents + "/Quarnel.component/Contents/MacOS/Quarnel");
}

// A macro and not a function, because GTEST_FAIL returns from the function it stands in and that
// has to be the caller. It therefore fits only functions that return void. The semicolon is left
// to the place of use.
#define FAIL_WITHOUT_QUARNEL()                                                                               \
    if (!QuarnelBuilt())                                                                                     \
    GTEST_FAIL() << "Quarnel.component is not built (expected under '" << kComponents << "')"

// The component codes, so that render never picks another effect by chance.
const std::vector<std::string> kUnit = {"--unit", "aufx", "Qk7n", "Vmra"};

// GoogleTest makes a new fixture object for each test, so each starts with its own scratch folder
// and no file passes from one test to another.
class QuarnelFixture : public ::testing::Test
{
protected:
    // A fatal failure here keeps GoogleTest from running the test body, so no test has to ask for
    // the bundle itself.
    void SetUp() override { FAIL_WITHOUT_QUARNEL(); }

    // Renders `input` with `extra` arguments; expects success and no text on stderr.
    void Render(const std::string& input, const std::vector<std::string>& outputs,
                const std::vector<std::string>& extra)
    {
        // The order is input, outputs, unit codes, then `extra` exactly as given, so a test
        // decides itself whether --set follows --state.
        std::vector<std::string> args = {"render", input};
        args.insert(args.end(), outputs.begin(), outputs.end());
        args.insert(args.end(), kUnit.begin(), kUnit.end());
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = RunAuhost(args, kComponents);
        // This leaves only Render, not the test that called it: the caller runs on after a failed
        // render, with the failure recorded. A test that then reads files must allow for missing
        // ones or for those of an earlier render.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "") << "stderr is not a terminal: nothing may appear there";
    }

    TempDir dir;
};

struct DivisionCase
{
    const char* mode;
    int rate;
    float frequency; // used by L&H
    // Kept as text, since it goes unchanged into both the command line and the test's name.
    const char* block;
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// DivisionCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const DivisionCase& c, std::ostream* os)
{
    *os << c.mode << " at " << c.rate << " Hz";
}

// Joins the two bases so that a TEST_P body has Render and `dir` from the fixture as well as
// GetParam.
class QuarnelDivision : public QuarnelFixture, public ::testing::WithParamInterface<DivisionCase>
{
};

// The two outputs of every division add up to the DC-blocked input, or in L&H to the crossover's all-pass
// response, whatever the rate, crossover frequency and block size the host uses.
TEST_P(QuarnelDivision, OutputsAddUpToTheModel)
{
    const DivisionCase& c = GetParam();
    // A quarter of a second at each rate: 12000 frames at 48 kHz, 11025 at 44.1 kHz, 24000 at 96
    // kHz.
    const Sound in = MakeTestSignal(c.rate, static_cast<size_t>(c.rate / 4));
    WriteSound(dir / "in.wav", in);
    char freq[32];
    // Nine significant digits bring any 32-bit float back exactly. 523.7f is written as
    // 523.700012, which reads back as the same float, so the unit and the model work with one
    // frequency and no error comes from the text.
    std::snprintf(freq, sizeof freq, "Freq=%.9g", static_cast<double>(c.frequency));
    Render(dir / "in.wav", {dir / "a.wav", dir / "b.wav"},
           {"--set", std::string("Mode=") + c.mode, "--set", freq, "--block", c.block});
    const Sound a = ReadSound(dir / "a.wav");
    const Sound b = ReadSound(dir / "b.wav");
    ASSERT_EQ(a.rate, c.rate);
    ASSERT_EQ(b.rate, c.rate);
    ASSERT_EQ(a.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The lengths are asserted and not just expected, because the loops below index both outputs
    // by the input's frame count. A short file has to end the test before that.
    ASSERT_EQ(a.frames(), in.frames());
    ASSERT_EQ(b.frames(), in.frames());

    // Only L&H is held against the all-pass response; the other three modes must add up to the
    // DC-blocked input itself.
    const bool allPass = std::strcmp(c.mode, "L&H") == 0;
    for (int ch = 0; ch < 2; ++ch)
    {
        std::vector<double> x(in.frames());
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = in.at(i, ch);
        const std::vector<double> want = ExpectedSum(x, c.rate, allPass, c.frequency);
        // The sum alone would also accept the whole signal on one output and silence on the other,
        // so the energy of each output is gathered next to the error.
        double worst = 0.0, energyA = 0.0, energyB = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            // The cast makes the addition run in double, so adding the two parts brings in no
            // 32-bit rounding of its own. The largest error is kept and not a mean, so a single
            // bad frame is enough to fail.
            worst = std::max(worst, std::fabs(static_cast<double>(a.at(i, ch)) + b.at(i, ch) - want[i]));
            energyA += a.at(i, ch) * a.at(i, ch);
            energyB += b.at(i, ch) * b.at(i, ch);
        }
        // 1e-6 is 120 dB below a full scale of 1.0. A 32-bit float just under 1.0 has steps of
        // about 6e-8, which leaves room for the rounding of two files but not for a wrong
        // coefficient or a frame out of place.
        EXPECT_LE(worst, 1e-6) << "channel " << ch;
        // A real division: neither output is silent.
        EXPECT_GT(energyA, 1e-3) << "channel " << ch;
        EXPECT_GT(energyB, 1e-3) << "channel " << ch;
    }
}

// The block sizes are part of what is tested. 512 does not divide 12000 frames, 100 leaves 25 of
// 11025, and 2500 leaves 1500 of 24000, so these signals end in a part block; a block of 1 asks
// for every frame on its own.
INSTANTIATE_TEST_SUITE_P(
    Modes, QuarnelDivision,
    ::testing::Values(DivisionCase{"C&S", 48000, 1000.0f, "512"}, DivisionCase{"L&H", 48000, 1000.0f, "512"},
                      DivisionCase{"L&H", 44100, 523.7f, "100"}, DivisionCase{"A&S", 48000, 1000.0f, "512"},
                      DivisionCase{"L&S", 96000, 1000.0f, "2500"}, DivisionCase{"A&S", 44100, 1000.0f, "1"}),
    [](const auto& p)
    {
        // GoogleTest allows only letters, digits and underscores in these names, so the "&" at
        // index 1 goes: L&H at 44100 with block 100 becomes LH_44100_block100. Rate and block have
        // to stay in the name, as L&H and A&S each occur twice and names must be unique.
        std::string name = p.param.mode;
        name.erase(1, 1);
        return name + "_" + std::to_string(p.param.rate) + "_block" + p.param.block;
    });

// Samples are compared exactly: Flip may exchange the two parts but not compute them differently.
// The last check gives the others their meaning, because two equal files would look swapped even
// if Flip did nothing.
TEST_F(QuarnelFixture, FlipSwapsTheTwoFiles)
{
    WriteSound(dir / "in.wav", MakeTestSignal(48000, 12000));
    for (const char* mode : {"C&S", "L&H", "A&S", "L&S"})
    {
        SCOPED_TRACE(mode);
        Render(dir / "in.wav", {dir / "a.wav", dir / "b.wav"}, {"--set", std::string("Mode=") + mode});
        Render(dir / "in.wav", {dir / "fa.wav", dir / "fb.wav"},
               {"--set", std::string("Mode=") + mode, "--set", "Flip=On"});
        EXPECT_EQ(ReadSound(dir / "fa.wav").samples, ReadSound(dir / "b.wav").samples);
        EXPECT_EQ(ReadSound(dir / "fb.wav").samples, ReadSound(dir / "a.wav").samples);
        EXPECT_NE(ReadSound(dir / "a.wav").samples, ReadSound(dir / "b.wav").samples);
    }
}

// A host with one stereo output pulls bus 1 only and gets the same first part.
TEST_F(QuarnelFixture, OneBusWritesBusOneOnly)
{
    WriteSound(dir / "in.wav", MakeTestSignal(48000, 12000));
    // With both settings of Flip, the single output has to follow what bus 1 carries at the time
    // and not one fixed part of the division.
    for (const char* flip : {"Flip=Off", "Flip=On"})
    {
        SCOPED_TRACE(flip);
        Render(dir / "in.wav", {dir / "a.wav", dir / "b.wav"}, {"--set", "Mode=L&S", "--set", flip});
        Render(dir / "in.wav", {dir / "one.wav"}, {"--set", "Mode=L&S", "--set", flip, "--one-bus"});
        EXPECT_EQ(ReadSound(dir / "one.wav").samples, ReadSound(dir / "a.wav").samples);
    }
    // The full list shows that the one-bus renders added nothing beyond one.wav, and that none of
    // the four renders left a temporary file.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.wav", "b.wav", "in.wav", "one.wav"}));
}

// A mode is set as well, so a bypass that was ignored would show as a divided signal. The
// comparison is exact: bypassed audio does not even go through the DC blocker that the division
// outputs add up to.
TEST_F(QuarnelFixture, BypassPassesTheInputOnBusOne)
{
    const Sound in = MakeTestSignal(48000, 6000);
    WriteSound(dir / "in.wav", in);
    Render(dir / "in.wav", {dir / "a.wav", dir / "b.wav"}, {"--bypass", "--set", "Mode=A&S"});
    EXPECT_EQ(ReadSound(dir / "a.wav").samples, in.samples);
}

// Only format, rate and length are checked. Rounding to 24 bits changes the samples, so they could
// not equal those of a float render.
TEST_F(QuarnelFixture, Pcm24WritesTwentyFourBitFiles)
{
    WriteSound(dir / "in.wav", MakeTestSignal(48000, 4800));
    Render(dir / "in.wav", {dir / "a.wav", dir / "b.wav"}, {"--pcm24"});
    const Sound a = ReadSound(dir / "a.wav");
    EXPECT_EQ(a.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    EXPECT_EQ(a.rate, 48000);
    EXPECT_EQ(a.frames(), 4800u);
}

// The "data" entry of a saved .aupreset, read with libplist as any property-list reader would.
struct SavedState
{
    // The zeros stay when an entry cannot be read, so a caller that compares fields sees a
    // mismatch and not a random value.
    int64_t version = 0, type = 0, subtype = 0, manufacturer = 0;
    std::string name;
    std::vector<double> values;
    // The raw length, kept apart from `values` because a tail of fewer than 8 bytes adds no value:
    // 75 bytes would give nine values just as 72 do.
    size_t dataBytes = 0;
};

// Returns a value, which rules out the ASSERT macros. Failures are recorded with EXPECT and a
// partly filled state comes back, so callers check the size of `values` before they index it.
SavedState ReadState(const std::string& path)
{
    SavedState s;
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes.rfind("<?xml", 0), 0u) << "an XML property list";
    plist_t root = nullptr;
    plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    EXPECT_NE(root, nullptr);
    if (root == nullptr)
        return s;
    // Frees the whole tree on every way out. The nodes fetched below belong to the root and must
    // not be freed on their own.
    std::unique_ptr<void, void (*)(void*)> guard(root, [](void* p) { plist_free(static_cast<plist_t>(p)); });
    // A missing key is recorded as a failure and read as 0, so the remaining fields are still
    // filled in and reported.
    auto integer = [&](const char* key)
    {
        uint64_t v = 0;
        plist_t node = plist_dict_get_item(root, key);
        EXPECT_NE(node, nullptr) << key;
        if (node != nullptr)
            plist_get_uint_val(node, &v);
        return static_cast<int64_t>(v);
    };
    s.version = integer("version");
    s.type = integer("type");
    s.subtype = integer("subtype");
    s.manufacturer = integer("manufacturer");
    // Unlike the integers, a missing name is no failure here; it reads as an empty string.
    if (plist_t node = plist_dict_get_item(root, "name"))
    {
        // libplist hands out strings and data blocks as copies that the caller owns, hence the
        // free after each of the two reads.
        char* text = nullptr;
        plist_get_string_val(node, &text);
        s.name = text ? text : "";
        free(text);
    }
    plist_t data = plist_dict_get_item(root, "data");
    EXPECT_NE(data, nullptr);
    if (data != nullptr)
    {
        char* raw = nullptr;
        uint64_t length = 0;
        plist_get_data_val(data, &raw, &length);
        s.dataBytes = length;
        // Written as off + 8 <= length, so the last read ends inside the block. For 72 bytes `off`
        // runs from 0 to 64 and gives nine doubles.
        for (uint64_t off = 0; off + 8 <= length; off += 8)
        {
            double v;
            std::memcpy(&v, raw + off, 8); // little-endian, as this machine
            s.values.push_back(v);
        }
        free(raw);
    }
    return s;
}

// The version packs 1.0.4 as 1 * 65536 + 0 * 256 + 4 = 65540, the same version that info and list
// print. A new version of the unit changes all three expectations.
TEST_F(QuarnelFixture, DefaultStateHoldsTheSeventyTwoBytesOfTheDefaults)
{
    WriteSound(dir / "in.wav", MakeTestSignal(48000, 2048));
    Render(dir / "in.wav", {dir / "a.wav", dir / "b.wav"}, {"--save-state", dir / "default.aupreset"});
    const SavedState s = ReadState(dir / "default.aupreset");
    EXPECT_EQ(s.version, 65540);
    EXPECT_EQ(s.type, 0x61756678);
    EXPECT_EQ(s.subtype, 0x516b376e);      // 'Qk7n'
    EXPECT_EQ(s.manufacturer, 0x566d7261); // 'Vmra'
    EXPECT_EQ(s.name, "");
    EXPECT_EQ(s.dataBytes, 72u);
    // The order is Mode, Flip, Freq, Attack, Sustain, Sens, Thresh, Release, Link, and nine
    // doubles of 8 bytes make the 72. Mode and Flip are stored as indexes into their value texts,
    // so the zeros mean C&S and Off.
    EXPECT_EQ(s.values, (std::vector<double>{0.0, 0.0, 1000.0, 4.0, 30.0, 36.0, -30.0, 30.0, 0.0}));
}

// The second render gets no --set, so all nine values can only come from the file the first one
// saved. Saving again shows that a load and a save lose nothing.
TEST_F(QuarnelFixture, SavedStateRestoresTheNineValuesAndTheSameOutput)
{
    WriteSound(dir / "in.wav", MakeTestSignal(44100, 9000));
    const std::vector<std::string> settings = {"--set", "Mode=L&S",     "--set",        "Flip=On",
                                               "--set", "Freq=523.7",   "--set",        "Attack=10.7",
                                               "--set", "Sustain=77.3", "--set",        "Sens=12.25",
                                               "--set", "Thresh=-41.5", "--set",        "Release=123.4",
                                               "--set", "Link=62.5",    "--save-state", dir / "a.aupreset"};
    Render(dir / "in.wav", {dir / "a1.wav", dir / "a2.wav"}, settings);
    Render(dir / "in.wav", {dir / "b1.wav", dir / "b2.wav"},
           {"--state", dir / "a.aupreset", "--save-state", dir / "b.aupreset"});

    const SavedState a = ReadState(dir / "a.aupreset");
    // The unit holds 32-bit floats and the file holds doubles, so the expected values are widened
    // floats: 523.7f is 523.70001220703125, not 523.7. Where the f is missing the number is exact
    // in both types. Mode 3 is L&S, counted from 0.
    const std::vector<double> want = {3.0, 1.0, 523.7f, 10.7f, 77.3f, 12.25f, -41.5, 123.4f, 62.5f};
    EXPECT_EQ(a.values, want);
    EXPECT_EQ(ReadState(dir / "b.aupreset").values, want);
    EXPECT_EQ(ReadSound(dir / "b1.wav").samples, ReadSound(dir / "a1.wav").samples);
    EXPECT_EQ(ReadSound(dir / "b2.wav").samples, ReadSound(dir / "a2.wav").samples);
}

// --set after --state wins, and the saved file then holds the new value.
TEST_F(QuarnelFixture, SettingsApplyOnTopOfAState)
{
    WriteSound(dir / "in.wav", MakeTestSignal(48000, 2048));
    Render(dir / "in.wav", {dir / "a.wav"}, {"--set", "Mode=L&H", "--save-state", dir / "lh.aupreset"});
    Render(dir / "in.wav", {dir / "a.wav"},
           {"--state", dir / "lh.aupreset", "--set", "Freq=250", "--save-state", dir / "lh250.aupreset"});
    const SavedState s = ReadState(dir / "lh250.aupreset");
    // Asserted first, because the next lines index into the vector. Mode 1 (L&H) must survive from
    // the loaded state while Freq shows the later setting.
    ASSERT_EQ(s.values.size(), 9u);
    EXPECT_EQ(s.values[0], 1.0);
    EXPECT_EQ(s.values[2], 250.0);
}

// Value texts match in any case; a number is judged by the 32-bit float the unit gets, so one that
// rounds onto an end of the range is no error. The saved state shows what the unit took.
TEST_F(QuarnelFixture, SettingsTheUnitTakesAsIs)
{
    WriteSound(dir / "in.wav", MakeTestSignal(48000, 1024));
    // The last three lie closer to the end of the range than half a float step. Floats near 100
    // are about 7.6e-6 apart, so 100.000001 becomes exactly 100; near 20 the step is about 1.9e-6,
    // so 19.9999999 becomes 20. The two lower-case "mode" spellings of text and name show that
    // parameter names match in any case too.
    const struct
    {
        const char* setting;
        size_t index; // in the saved values
        double value;
    } cases[] = {
        {"Flip=on", 1, 1.0},
        {"Flip=ON", 1, 1.0},
        {"Mode=l&s", 0, 3.0},
        {"mode=a&S", 0, 2.0},
        {"Link=100.000001", 8, 100.0},
        {"Freq=19.9999999", 2, 20.0},
        {"Thresh=-11.9999999", 6, -12.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.setting);
        // The state of the case before has to go first. Otherwise a failed render would be judged
        // by the old file, since a failure inside Render does not end this loop.
        std::remove((dir / "s.aupreset").c_str());
        Render(dir / "in.wav", {dir / "a.wav"}, {"--set", c.setting, "--save-state", dir / "s.aupreset"});
        if (!Exists(dir / "s.aupreset"))
            continue;
        const SavedState s = ReadState(dir / "s.aupreset");
        EXPECT_EQ(s.values.size(), 9u);
        // A plain check and not an ASSERT, so a state of the wrong size costs this case only and
        // the others still run.
        if (s.values.size() > c.index)
        {
            EXPECT_EQ(s.values[c.index], c.value);
        }
    }
}

// The same render twice gives the same bytes, however far apart in time the two runs are.
TEST_F(QuarnelFixture, SameRenderSameBytes)
{
    WriteSound(dir / "in.wav", MakeTestSignal(48000, 2048));
    Render(dir / "in.wav", {dir / "a1.wav", dir / "a2.wav"},
           {"--set", "Mode=L&H", "--save-state", dir / "a.aupreset"});
    // Into the next second of the clock, as a file's time stamp would see it.
    const std::time_t first = std::time(nullptr);
    // Waits at most 40 * 50 ms = 2 s and stops as soon as the clock shows another second.
    for (int i = 0; i < 40 && std::time(nullptr) == first; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Render(dir / "in.wav", {dir / "b1.wav", dir / "b2.wav"},
           {"--set", "Mode=L&H", "--save-state", dir / "b.aupreset"});
    // Whole files are compared, not samples, so headers and chunks that carry a time would show up
    // too.
    for (const auto& [a, b] : {std::pair<const char*, const char*>{"a1.wav", "b1.wav"},
                               {"a2.wav", "b2.wav"},
                               {"a.aupreset", "b.aupreset"}})
        EXPECT_TRUE(ReadFile(dir / a) == ReadFile(dir / b)) << a << " and " << b << " differ";
}

// A signal in the middle of a render leaves no temporary file, and the exit status names it: the handled
// signals remove the named ones, and the files have no name where the file system allows, so that even
// SIGKILL leaves none.
TEST_F(QuarnelFixture, SignalDuringARenderLeavesNoFile)
{
    // Two minutes at one frame a call: far from done when the signal comes.
    WriteSound(dir / "in.wav", MakeTestSignal(48000, 48000 * 120));
    // 48000 * 120 = 5,760,000 frames at one per block keep the render busy. StartAuhost returns
    // while the process still runs, which RunAuhost could not offer here.
    const std::vector<std::string> args = {
        "render", dir / "in.wav", dir / "a.wav", dir / "b.wav", kUnit[0],       kUnit[1],
        kUnit[2], kUnit[3],       "--block",     "1",           "--save-state", dir / "s.aupreset"};
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGKILL})
    {
        SCOPED_TRACE(strsignal(sig));
        const pid_t pid = StartAuhost(args, kComponents);
        ASSERT_GT(pid, 0);
        int status = 0;
        // Set once waitpid has collected the process. From then on the pid may belong to something
        // else, so the test must stop before it reaches kill.
        bool exited = false;
        // Every output is open before the render starts.
        for (int i = 0; i < 1000 && FilesWrittenIn(pid, dir.path()) < 3 && !exited; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            exited = waitpid(pid, &status, WNOHANG) == pid;
        }
        ASSERT_FALSE(exited) << "auhost ended before the signal, status " << status;
        // Two sound files and the saved state.
        EXPECT_EQ(FilesWrittenIn(pid, dir.path()), 3);
        kill(pid, sig);
        // Waits for the real end of the process, so nothing can still write or remove files while
        // the folder is listed.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The process must die of the signal itself. A handler that cleaned up and then exited
        // with a code such as 130 would fail here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"in.wav"});
        for (const std::string& name : dir.Names()) // so that each signal is seen on its own
            if (name != "in.wav")
                std::remove((dir / name).c_str());
    }
}

// Two names on one command line for the same file, where one of them is written: a usage error before
// anything is read or written. "@name" stands for a file in the scratch folder, which auhost runs in.
struct SameFileCase
{
    const char* name;
    // The whole command line with the command word, since one case runs editor and not render.
    std::vector<std::string> args;
    const char* message;
};

void PrintTo(const SameFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuarnelSameFile : public QuarnelFixture, public ::testing::WithParamInterface<SameFileCase>
{
};

TEST_P(QuarnelSameFile, IsAUsageErrorAndNothingChanges)
{
    const SameFileCase& c = GetParam();
    // Output and state come from a real render, so a refusal below cannot be blamed on an unusable
    // file.
    WriteSound(dir / "in.wav", MakeTestSignal(48000, 1024));
    Render(dir / "in.wav", {dir / "o1.wav"}, {"--set", "Mode=L&S", "--save-state", dir / "state.aupreset"});
    // Two more ways to reach a file under another name: a hard link to the input and a symbolic
    // link to an output. The folder exists so that "folder/../new.wav" has something to pass
    // through.
    ASSERT_EQ(link((dir / "in.wav").c_str(), (dir / "hard.wav").c_str()), 0);
    ASSERT_EQ(symlink("o1.wav", (dir / "link.wav").c_str()), 0);
    mkdir((dir / "folder").c_str(), 0755);
    const std::vector<std::string> before = dir.Names();
    // The list of names would not notice a file rewritten in place, so the contents are kept as
    // well.
    const std::string in = ReadFile(dir / "in.wav"), o1 = ReadFile(dir / "o1.wav"),
                      state = ReadFile(dir / "state.aupreset");

    std::vector<std::string> args;
    for (const auto& a : c.args)
        args.push_back(a.rfind("@", 0) == 0 ? dir / a.substr(1) : a);
    args.insert(args.end(), kUnit.begin(), kUnit.end());
    const RunResult r = RunAuhost(args, kComponents, dir.path());
    // Exit code 2 marks a usage error, in contrast to the 1 of a render that was tried and failed.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(LineCount(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(dir.Names(), before);
    EXPECT_EQ(ReadFile(dir / "in.wav"), in);
    EXPECT_EQ(ReadFile(dir / "o1.wav"), o1);
    EXPECT_EQ(ReadFile(dir / "state.aupreset"), state);
}

// The cases need two kinds of comparison. hard.wav and link.wav have other paths than their twins,
// so only the identity of the file gives them away; new.wav does not exist yet, so there the paths
// themselves have to be brought to one form.
INSTANTIATE_TEST_SUITE_P(
    Errors, QuarnelSameFile,
    ::testing::Values(
        SameFileCase{
            "OutputTwice", {"render", "@in.wav", "@new.wav", "@new.wav"}, "OUT1 and OUT2 are the same file"},
        SameFileCase{"OutputIsInput", {"render", "@in.wav", "@in.wav"}, "IN and OUT1 are the same file"},
        SameFileCase{"StateSavedOverOutput",
                     {"render", "@in.wav", "@o1.wav", "--save-state", "@o1.wav"},
                     "OUT1 and --save-state are the same file"},
        SameFileCase{"StateSavedOverInput",
                     {"render", "@in.wav", "@o1.wav", "--save-state", "@in.wav"},
                     "IN and --save-state are the same file"},
        SameFileCase{"OutputOverTheStateRead",
                     {"render", "@in.wav", "@state.aupreset", "--state", "@state.aupreset"},
                     "--state and OUT1 are the same file"},
        SameFileCase{"HardLinkToInput",
                     {"render", "@in.wav", "@o1.wav", "@hard.wav"},
                     "IN and OUT2 are the same file"},
        SameFileCase{"SymlinkToOutput",
                     {"render", "@in.wav", "@o1.wav", "@link.wav"},
                     "OUT1 and OUT2 are the same file"},
        SameFileCase{"SpelledTwoWays",
                     {"render", "@in.wav", "@new.wav", "@folder/../new.wav"},
                     "OUT1 and OUT2 are the same file"},
        SameFileCase{"RelativeAndAbsolute",
                     {"render", "@in.wav", "new.wav", "@new.wav"},
                     "OUT1 and OUT2 are the same file"},
        SameFileCase{"EditorOverTheStateRead",
                     {"editor", "@state.aupreset", "--state", "@state.aupreset"},
                     "--state and OUT.png are the same file"}),
    [](const auto& p) { return std::string(p.param.name); });

// The one pair allowed: a state saved where it was read from.
TEST_F(QuarnelFixture, StateMaySaveOverTheOneRead)
{
    WriteSound(dir / "in.wav", MakeTestSignal(48000, 1024));
    Render(dir / "in.wav", {dir / "a.wav"}, {"--set", "Mode=L&S", "--save-state", dir / "s.aupreset"});
    Render(dir / "in.wav", {dir / "a.wav"},
           {"--state", dir / "s.aupreset", "--set", "Flip=On", "--save-state", dir / "s.aupreset"});
    // Mode comes from the old file and Flip from the command line, so both values together show
    // that the state was read before it was replaced.
    const SavedState s = ReadState(dir / "s.aupreset");
    ASSERT_EQ(s.values.size(), 9u);
    EXPECT_EQ(s.values[0], 3.0);
    EXPECT_EQ(s.values[1], 1.0);
}

// Each text is searched for on its own, which leaves the layout and order of the output free to
// change.
TEST_F(QuarnelFixture, InfoShowsTheNineParameters)
{
    const RunResult r = RunAuhost({"info", "aufx", "Qk7n", "Vmra"}, kComponents);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* text : {"Quarnel", "aufx Qk7n Vmra", "1.0.4", "latency: 0 s", "buses: 1 input, 2 output",
                             "C&S | L&H | A&S | L&S", "Off | On", "GroupSelect", "Thresh", "Link", "Release"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text << " in\n" << r.out;
}

TEST_F(QuarnelFixture, ListShowsTheBundle)
{
    const RunResult r = RunAuhost({"list"}, kComponents);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("aufx"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Qk7n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Quarnel"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1.0.4"), std::string::npos) << r.out;
    // The line break is part of the search: the path has to end its line at the bundle, not at the
    // binary inside it.
    EXPECT_NE(r.out.find("/Quarnel.component\n"), std::string::npos) << r.out;
}

// Bad input that only a unit with value texts, ranges and a state of its own shows: one line on stderr,
// a non-zero exit, and neither output touched.
struct QuarnelBadCase
{
    const char* name;
    // Added after the unit codes; an entry that starts with "@" becomes a path in the scratch
    // folder.
    std::vector<std::string> extra;
    const char* message;
};

void PrintTo(const QuarnelBadCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuarnelBadInput : public QuarnelFixture, public ::testing::WithParamInterface<QuarnelBadCase>
{
};

TEST_P(QuarnelBadInput, OneMessageNonZeroExitNothingWritten)
{
    const QuarnelBadCase& c = GetParam();
    WriteSound(dir / "in.wav", MakeTestSignal(48000, 2048));
    // A foreign state: another subtype; a state without its data entry.
    const std::string foreign =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>version</key><integer>65540</integer><key>type</key><integer>1635083896</integer>"
        "<key>subtype</key><integer>1</integer><key>manufacturer</key><integer>1450012257</integer>"
        "<key>name</key><string></string><key>data</key><data>AAAA</data></dict></plist>\n";
    std::string noData = foreign;
    noData.replace(noData.find("<integer>1</integer>"), 20, "<integer>1366046574</integer>");
    noData.erase(noData.find("<key>data</key>"), std::strlen("<key>data</key><data>AAAA</data>"));
    WriteFile(dir / "foreign.aupreset", foreign);
    WriteFile(dir / "nodata.aupreset", noData);
    // One output exists beforehand and out2.wav does not, so the test sees both an overwritten
    // file and a newly created one.
    WriteFile(dir / "out1.wav", "keep");

    std::vector<std::string> args = {"render", dir / "in.wav", dir / "out1.wav", dir / "out2.wav"};
    args.insert(args.end(), kUnit.begin(), kUnit.end());
    for (const auto& e : c.extra)
        args.push_back(e.rfind("@", 0) == 0 ? dir / e.substr(1) : e);
    const RunResult r = RunAuhost(args, kComponents);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(LineCount(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir / "out1.wav"), "keep");
    EXPECT_EQ(dir.Names(),
              (std::vector<std::string>{"foreign.aupreset", "in.wav", "nodata.aupreset", "out1.wav"}));
}

// A value that the unit would clamp is an error here, unlike one that merely rounds onto the
// limit: Freq=5 fails while Freq=19.9999999 passes above. "2 kHz" is refused as a whole and not
// read as 2, and "nan" gets a message of its own because it does parse as a number.
INSTANTIATE_TEST_SUITE_P(
    Errors, QuarnelBadInput,
    ::testing::Values(QuarnelBadCase{"UnknownValueText",
                                     {"--set", "Mode=Middle"},
                                     "unknown value 'Middle' for Mode; it takes C&S, L&H, A&S, L&S"},
                      QuarnelBadCase{"TextForANumber",
                                     {"--set", "Freq=2 kHz"},
                                     "unknown value '2 kHz' for Freq; it takes a number from 20 to 20000"},
                      QuarnelBadCase{"OutOfRangeLow",
                                     {"--set", "Freq=5"},
                                     "Freq=5 is out of range (20 to 20000); the unit clamped it to 20"},
                      QuarnelBadCase{"OutOfRangeHigh",
                                     {"--set", "Thresh=0"},
                                     "Thresh=0 is out of range (-50 to -12); the unit clamped it to -12"},
                      QuarnelBadCase{"NotFinite", {"--set", "Sens=nan"}, "Sens=nan is not a finite number"},
                      QuarnelBadCase{"UnknownName",
                                     {"--set", "Gain=3"},
                                     "unknown parameter 'Gain'; the unit's parameters are Mode, Flip, Freq, "
                                     "Attack, Sustain, Sens, Thresh, Release, Link"},
                      QuarnelBadCase{"ForeignState",
                                     {"--state", "@foreign.aupreset"},
                                     "kAudioUnitErr_InvalidPropertyValue (-10851)"},
                      QuarnelBadCase{"StateWithoutData",
                                     {"--state", "@nodata.aupreset"},
                                     "kAudioUnitErr_InvalidPropertyValue (-10851)"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace e2e
