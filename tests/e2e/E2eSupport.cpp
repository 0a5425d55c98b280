/*
 * Runs auhost as a child process and gives tests the folders, files and sounds they feed it and
 * check afterwards. RunAuhost passes to RunAuhostWith, which forks, drains the child's two output
 * pipes until both close or time runs out, then reaps it; StartAuhost only forks and hands back
 * the pid. Both children end in ExecAuhost, and all runs share one HOME folder. Failures are
 * reported through GoogleTest, so the helpers belong inside a running test.
 */
#include "E2eSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e
{

namespace
{

// The empty HOME of every run, made by the test process and removed when it ends.
const std::string& HomeFolder()
{
    static TempDir home;
    return home.path();
}

// In a forked child: becomes auhost, with the environment RunAuhost describes and the signals as a
// terminal would hand them (default actions, none blocked), whatever the test runner was started with.
[[noreturn]] void ExecAuhost(const std::vector<std::string>& args, const std::string& componentPath,
                             const std::string& home, const std::string& workingDir = "",
                             long long fileSizeLimit = -1)
{
    // Exit code 127, as a shell gives for a command it can't start, marks a failed setup. _exit
    // skips the static destructors inherited from the test process, so the child can't remove the
    // shared HOME folder.
    if (!workingDir.empty() && chdir(workingDir.c_str()) != 0)
        _exit(127);
    if (fileSizeLimit >= 0)
    {
        // With the hard limit set too, an unprivileged auhost can't raise it again. A write beyond
        // it raises SIGXFSZ, or fails with EFBIG if that signal is ignored.
        const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(127);
    }
    setenv("AU_COMPONENT_PATH", componentPath.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    // Ignored signals and the blocked mask both survive execv, so each has to be reset here.
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    std::vector<char*> argv;
    std::string exe = AUHOST_EXE;
    argv.push_back(exe.data());
    // execv wants mutable pointers. The copies own the text and aren't resized once pointers into
    // them are taken.
    std::vector<std::string> copies = args;
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
}

} // namespace

pid_t StartAuhost(const std::vector<std::string>& args, const std::string& componentPath,
                  const std::string& errFile)
{
    // Created before the fork, so that the child inherits the path and doesn't make a folder of
    // its own.
    const std::string& home = HomeFolder();
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int null = open("/dev/null", O_RDWR);
        const int err = errFile.empty() ? null : open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(null, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        ExecAuhost(args, componentPath, home);
    }
    // The caller owns the pid and has to wait for it; -1 means that fork failed.
    return pid;
}

RunResult RunAuhost(const std::vector<std::string>& args, const std::string& componentPath,
                    const std::string& workingDir)
{
    RunOptions options;
    options.workingDir = workingDir;
    return RunAuhostWith(args, componentPath, options);
}

RunResult RunAuhostWith(const std::vector<std::string>& args, const std::string& componentPath,
                        const RunOptions& options)
{
    const std::string& home = HomeFolder();
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
    {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(outPipe[0]);
        close(outPipe[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        ExecAuhost(args, componentPath, home, options.workingDir, options.fileSizeLimit);
    }
    // While the parent held a write end, read would never report end of file and the loop would
    // last until the deadline.
    close(outPipe[1]);
    close(errPipe[1]);
    RunResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int openCount = 2;
    // One deadline covers the whole run, however often poll wakes. With 60 s allowed and 59.5 s
    // gone, the next wait is at most 500 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeLimitSeconds);
    while (openCount > 0)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Clamped at 0 because a negative timeout makes poll wait forever. Watching both pipes
        // together keeps the child from blocking on a full one while the other is awaited.
        const int ready = poll(fds, 2, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready == 0)
        {
            kill(pid, SIGKILL);
            result.timedOut = true;
            break;
        }
        for (int i = 0; i < 2; ++i)
        {
            // A closed writer may show as POLLHUP without POLLIN; the read must still happen,
            // since its 0 is what closes this end. poll ignores entries whose fd is -1.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0)
                sinks[i]->append(buffer, static_cast<size_t>(n));
            else
            {
                close(fds[i].fd);
                fds[i].fd = -1;
                --openCount;
            }
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit with 3 gives 3; death by SIGKILL (9) gives 128 + 9 = 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

int FilesWrittenIn(pid_t pid, const std::string& folder)
{
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    int count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(fds, error), end; !error && it != end; it.increment(error))
    {
        std::error_code ignored;
        const std::string target = std::filesystem::read_symlink(it->path(), ignored).string();
        // A match at position 0 is a prefix test, and the added slash keeps /tmp/ab from matching
        // /tmp/a. Links of deleted files keep their path with a suffix, so those count too. The
        // folder must be spelled as the kernel resolves it, without symlinks.
        if (target.rfind(folder + "/", 0) != 0)
            continue;
        // The flags of the descriptor: written when opened for writing.
        std::ifstream info(fds.substr(0, fds.size() - 2) + "fdinfo/" + it->path().filename().string());
        std::string key;
        unsigned flags = 0;
        while (info >> key)
            if (key == "flags:")
            {
                info >> std::oct >> flags;
                break;
            }
        // The kernel prints the flags in octal: 0100002 has access mode 2, O_RDWR, and counts. If
        // the descriptor has closed meanwhile, flags stays 0, which is O_RDONLY.
        if ((flags & O_ACCMODE) != O_RDONLY)
            ++count;
    }
    return count;
}

int LineCount(const std::string& text)
{
    if (text.empty())
        return 0;
    // Both "a\nb" (1 + 1) and "a\nb\n" (2 + 0) give 2.
    return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + (text.back() == '\n' ? 0 : 1);
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "auhost-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    // mkdtemp has replaced the X's in place, so the pattern now holds the real path.
    mPath = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // A test may have made the folder read-only, which would stop its entries from being removed.
    // The error_code overloads report failures without throwing from the destructor.
    std::filesystem::permissions(mPath, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(mPath, ignored);
}

std::vector<std::string> TempDir::Names() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mPath))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteSound(const std::string& path, const Sound& sound)
{
    SF_INFO info{};
    info.samplerate = sound.rate;
    info.channels = sound.channels;
    // Format 0 selects float WAV, which stores samples without rounding them to integers.
    info.format = sound.format ? sound.format : (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    const auto frames = static_cast<sf_count_t>(sound.frames());
    EXPECT_EQ(sf_writef_float(file, sound.samples.data(), frames), frames);
    sf_close(file);
}

Sound ReadSound(const std::string& path)
{
    Sound sound;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    // ASSERT macros return void and can't be used here; a failed open yields an empty Sound with 0
    // frames.
    if (file == nullptr)
        return sound;
    sound.rate = info.samplerate;
    sound.channels = info.channels;
    sound.format = info.format;
    sound.samples.resize(static_cast<size_t>(info.frames * info.channels));
    EXPECT_EQ(sf_readf_float(file, sound.samples.data(), info.frames), info.frames);
    sf_close(file);
    return sound;
}

Sound MakeTestSignal(int rate, size_t frames, int channels)
{
    Sound s;
    s.rate = rate;
    s.channels = channels;
    s.samples.resize(frames * static_cast<size_t>(channels));
    uint32_t noise = 12345u;
    // With 400 frames, the burst covers 101 to 199 and the quiet passage 301 to 399.
    for (size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits, 0 to 16777215, map to -1 up to just below 1; 8388608 gives 0.
        const double n = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        // Loud burst in the second quarter, a quiet passage in the last quarter.
        const double level = (i > frames / 4 && i < frames / 2) ? 1.0 : (i > 3 * frames / 4 ? 0.02 : 0.3);
        const double tone = std::sin(6.283185307179586 * 220.0 * t);
        const double high = std::sin(6.283185307179586 * 5000.0 * t);
        for (int c = 0; c < channels; ++c)
        {
            const double pan = c == 0 ? 0.7 : 0.3;
            // At full level the peak is at most 0.1 + 0.5 + 0.14 + 0.15 = 0.89, so nothing reaches
            // full scale. The 5 kHz share differs between the first channel and the others, which
            // tells them apart.
            const double v = 0.1 + level * (0.5 * tone + pan * 0.2 * high + 0.15 * n);
            s.samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = static_cast<float>(v);
        }
    }
    return s;
}

std::string ReadFile(const std::string& path)
{
    // A file that can't be opened gives "", just like an empty one.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

bool Exists(const std::string& path)
{
    struct stat st
    {
    };
    // stat follows links, so a dangling symlink counts as absent, while a folder counts as
    // present.
    return stat(path.c_str(), &st) == 0;
}

} // namespace e2e
