// auhost's files under stress: input values that are not finite, input files that are not regular or at a
// rate below the unit's floor, outputs that cannot all be put in place, a file-size limit, and the same
// bytes whatever the block size.
#include "E2eSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace e2e
{
namespace
{

namespace fs = std::filesystem;

const std::string kGain = GAIN_COMPONENT_DIR;
const std::string kQuarnel = QUARNEL_COMPONENT_DIR;

// What a test needs to run one unit: where its bundle lies, which arguments select it and at what
// rate to make the input.
struct UnitUnderTest
{
    const char* name;
    std::string components;
    std::vector<std::string> codes;
    // Appended to components as it stands, hence the leading slash.
    std::string binary;
    int rate;
};

void PrintTo(const UnitUnderTest& u, std::ostream* os)
{
    *os << u.name;
}

// Copies kGain while static objects are being initialised, which follows the order of definition
// within a file, so kGain and kQuarnel have to stay above the two units.
const UnitUnderTest kGainUnit{"TestGain",
                              kGain,
                              {"--unit", "aufx", "tGan", "Qtst"},
                              "/TestGain.component/Contents/MacOS/TestGain",
                              44100};
const UnitUnderTest kQuarnelUnit{"Quarnel",
                                 kQuarnel,
                                 {"--unit", "aufx", "Qk7n", "Vmra"},
                                 "/Quarnel.component/Contents/MacOS/Quarnel",
                                 48000};

// An empty components path counts as not built; without that test, the check would look for the
// bundle at the root of the file system.
bool Built(const UnitUnderTest& u)
{
    return !u.components.empty() && Exists(u.components + u.binary);
}

// Callers pass files and options only: the command goes in front and the unit's codes at the end.
// args is a copy, so the caller's list stays unchanged.
RunResult Render(const UnitUnderTest& u, std::vector<std::string> args, const RunOptions& options = {})
{
    args.insert(args.begin(), "render");
    args.insert(args.end(), u.codes.begin(), u.codes.end());
    return RunAuhostWith(args, u.components, options);
}

// --- input values -------------------------------------------------------------------------------------

struct ValueCase
{
    const char* name;
    float value;
    // Half-open range: 100 to 101 is a single frame, 1500 to 3000 is 1500 frames.
    size_t from, to; // frames
    int channels;    // 1: left, 2: right, 3: both
};

void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Covers both signs, both kinds of value, one channel or both, and the first and last of the 4000
// frames. The ranges have to stay within those 4000, since the test writes to the samples without
// a check.
const ValueCase kValueCases[] = {
    {"OneNaN", kNaN, 100, 101, 1},        {"NegativeNaNs", -kNaN, 200, 210, 2},
    {"PlusInfinity", kInf, 0, 1, 3},      {"MinusInfinityRun", -kInf, 1500, 3000, 1},
    {"NaNAtTheEnd", kNaN, 3999, 4000, 3},
};

class NonFiniteInput : public ::testing::TestWithParam<std::tuple<UnitUnderTest, ValueCase>>
{
};

// The non-finite samples are said once and read as silence: the outputs are those of the same input with
// silence in their place.
TEST_P(NonFiniteInput, IsReadAsSilenceAndSaidOnce)
{
    const auto& [unit, c] = GetParam();
    if (!Built(unit))
        GTEST_FAIL() << unit.name << " is not built";
    TempDir dir;
    Sound in = MakeTestSignal(unit.rate, 4000);
    Sound silenced = in;
    size_t count = 0;
    for (size_t f = c.from; f < c.to; ++f)
        for (int ch = 0; ch < 2; ++ch)
            if (c.channels & (1 << ch))
            {
                // Samples are interleaved, left then right. count goes up per sample, not per
                // frame, so PlusInfinity, one frame on both channels, gives 2.
                in.samples[2 * f + static_cast<size_t>(ch)] = c.value;
                silenced.samples[2 * f + static_cast<size_t>(ch)] = 0.0f;
                ++count;
            }
    WriteSound(dir / "in.wav", in);
    WriteSound(dir / "silenced.wav", silenced);
    // Quarnel is rendered to two files, one per output bus, the test component to one.
    const bool twoBuses = std::string(unit.name) == "Quarnel";
    std::vector<std::string> args = {dir / "in.wav", dir / "a.wav"};
    std::vector<std::string> reference = {dir / "silenced.wav", dir / "ref_a.wav"};
    if (twoBuses)
    {
        args.push_back(dir / "b.wav");
        reference.push_back(dir / "ref_b.wav");
    }
    const RunResult r = Render(unit, args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Compares all of stderr, so a second message, or one per block, would fail. The wording stays
    // plural even for a count of 1.
    EXPECT_EQ(r.err, "auhost: " + (dir / "in.wav") + " has " + std::to_string(count) +
                         " non-finite samples (NaN or infinite); they were read as silence\n");
    const RunResult ref = Render(unit, reference);
    ASSERT_EQ(ref.exitCode, 0) << ref.err;
    EXPECT_EQ(ref.err, "");
    // Comparing inside EXPECT_TRUE keeps the bytes of both files out of the failure message.
    EXPECT_TRUE(ReadFile(dir / "a.wav") == ReadFile(dir / "ref_a.wav"));
    if (twoBuses)
    {
        EXPECT_TRUE(ReadFile(dir / "b.wav") == ReadFile(dir / "ref_b.wav"));
    }
    // Two equal files could still hold the same bad values, so the output is also checked by
    // itself.
    for (const float sample : ReadSound(dir / "a.wav").samples)
        ASSERT_TRUE(std::isfinite(sample));
}

// Two units times five values make ten tests, with names such as TestGain_OneNaN.
INSTANTIATE_TEST_SUITE_P(, NonFiniteInput,
                         ::testing::Combine(::testing::Values(kGainUnit, kQuarnelUnit),
                                            ::testing::ValuesIn(kValueCases)),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
                         });

// --- input files --------------------------------------------------------------------------------------

struct InputCase
{
    const char* name;
    void (*make)(const std::string& path, int rate); // makes the input at path
    // Part of the expected line, looked up anywhere in stderr.
    const char* message;
};

void PrintTo(const InputCase& c, std::ostream* os)
{
    *os << c.name;
}

// The first three inputs are not regular files, and a FIFO without a writer would block a plain
// open. The last two are proper sound files whose rate alone is unacceptable.
const InputCase kInputCases[] = {
    {"Fifo", [](const std::string& path, int) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
     "in.wav: it is a FIFO, not a regular file"},
    {"DevZero", [](const std::string& path, int) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); },
     "in.wav: it is a device, not a regular file"},
    {"Folder", [](const std::string& path, int) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); },
     "in.wav: it is a folder, not a regular file"},
    {"RateBelowTheFloor",
     [](const std::string& path, int)
     {
         Sound s = MakeTestSignal(44100, 500);
         // Changes only the rate written to the file; the samples remain those made for 44100 Hz.
         s.rate = 172;
         WriteSound(path, s);
     },
     "does not take stereo 32-bit float at 172 Hz on its input"},
    {"RateOfOneHertz",
     [](const std::string& path, int)
     {
         Sound s = MakeTestSignal(44100, 50);
         s.rate = 1;
         WriteSound(path, s);
     },
     "does not take stereo 32-bit float at 1 Hz on its input"},
};

class BadInputFile : public ::testing::TestWithParam<std::tuple<UnitUnderTest, InputCase>>
{
};

TEST_P(BadInputFile, OneLineAtOnceAndNothingWritten)
{
    const auto& [unit, c] = GetParam();
    if (!Built(unit))
        GTEST_FAIL() << unit.name << " is not built";
    TempDir dir;
    c.make(dir / "in.wav", unit.rate);
    // An output from an earlier run, which a failed render must neither empty nor replace.
    WriteFile(dir / "a.wav", "keep");
    // Taken after the input and the old output exist, so a leftover temporary file shows up as a
    // difference at the end.
    const std::vector<std::string> before = dir.Names();
    RunOptions options;
    options.timeLimitSeconds = 20;
    const RunResult r = Render(unit, {dir / "in.wav", dir / "a.wav"}, options);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1);
    // Exactly one line, even where the input is of a kind that could cause several errors in a
    // row.
    EXPECT_EQ(LineCount(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir / "a.wav"), "keep");
    EXPECT_EQ(dir.Names(), before);
}

INSTANTIATE_TEST_SUITE_P(, BadInputFile,
                         ::testing::Combine(::testing::Values(kGainUnit, kQuarnelUnit),
                                            ::testing::ValuesIn(kInputCases)),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
                         });

// --- outputs ------------------------------------------------------------------------------------------

// Renders through Quarnel into a.wav, b.wav and s.aupreset; `change` runs while the render is under way
// (auhost stopped), then auhost goes on. The exit code and stderr come back.
struct Interrupted
{
    // Stays -1 if auhost could not be started, which no test here accepts.
    int exitCode = -1;
    std::string err;
};

Interrupted RenderChangingMidway(const TempDir& dir, const std::function<void()>& change)
{
    // stderr goes to a folder of its own, so the caller's listing of dir shows only what the
    // render left there.
    TempDir errDir;
    // Blocks of one frame draw the render out, which gives the loop below time to catch it at
    // work.
    const std::vector<std::string> args = {"render",
                                           dir / "in.wav",
                                           dir / "a.wav",
                                           dir / "b.wav",
                                           "--save-state",
                                           dir / "s.aupreset",
                                           "--block",
                                           "1",
                                           kQuarnelUnit.codes[0],
                                           kQuarnelUnit.codes[1],
                                           kQuarnelUnit.codes[2],
                                           kQuarnelUnit.codes[3]};
    const pid_t pid = StartAuhost(args, kQuarnel, errDir / "err.txt");
    Interrupted result;
    if (pid <= 0)
        return result;
    int status = 0;
    bool exited = false;
    // Polls for up to 10 seconds (2000 times 5 ms) until files are being written for all three
    // outputs. If the time runs out while auhost is still running, the change is made anyway.
    for (int i = 0; i < 2000 && FilesWrittenIn(pid, dir.path()) < 3 && !exited; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A successful waitpid also reaps the process. From then on the pid may belong to another
        // process, so the signals and the second wait below are skipped once exited is true.
        exited = waitpid(pid, &status, WNOHANG) == pid;
    }
    EXPECT_FALSE(exited) << "auhost ended before the change";
    if (!exited)
    {
        // Stopped, auhost can make no progress between the steps of the change, so it meets the
        // finished state and not a half-made one.
        kill(pid, SIGSTOP);
        change();
        kill(pid, SIGCONT);
        waitpid(pid, &status, 0);
    }
    // A death by signal becomes 128 plus the signal's number, as in a shell, which keeps it apart
    // from the exit code 1 the test expects.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.err = ReadFile(errDir / "err.txt");
    return result;
}

struct CommitCase
{
    const char* name;
    bool oldOutputs;     // a.wav, b.wav and s.aupreset exist before the render
    const char* becomes; // the target that turns into a folder midway
};

void PrintTo(const CommitCase& c, std::ostream* os)
{
    *os << c.name;
}

class OutputsCommittedWhole : public ::testing::TestWithParam<CommitCase>
{
};

// Outputs are replaced all together or not at all: once one target cannot be renamed into place,
// those already replaced must get their old content back, or vanish if they did not exist before.
TEST_P(OutputsCommittedWhole, AFailedRenameLeavesTheOldFiles)
{
    const CommitCase& c = GetParam();
    if (!Built(kQuarnelUnit))
        GTEST_FAIL() << "Quarnel is not built";
    TempDir dir;
    // Five seconds of sound, 240000 frames, which RenderChangingMidway renders in as many blocks.
    WriteSound(dir / "in.wav", MakeTestSignal(48000, 48000 * 5));
    const std::vector<std::string> targets = {"a.wav", "b.wav", "s.aupreset"};
    if (c.oldOutputs)
        for (const std::string& t : targets)
            WriteFile(dir / t, "old " + t);
    const Interrupted r = RenderChangingMidway(dir,
                                               [&]
                                               {
                                                   // mkdir fails on an existing name, so an old file
                                                   // has to go first. If there is none, remove fails
                                                   // and its result is ignored.
                                                   std::remove((dir / c.becomes).c_str());
                                                   // A file cannot be renamed onto a folder, which
                                                   // causes the error expected below. A failed
                                                   // assertion leaves only this lambda, so auhost is
                                                   // still continued and waited for.
                                                   ASSERT_EQ(mkdir((dir / c.becomes).c_str(), 0755), 0);
                                               });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(LineCount(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("auhost: cannot write " + (dir / c.becomes) + ": Is a directory"), std::string::npos)
        << r.err;
    // Builds the listing expected afterwards: the input, the folder made midway and, if there were
    // old outputs, the other two. Without old outputs those two must be missing.
    std::vector<std::string> names = {"in.wav"};
    for (const std::string& t : targets)
    {
        if (t == c.becomes)
        {
            EXPECT_TRUE(fs::is_directory(dir / t));
            names.push_back(t);
        }
        else if (c.oldOutputs)
        {
            EXPECT_EQ(ReadFile(dir / t), "old " + t) << t << " is not back as it was";
            names.push_back(t);
        }
    }
    // The comparison depends on order, so the names are sorted first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.Names(), names) << "no new output, temporary file or backup is left";
}

// The blocked target takes each of the three places, so the undo is tried at different stages. The
// case without old files checks that new outputs are removed, not restored.
INSTANTIATE_TEST_SUITE_P(, OutputsCommittedWhole,
                         ::testing::Values(CommitCase{"SecondOutputBecomesAFolder", true, "b.wav"},
                                           CommitCase{"SecondOutputBecomesAFolderNoOldFiles", false, "b.wav"},
                                           CommitCase{"StateBecomesAFolder", true, "s.aupreset"},
                                           CommitCase{"FirstOutputBecomesAFolder", true, "a.wav"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(FileSizeLimit, AWriteBeyondItFailsInOneLineAndLeavesNoFile)
{
    if (!Built(kGainUnit))
        GTEST_FAIL() << "the test component is not built";
    TempDir dir;
    // 44100 frames of two 4-byte samples are 352800 bytes, well over the limit of 100000 set
    // below, so the write fails partway through.
    WriteSound(dir / "in.wav", MakeTestSignal(44100, 44100)); // 353 kB of float output
    WriteFile(dir / "a.wav", "old");
    const std::vector<std::string> before = dir.Names();
    RunOptions options;
    options.fileSizeLimit = 100000;
    const RunResult r = Render(kGainUnit, {dir / "in.wav", dir / "a.wav"}, options);
    // By default, exceeding the limit raises SIGXFSZ, which ends the process. An exit code of 1
    // shows that auhost got the failed write as an error and could report it.
    EXPECT_EQ(r.exitCode, 1) << "not ended by SIGXFSZ";
    EXPECT_EQ(r.err, "auhost: cannot write " + (dir / "a.wav") + ": File too large\n");
    EXPECT_EQ(ReadFile(dir / "a.wav"), "old");
    EXPECT_EQ(dir.Names(), before);
}

// --- block sizes --------------------------------------------------------------------------------------

TEST(BlockSizes, EveryBlockSizeGivesTheSameBytes)
{
    if (!Built(kQuarnelUnit))
        GTEST_FAIL() << "Quarnel is not built";
    TempDir dir;
    WriteSound(dir / "in.wav", MakeTestSignal(48000, 150000)); // more than two file chunks
    std::string firstA, firstB;
    // 512 comes first and is the reference for the others. Most sizes do not divide 150000, so the
    // last block is short: 496 frames at 512, and 18928 at 65536.
    for (const char* block : {"512", "1", "64", "1000", "4096", "65536", "100000"})
    {
        // Adds the block size to failure messages, which would otherwise not tell the passes of
        // the loop apart.
        SCOPED_TRACE(block);
        const RunResult r = Render(kQuarnelUnit, {dir / "in.wav", dir / "a.wav", dir / "b.wav", "--block",
                                                  block, "--set", "Mode=A&S"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string a = ReadFile(dir / "a.wav"), b = ReadFile(dir / "b.wav");
        // Empty only in the first pass, since the check below shows that the first file holds
        // sound. The frame count is tested once; the byte comparison carries it over to the later
        // sizes.
        if (firstA.empty())
        {
            firstA = a;
            firstB = b;
            EXPECT_EQ(ReadSound(dir / "a.wav").frames(), 150000u);
        }
        EXPECT_TRUE(a == firstA);
        EXPECT_TRUE(b == firstB);
    }
}

} // namespace
} // namespace e2e
