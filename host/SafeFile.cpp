#include "SafeFile.h"

#include "Failure.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace auhost
{
namespace
{

// The temporary files that exist now, for the signal handler: fixed storage, so that it neither
// allocates nor locks. A slot's path is written before it is marked used.
struct TempSlot
{
    std::atomic<bool> used{false};
    char path[PATH_MAX];
};
static_assert(std::atomic<bool>::is_always_lock_free);
TempSlot gTemps[16];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void RemoveTempsAndReraise(int sig)
{
    for (TempSlot& slot : gTemps)
        if (slot.used.load())
            unlink(slot.path);
    struct sigaction action
    {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
    raise(sig); // delivered on return, with the default action: the exit status names the signal
}

// Installs the handler for the signals that still have their default action (one ignored, as under
// nohup, stays ignored).
void InstallHandler()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    struct sigaction action
    {
    };
    action.sa_handler = RemoveTempsAndReraise;
    sigemptyset(&action.sa_mask);
    for (const int sig : kSignals)
        sigaddset(&action.sa_mask, sig);
    for (const int sig : kSignals)
    {
        struct sigaction old
        {
        };
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
            sigaction(sig, &action, nullptr);
    }
}

// Holds off the handled signals while the table and the files on disk change together.
class SignalsHeld
{
public:
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (const int sig : kSignals)
            sigaddset(&set, sig);
        pthread_sigmask(SIG_BLOCK, &set, &mOld);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &mOld, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t mOld;
};

// The path with the symbolic links of its last part followed; a dangling link gives the file it would
// create. Gives up after 40 links, returning a path that is still a link.
std::string FollowLinks(const std::string& path)
{
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat st
        {
        };
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        std::error_code ec;
        const std::string link = std::filesystem::read_symlink(p, ec).string();
        if (ec || link.empty())
            return p;
        const auto slash = p.find_last_of('/');
        p = link[0] == '/' || slash == std::string::npos ? link : p.substr(0, slash + 1) + link;
    }
    return p;
}

const char* KindText(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

} // namespace

SafeFile::SafeFile(std::string target) : mTarget(std::move(target)), mPath(FollowLinks(mTarget))
{
    const auto slash = mPath.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : mPath.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? mPath : mPath.substr(slash + 1);
    if (base.empty())
        throw Failure("cannot write " + mTarget + ": not a file name");
    struct stat st
    {
    };
    const bool exists = lstat(mPath.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode))
        throw Failure("cannot write " + mTarget + ": " + std::strerror(ELOOP));
    if (exists && S_ISDIR(st.st_mode))
        throw Failure("cannot write " + mTarget + ": it is a folder");
    if (exists && !S_ISREG(st.st_mode))
        throw Failure("cannot write " + mTarget + ": it is " + KindText(st.st_mode) + ", not a regular file");

    const std::string pattern = dir + "." + base + ".XXXXXX";
    if (pattern.size() >= PATH_MAX)
        throw Failure("cannot write " + mTarget + ": " + std::strerror(ENAMETOOLONG));
    InstallHandler();
    {
        const SignalsHeld held;
        for (int i = 0; i < static_cast<int>(std::size(gTemps)) && mSlot < 0; ++i)
            if (!gTemps[i].used.load())
                mSlot = i;
        if (mSlot < 0)
            throw Failure("cannot write " + mTarget + ": too many files open at once");
        TempSlot& slot = gTemps[mSlot];
        std::memcpy(slot.path, pattern.c_str(), pattern.size() + 1);
        mFd = mkstemp(slot.path);
        if (mFd < 0)
        {
            const int error = errno;
            mSlot = -1;
            throw Failure("cannot write " + mTarget + ": " + std::strerror(error));
        }
        slot.used.store(true);
        mTemp = slot.path;
    }
    // mkstemp makes the file private; on Commit it gets the old file's permissions, or those a new file
    // would have (only then, so that a read-only target's temporary file can still be opened by name).
    mMode = st.st_mode & 07777;
    if (!exists)
    {
        const mode_t mask = umask(0);
        umask(mask);
        mMode = 0666 & ~mask;
    }
}

SafeFile::~SafeFile()
{
    if (mFd >= 0)
        close(mFd);
    if (mSlot >= 0)
    {
        const SignalsHeld held;
        unlink(mTemp.c_str());
        gTemps[mSlot].used.store(false);
    }
}

int SafeFile::ReleaseFd()
{
    const int fd = mFd;
    mFd = -1;
    return fd;
}

void SafeFile::Commit()
{
    if (mFd >= 0)
    {
        const int fd = ReleaseFd();
        if (close(fd) != 0)
            throw Failure("cannot write " + mTarget + ": " + std::strerror(errno));
    }
    chmod(mTemp.c_str(), mMode);
    const SignalsHeld held;
    if (rename(mTemp.c_str(), mPath.c_str()) != 0)
        throw Failure("cannot write " + mTarget + ": " + std::strerror(errno));
    gTemps[mSlot].used.store(false);
    mSlot = -1;
}

void WriteAll(SafeFile& file, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = write(file.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw Failure("cannot write " + file.target() + ": " + std::strerror(errno));
        done += static_cast<size_t>(n);
    }
}

void WriteFileSafely(const std::string& target, const std::string& bytes)
{
    SafeFile file(target);
    WriteAll(file, bytes);
    file.Commit();
}

bool SameFile(const std::string& a, const std::string& b)
{
    // Absolute first: weakly_canonical leaves a relative path whose first part does not exist relative.
    const auto canonical = [](const std::string& path, std::error_code& error)
    {
        const auto absolute = std::filesystem::absolute(FollowLinks(path), error);
        return error ? absolute : std::filesystem::weakly_canonical(absolute, error);
    };
    std::error_code ea, eb, ec;
    const auto ca = canonical(a, ea);
    const auto cb = canonical(b, eb);
    if (!ea && !eb && ca == cb)
        return true;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

} // namespace auhost
