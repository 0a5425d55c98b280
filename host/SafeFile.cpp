#include "SafeFile.h"

#include "Failure.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// Takes a free slot of the table for `path`; -1 when all are used. Call with the signals held.
int TakeSlot(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < static_cast<int>(std::size(gTemps)); ++i)
        if (!gTemps[i].used.load())
        {
            std::memcpy(gTemps[i].path, path.c_str(), path.size() + 1);
            gTemps[i].used.store(true);
            return i;
        }
    return -1;
}

void FreeSlot(int& slot)
{
    if (slot >= 0)
        gTemps[slot].used.store(false);
    slot = -1;
}

// A hidden name beside `dir + base` that is not taken yet: `make` creates the file under it (false with
// errno set on failure). The name is in the signal handler's table from before the file exists.
struct MadeName
{
    std::string path;
    int slot = -1;
};

template <typename Make>
MadeName MakeHiddenName(const std::string& dir, const std::string& base, const char* kind, Make make,
                        const std::string& target)
{
    static std::mt19937 random{std::random_device{}()};
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::string name = dir + "." + base + kind;
        for (int i = 0; i < 6; ++i)
            name += kLetters[random() % (sizeof kLetters - 1)];
        const SignalsHeld held;
        MadeName made{name, TakeSlot(name)};
        if (made.slot < 0)
            throw Failure("cannot write " + target + ": too many files open at once");
        if (make(made.path))
            return made;
        const int error = errno;
        FreeSlot(made.slot);
        if (error != EEXIST)
            throw Failure("cannot write " + target + ": " + std::strerror(error));
    }
    throw Failure("cannot write " + target + ": no free temporary name");
}

// Copies the file at `from` to a new file at `to` (which must not exist), with its permissions, on disk.
bool CopyFile(const std::string& from, const std::string& to, mode_t mode)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0)
    {
        const int error = errno;
        close(in);
        errno = error;
        return false;
    }
    bool ok = true;
    std::vector<char> buffer(1 << 16);
    for (;;)
    {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;)
        {
            const ssize_t w = write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
        if (!ok)
            break;
    }
    const int error = errno;
    ok = ok && fchmod(out, mode) == 0 && fsync(out) == 0;
    close(in);
    if (close(out) != 0)
        ok = false;
    if (!ok)
    {
        unlink(to.c_str());
        errno = error != 0 ? error : EIO;
    }
    return ok;
}

} // namespace

SafeFile::SafeFile(std::string target, Temp kind) : mTarget(std::move(target)), mPath(FollowLinks(mTarget))
{
    const auto slash = mPath.find_last_of('/');
    mDir = slash == std::string::npos ? std::string() : mPath.substr(0, slash + 1);
    mBase = slash == std::string::npos ? mPath : mPath.substr(slash + 1);
    if (mBase.empty())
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
        throw Failure("cannot write " + mTarget + ": it is " + FileKindText(st.st_mode) +
                      ", not a regular file");
    // The temporary file is private; on commit it gets the old file's permissions, or those a new file
    // would have.
    mMode = st.st_mode & 07777;
    if (!exists)
    {
        const mode_t mask = umask(0);
        umask(mask);
        mMode = 0666 & ~mask;
    }
    InstallHandler();

    if (kind == Temp::kUnnamedWherePossible)
    {
        mFd = open(mDir.empty() ? "." : mDir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (mFd >= 0)
            return;
    }
    // Where the file system has no unnamed files: a hidden one beside the target.
    const std::string pattern = mDir + "." + mBase + ".XXXXXX";
    if (pattern.size() >= PATH_MAX)
        throw Failure("cannot write " + mTarget + ": " + std::strerror(ENAMETOOLONG));
    const SignalsHeld held;
    mSlot = TakeSlot(pattern);
    if (mSlot < 0)
        throw Failure("cannot write " + mTarget + ": too many files open at once");
    mFd = mkstemp(gTemps[mSlot].path);
    if (mFd < 0)
    {
        const int error = errno;
        FreeSlot(mSlot);
        throw Failure("cannot write " + mTarget + ": " + std::strerror(error));
    }
    mTemp = gTemps[mSlot].path;
}

SafeFile::~SafeFile()
{
    if (mFd >= 0)
        close(mFd);
    if (mSlot >= 0)
    {
        const SignalsHeld held;
        unlink(mTemp.c_str());
        FreeSlot(mSlot);
    }
}

int SafeFile::ReleaseFd()
{
    const int fd = mFd;
    mFd = -1;
    return fd;
}

void SafeFile::Sync()
{
    const int fd = mFd >= 0 ? mFd : open(mTemp.c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && fchmod(fd, mMode) == 0 && fsync(fd) == 0;
    const int error = errno;
    if (fd >= 0 && fd != mFd)
        close(fd);
    if (!ok)
        throw Failure("cannot write " + mTarget + ": " + std::strerror(error));
}

void SafeFile::GiveName()
{
    if (!mTemp.empty())
        return;
    const std::string self = "/proc/self/fd/" + std::to_string(mFd);
    const MadeName made = MakeHiddenName(
        mDir, mBase, ".",
        [&](const std::string& name)
        { return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0; },
        mTarget);
    mTemp = made.path;
    mSlot = made.slot;
}

void SafeFile::ForgetTemp()
{
    FreeSlot(mSlot);
    mTemp.clear();
}

void SafeFile::Commit()
{
    CommitAll({this});
}

void CommitAll(const std::vector<SafeFile*>& files)
{
    for (SafeFile* file : files)
    {
        file->Sync();
        file->GiveName();
        if (file->mFd >= 0 && close(file->ReleaseFd()) != 0)
            throw Failure("cannot write " + file->mTarget + ": " + std::strerror(errno));
    }

    const SignalsHeld held;
    // Every old target is kept beside it until all the renames have worked.
    std::vector<MadeName> backups(files.size());
    const auto dropBackups = [&]
    {
        for (MadeName& backup : backups)
            if (backup.slot >= 0)
            {
                unlink(backup.path.c_str());
                FreeSlot(backup.slot);
            }
    };
    try
    {
        for (size_t i = 0; i < files.size(); ++i)
        {
            const SafeFile& f = *files[i];
            struct stat st
            {
            };
            if (lstat(f.mPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            backups[i] = MakeHiddenName(
                f.mDir, f.mBase, ".old.",
                [&](const std::string& name)
                {
                    if (link(f.mPath.c_str(), name.c_str()) == 0)
                        return true;
                    return errno != EEXIST && CopyFile(f.mPath, name, st.st_mode & 07777);
                },
                f.mTarget);
        }
    }
    catch (...)
    {
        dropBackups();
        throw;
    }

    for (size_t i = 0; i < files.size(); ++i)
    {
        SafeFile& f = *files[i];
        if (rename(f.mTemp.c_str(), f.mPath.c_str()) == 0)
        {
            f.ForgetTemp();
            continue;
        }
        const int error = errno;
        bool restored = true;
        for (size_t j = i; j-- > 0;)
        {
            MadeName& backup = backups[j];
            if (backup.slot >= 0)
            {
                if (rename(backup.path.c_str(), files[j]->mPath.c_str()) == 0)
                    FreeSlot(backup.slot);
                else
                    restored = false;
            }
            else if (unlink(files[j]->mPath.c_str()) != 0)
                restored = false;
        }
        dropBackups();
        std::string message = "cannot write " + f.mTarget + ": " + std::strerror(error);
        if (i > 0)
            message += restored ? "; the files written before it are as they were"
                                : "; the files written before it could not all be put back";
        throw Failure(message);
    }
    dropBackups();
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

const char* FileKindText(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

int OpenRegularFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw Failure("cannot read " + path + ": " + std::strerror(errno));
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        const int error = errno;
        close(fd);
        if (S_ISREG(st.st_mode) || st.st_mode == 0)
            throw Failure("cannot read " + path + ": " + std::strerror(error));
        throw Failure("cannot read " + path + ": it is " + std::string(FileKindText(st.st_mode)) +
                      ", not a regular file");
    }
    // A regular file's reads never wait; the flag goes so that none is cut short.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void IgnoreFileSizeSignal()
{
    signal(SIGXFSZ, SIG_IGN);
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
