// Output files that appear only when complete: data goes to a temporary file beside the target, which
// replaces the target on commit. The temporary file has no name where the file system allows (O_TMPFILE),
// so that no run, even one killed by SIGKILL, leaves it behind; elsewhere it is a hidden file beside the
// target. A SafeFile destroyed without a commit removes its temporary file, so a failed run leaves neither
// a half-written file nor a clobbered target; so does SIGINT, SIGTERM, SIGHUP or SIGPIPE, whose handler
// removes every named temporary file and then lets the signal end the run.
// A target that is a symbolic link is written through: the file it points to is replaced, the link stays.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace auhost
{

class SafeFile
{
public:
    enum class Temp
    {
        kUnnamedWherePossible,
        kNamed // for a writer that opens the temporary file by its name
    };

    // Creates the temporary file; throws Failure when the target's folder cannot take it or the target
    // exists and is not a regular file.
    explicit SafeFile(std::string target, Temp kind = Temp::kUnnamedWherePossible);
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    int fd() const { return mFd; } // open for writing
    const std::string& target() const { return mTarget; }
    const std::string& temp() const { return mTemp; } // "" while the temporary file has no name
    // Commits this file alone (see CommitAll).
    void Commit();
    // Hands over the descriptor: whoever takes it closes it (a named temporary file only).
    int ReleaseFd();

private:
    friend void CommitAll(const std::vector<SafeFile*>& files);
    void Sync();       // the data and the permissions on disk
    void GiveName();   // a name beside the target for an unnamed temporary file
    void ForgetTemp(); // the temporary file is the target now

    std::string mTarget; // as given, for messages
    std::string mPath;   // the file replaced: the target with its symbolic links followed
    std::string mDir;    // mPath's folder, with its slash ("" for the working folder)
    std::string mBase;   // mPath's last part
    std::string mTemp;
    int mFd = -1;
    mode_t mMode = 0; // the permissions the file gets
    int mSlot = -1;   // in the table of temporary files the signal handler removes; -1 when not there
};

// Puts every file in place, or none: each is flushed to disk first, then renamed over its target in turn;
// when a rename fails, the targets renamed before it get their old files back, byte for byte (kept as
// hard links, or copies where the file system has none, until every rename has worked). Throws Failure.
void CommitAll(const std::vector<SafeFile*>& files);

// Writes all of `bytes` to the file's temporary file; throws Failure.
void WriteAll(SafeFile& file, const std::string& bytes);
// Writes `bytes` to `target` through a SafeFile.
void WriteFileSafely(const std::string& target, const std::string& bytes);

// Whether two paths name the same file: the same path once symbolic links are followed, or (when both
// exist) the same file through a hard link.
bool SameFile(const std::string& a, const std::string& b);

// What a file that is not a regular one is, for messages: "a folder", "a FIFO", "a device", ...
const char* FileKindText(mode_t mode);

// Opens a regular file for reading without waiting on it (a FIFO with no writer would block the open);
// anything else is refused with a Failure that says what it is. The caller closes the descriptor.
int OpenRegularFile(const std::string& path);

// Lets a write beyond the file-size limit (ulimit -f) fail with EFBIG instead of ending the run.
void IgnoreFileSizeSignal();

} // namespace auhost
