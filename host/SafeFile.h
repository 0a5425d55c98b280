// Output files that appear only when complete: data goes to a temporary file beside the target, which
// replaces the target on Commit(). A SafeFile destroyed without Commit() removes its temporary file, so
// a failed run leaves neither a half-written file nor a clobbered target; so does SIGINT, SIGTERM, SIGHUP
// or SIGPIPE, whose handler removes every temporary file still open and then lets the signal end the run.
// A target that is a symbolic link is written through: the file it points to is replaced, the link stays.
#pragma once

#include <string>
#include <sys/types.h>

namespace auhost
{

class SafeFile
{
public:
    // Creates the temporary file; throws Failure when the target's folder cannot take it or the target
    // exists and is not a regular file.
    explicit SafeFile(std::string target);
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    int fd() const { return mFd; } // open for writing
    const std::string& target() const { return mTarget; }
    const std::string& temp() const { return mTemp; }
    // Closes the temporary file (if still open) and renames it over the target.
    void Commit();
    // Hands over the descriptor: whoever takes it closes it.
    int ReleaseFd();

private:
    std::string mTarget; // as given, for messages
    std::string mPath;   // the file replaced: the target with its symbolic links followed
    std::string mTemp;
    int mFd = -1;
    mode_t mMode = 0; // the permissions the file gets
    int mSlot = -1;   // in the table of temporary files the signal handler removes; -1 once gone
};

// Writes all of `bytes` to the file's temporary file; throws Failure.
void WriteAll(SafeFile& file, const std::string& bytes);
// Writes `bytes` to `target` through a SafeFile.
void WriteFileSafely(const std::string& target, const std::string& bytes);

// Whether two paths name the same file: the same path once symbolic links are followed, or (when both
// exist) the same file through a hard link.
bool SameFile(const std::string& a, const std::string& b);

} // namespace auhost
