// Output files that appear only when complete: data goes to a temporary file beside the target, which
// replaces the target on Commit(). A SafeFile destroyed without Commit() removes its temporary file, so
// a failed run leaves neither a half-written file nor a clobbered target.
#pragma once

#include <string>

namespace auhost
{

class SafeFile
{
public:
    // Creates the temporary file; throws Failure when the target's folder cannot take it.
    explicit SafeFile(std::string target);
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    int fd() const { return mFd; } // open for writing
    const std::string& target() const { return mTarget; }
    // Closes the temporary file (if still open) and renames it over the target.
    void Commit();
    // Hands the descriptor to a library that closes it itself.
    int ReleaseFd();

private:
    std::string mTarget;
    std::string mTemp;
    int mFd = -1;
    bool mCommitted = false;
};

// Writes all of `bytes` to the file's temporary file; throws Failure.
void WriteAll(SafeFile& file, const std::string& bytes);
// Writes `bytes` to `target` through a SafeFile.
void WriteFileSafely(const std::string& target, const std::string& bytes);

} // namespace auhost
