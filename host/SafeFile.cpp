#include "SafeFile.h"

#include "Failure.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace auhost
{

SafeFile::SafeFile(std::string target) : mTarget(std::move(target))
{
    const auto slash = mTarget.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : mTarget.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? mTarget : mTarget.substr(slash + 1);
    if (base.empty())
        throw Failure("cannot write " + mTarget + ": not a file name");
    struct stat st
    {
    };
    if (stat(mTarget.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw Failure("cannot write " + mTarget + ": it is a folder");

    std::string pattern = dir + "." + base + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    mFd = mkstemp(name.data());
    if (mFd < 0)
        throw Failure("cannot write " + mTarget + ": " + std::strerror(errno));
    mTemp = name.data();
    // mkstemp makes the file private; give it the permissions a newly created file would have.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(mFd, 0666 & ~mask);
}

SafeFile::~SafeFile()
{
    if (mFd >= 0)
        close(mFd);
    if (!mCommitted)
        unlink(mTemp.c_str());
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
    if (rename(mTemp.c_str(), mTarget.c_str()) != 0)
        throw Failure("cannot write " + mTarget + ": " + std::strerror(errno));
    mCommitted = true;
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

} // namespace auhost
