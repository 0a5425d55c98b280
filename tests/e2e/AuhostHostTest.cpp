// auhost as a host, end to end: discovery, the render loop and its files, and every bad input that the
// host itself must catch. Runs against the stereo test-gain component (aufx tGan Qtst: gain 1, 44.1 kHz
// only, one bus each way, no state) and, for the bad inputs, against Quarnel when it is built.
#include "E2eSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e
{
namespace
{

const std::string kGain = GAIN_COMPONENT_DIR;
const std::string kQuarnel = QUARNEL_COMPONENT_DIR;
const std::vector<std::string> kGainUnit = {"--unit", "aufx", "tGan", "Qtst"};

bool GainBuilt()
{
    return !kGain.empty() && Exists(kGain + "/TestGain.component/Contents/MacOS/TestGain");
}

class GainHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!GainBuilt())
            GTEST_FAIL() << "the test component is not built (expected under '" << kGain << "')";
    }
    RunResult Render(std::vector<std::string> args)
    {
        args.insert(args.begin(), "render");
        args.insert(args.end(), kGainUnit.begin(), kGainUnit.end());
        return RunAuhost(args, kGain);
    }
    // Renders in.wav to out.wav under umask 022 and gives out.wav's permission bits afterwards.
    mode_t RenderedMode()
    {
        const mode_t old = umask(022);
        const RunResult r = Render({dir / "in.wav", dir / "out.wav"});
        umask(old);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        struct stat st
        {
        };
        EXPECT_EQ(stat((dir / "out.wav").c_str(), &st), 0);
        return st.st_mode & 07777;
    }
    TempDir dir;
};

TEST_F(GainHost, ListShowsTheDiscoveredComponent)
{
    const RunResult r = RunAuhost({"list"}, kGain);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("aufx  tGan     Qtst  Quarnel Tests: TestGain  1.0.2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("/TestGain.component\n"), std::string::npos) << "the bundle path\n" << r.out;
}

TEST_F(GainHost, ListWithoutComponentsSaysSo)
{
    const RunResult r = RunAuhost({"list"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("no components found"), std::string::npos) << r.out;
}

TEST_F(GainHost, InfoDescribesTheUnit)
{
    const RunResult r = RunAuhost({"info", "aufx", "tGan", "Qtst"}, kGain);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* text : {"Quarnel Tests: TestGain  (aufx tGan Qtst, version 1.0.2)",
                             "buses: 1 input, 1 output", "parameters: 1"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text << " in\n" << r.out;
}

// The gain unit passes its input unchanged: the render loop loses, repeats and reorders nothing, for
// blocks that do and do not divide the file, in every channel.
class GainBlocks : public GainHost, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(GainBlocks, RenderPassesEveryFrameOnce)
{
    const Sound in = MakeTestSignal(44100, 5003);
    WriteSound(dir / "in.wav", in);
    const RunResult r = Render({dir / "in.wav", dir / "out.wav", "--block", GetParam()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    const Sound out = ReadSound(dir / "out.wav");
    EXPECT_EQ(out.rate, 44100);
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(out.samples, in.samples);
}

INSTANTIATE_TEST_SUITE_P(Blocks, GainBlocks, ::testing::Values("512", "1", "1000", "8192"));

// Any stereo file libsndfile reads is taken at its own rate; the output is float WAV, or 24-bit with --pcm24.
TEST_F(GainHost, ReadsOtherFormatsAndWritesPcm24)
{
    Sound in = MakeTestSignal(44100, 3000);
    for (const int format : {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                             SF_FORMAT_AIFF | SF_FORMAT_PCM_24})
    {
        SCOPED_TRACE(format);
        in.format = format;
        WriteSound(dir / "in.snd", in);
        const Sound decoded = ReadSound(dir / "in.snd"); // as libsndfile hands it to any reader
        ASSERT_EQ(Render({dir / "in.snd", dir / "out.wav"}).exitCode, 0);
        EXPECT_EQ(ReadSound(dir / "out.wav").samples, decoded.samples);
        ASSERT_EQ(Render({dir / "in.snd", dir / "out24.wav", "--pcm24"}).exitCode, 0);
        const Sound out24 = ReadSound(dir / "out24.wav");
        EXPECT_EQ(out24.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
        EXPECT_EQ(out24.samples, decoded.samples); // 16 and 24 bits fit in 24 bits exactly
    }
}

TEST_F(GainHost, OutputGetsTheUsualPermissions)
{
    WriteSound(dir / "in.wav", MakeTestSignal(44100, 100));
    EXPECT_EQ(RenderedMode() & 0777, 0644u);
}

// A target that is there already keeps its permissions when the render replaces it.
TEST_F(GainHost, ReplacedOutputKeepsItsPermissions)
{
    WriteSound(dir / "in.wav", MakeTestSignal(44100, 100));
    for (const mode_t mode : {0600u, 0640u, 0444u, 0755u})
    {
        SCOPED_TRACE(mode);
        WriteFile(dir / "out.wav", "old");
        ASSERT_EQ(chmod((dir / "out.wav").c_str(), mode), 0);
        EXPECT_EQ(RenderedMode(), mode);
        EXPECT_EQ(ReadSound(dir / "out.wav").frames(), 100u);
    }
}

// A target that is a symbolic link is written through: the file it points to gets the output and the
// link stays as it was, wherever the link lies and however it names its file.
TEST_F(GainHost, SymlinkedTargetIsWrittenThrough)
{
    const Sound in = MakeTestSignal(44100, 300);
    WriteSound(dir / "in.wav", in);
    mkdir((dir / "sub").c_str(), 0755);
    const struct
    {
        const char* link; // in the scratch folder
        std::string to;   // the link's text
        const char* file; // the file that gets the output
    } cases[] = {
        {"link.wav", "real.wav", "real.wav"},
        {"sub/link.wav", "../real.wav", "real.wav"},
        {"abs.wav", dir / "real.wav", "real.wav"},
        {"chain.wav", "sub/link.wav", "real.wav"}, // to the one before
        {"dangling.wav", "sub/new.wav", "sub/new.wav"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.link);
        WriteFile(dir / "real.wav", "old");
        ASSERT_EQ(symlink(c.to.c_str(), (dir / c.link).c_str()), 0);

        const RunResult r = Render({dir / "in.wav", dir / c.link});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        struct stat st
        {
        };
        ASSERT_EQ(lstat((dir / c.link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is still a link";
        char text[4096] = {};
        ASSERT_GT(readlink((dir / c.link).c_str(), text, sizeof text - 1), 0);
        EXPECT_EQ(std::string(text), c.to);
        EXPECT_EQ(ReadSound(dir / c.file).samples, in.samples);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            EXPECT_NE(entry.path().filename().string()[0], '.')
                << "a temporary file is left: " << entry.path();
    }
}

// An existing target that is not a regular file is refused before the render, and left as it is.
TEST_F(GainHost, NonRegularTargetIsRefused)
{
    WriteSound(dir / "in.wav", MakeTestSignal(44100, 300));
    ASSERT_EQ(mkfifo((dir / "fifo.wav").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/null", (dir / "null.wav").c_str()), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir / "socket.wav";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::vector<std::string> before = dir.Names();
    const struct
    {
        const char* target;
        const char* message;
        bool (*kind)(mode_t); // what the target still is afterwards (through a link)
    } cases[] = {
        {"fifo.wav", "fifo.wav: it is a FIFO, not a regular file", [](mode_t m) { return S_ISFIFO(m); }},
        {"null.wav", "null.wav: it is a device, not a regular file", [](mode_t m) { return S_ISCHR(m); }},
        {"socket.wav", "socket.wav: it is a socket, not a regular file",
         [](mode_t m) { return S_ISSOCK(m); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target);
        const RunResult r = Render({dir / "in.wav", dir / c.target});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(LineCount(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        struct stat st
        {
        };
        ASSERT_EQ(stat((dir / c.target).c_str(), &st), 0);
        EXPECT_TRUE(c.kind(st.st_mode));
        EXPECT_EQ(dir.Names(), before);
    }
    close(sock);
}

TEST_F(GainHost, ProgressBarOnlyOnATerminal)
{
    // Containers without /dev/pts cannot run this case: it says so instead of failing.
    const int probe = posix_openpt(O_RDWR | O_NOCTTY);
    if (probe < 0)
        GTEST_SKIP() << "no pseudo-terminal can be opened on this machine: " << std::strerror(errno);
    close(probe);
    WriteSound(dir / "in.wav", MakeTestSignal(44100, 44100));
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        // stdout stays off the terminal; only stderr is one.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        setenv("AU_COMPONENT_PATH", kGain.c_str(), 1);
        execl(AUHOST_EXE, AUHOST_EXE, "render", (dir / "in.wav").c_str(), (dir / "out.wav").c_str(), "--unit",
              "aufx", "tGan", "Qtst", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen.append(buffer, static_cast<size_t>(n));
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    EXPECT_NE(seen.find("rendering ["), std::string::npos) << seen;
    EXPECT_NE(seen.find("100%"), std::string::npos) << seen;
    // The render without a terminal is checked to leave stderr empty in RenderPassesEveryFrameOnce.
}

// Asking for the usage is a success on stdout; no command at all is a usage error on stderr.
TEST_F(GainHost, UsageGoesToStdoutOnlyWhenAskedFor)
{
    const struct
    {
        std::vector<std::string> args;
        int exitCode;
        bool onStdout;
    } cases[] = {{{}, 2, false}, {{"--help"}, 0, true}, {{"-h"}, 0, true}, {{"help"}, 0, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        const RunResult r = RunAuhost(c.args, kGain);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ((c.onStdout ? r.out : r.err).rfind("usage: auhost list\n", 0), 0u) << r.out << r.err;
        EXPECT_EQ(c.onStdout ? r.err : r.out, "");
    }
}

TEST_F(GainHost, UsageErrorsExitTwo)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"render", "in.wav"},
                                                 {"render", "a", "b", "--block", "0"},
                                                 {"render", "a", "b", "c", "--one-bus"},
                                                 {"render", "a", "b", "--frobnicate"},
                                                 {"bogus"},
                                                 {"info", "aufx", "toolong", "Qtst"}})
    {
        const RunResult r = RunAuhost(args, kGain);
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_EQ(LineCount(r.err), 1) << r.err;
    }
}

// Bad input: one clear line on stderr, a non-zero exit, and no file written or changed. Each case runs
// against every unit that is built; "@name" stands for a file in the scratch folder.
struct BadCase
{
    const char* name;
    std::vector<std::string> args; // after "render"
    const char* message;
};

struct UnitUnderTest
{
    const char* name;
    std::string components;
    std::vector<std::string> codes;
    std::string binary;
};

void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.name;
}
void PrintTo(const UnitUnderTest& u, std::ostream* os)
{
    *os << u.name;
}

std::vector<UnitUnderTest> Units()
{
    return {{"TestGain", kGain, kGainUnit, "/TestGain.component/Contents/MacOS/TestGain"},
            {"Quarnel",
             kQuarnel,
             {"--unit", "aufx", "Qk7n", "Vmra"},
             "/Quarnel.component/Contents/MacOS/Quarnel"}};
}

class BadInput : public ::testing::TestWithParam<std::tuple<UnitUnderTest, BadCase>>
{
};

TEST_P(BadInput, OneMessageNonZeroExitNothingWritten)
{
    const auto& [unit, c] = GetParam();
    if (unit.components.empty() || !Exists(unit.components + unit.binary))
        GTEST_FAIL() << unit.name << " is not built (expected under '" << unit.components << "')";
    TempDir dir;
    const int rate = std::string(unit.name) == "TestGain" ? 44100 : 48000;
    WriteSound(dir / "in.wav", MakeTestSignal(rate, 2000));
    WriteSound(dir / "mono.wav", MakeTestSignal(rate, 2000, 1));
    WriteSound(dir / "six.wav", MakeTestSignal(rate, 2000, 6));
    WriteFile(dir / "garbage.wav", "RIFF this is not a sound file");
    WriteFile(dir / "garbage.aupreset", "<?xml version=\"1.0\"?><plist><dict><key>data</key>");
    WriteFile(dir / "array.aupreset", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>");
    WriteFile(dir / "out1.wav", "keep");
    mkdir((dir / "folder").c_str(), 0755);
    const std::vector<std::string> before = dir.Names();

    std::vector<std::string> args = {"render"};
    for (const auto& a : c.args)
        args.push_back(a.rfind("@", 0) == 0 ? dir / a.substr(1) : a);
    args.insert(args.end(), unit.codes.begin(), unit.codes.end());
    const RunResult r = RunAuhost(args, unit.components);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(LineCount(r.err), 1) << r.err;
    EXPECT_EQ(r.err.rfind("auhost: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir / "out1.wav"), "keep");
    EXPECT_EQ(dir.Names(), before) << "no output or temporary file is left";
}

const BadCase kBadCases[] = {
    {"MissingInput", {"@nothing.wav", "@out1.wav"}, "cannot read "},
    {"UnreadableInput", {"@garbage.wav", "@out1.wav"}, "cannot read "},
    {"FolderAsInput", {"@folder", "@out1.wav"}, "cannot read "},
    {"MonoInput", {"@mono.wav", "@out1.wav"}, "mono.wav has 1 channel; auhost needs a stereo input"},
    {"MultichannelInput", {"@six.wav", "@out1.wav"}, "six.wav has 6 channels; auhost needs a stereo input"},
    {"UnknownParameter", {"@in.wav", "@out1.wav", "--set", "Volume=3"}, "unknown parameter 'Volume'"},
    {"MalformedPreset",
     {"@in.wav", "@out1.wav", "--state", "@garbage.aupreset"},
     "garbage.aupreset is not a property list"},
    {"PresetNotADictionary",
     {"@in.wav", "@out1.wav", "--state", "@array.aupreset"},
     "its top level is not a dictionary"},
    {"MissingPreset", {"@in.wav", "@out1.wav", "--state", "@none.aupreset"}, "cannot read "},
    {"OutputInMissingFolder", {"@in.wav", "@nowhere/out.wav"}, "cannot write "},
    {"OutputIsAFolder", {"@in.wav", "@folder"}, "it is a folder"},
    {"StateInMissingFolder",
     {"@in.wav", "@out1.wav", "--save-state", "@nowhere/s.aupreset"},
     "cannot write "},
};

INSTANTIATE_TEST_SUITE_P(Errors, BadInput,
                         ::testing::Combine(::testing::ValuesIn(Units()), ::testing::ValuesIn(kBadCases)),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
                         });

// Failures that belong to what the unit offers: nothing is written either.
TEST_F(GainHost, UnitLimitsAreReportedAndNothingIsWritten)
{
    WriteSound(dir / "in48.wav", MakeTestSignal(48000, 1000));
    WriteSound(dir / "in.wav", MakeTestSignal(44100, 1000));
    const std::vector<std::string> before = dir.Names();
    const struct
    {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{dir / "in48.wav", dir / "o1.wav"}, "does not take stereo 32-bit float at 48000 Hz on its input"},
        {{dir / "in.wav", dir / "o1.wav", dir / "o2.wav"}, "has one output bus; OUT2 cannot be written"},
        {{dir / "in.wav", dir / "o1.wav", "--save-state", dir / "s.aupreset"}, "gave no state"},
    };
    for (const auto& c : cases)
    {
        const RunResult r = Render(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(LineCount(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(dir.Names(), before);
    }
}

} // namespace
} // namespace e2e
