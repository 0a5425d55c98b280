// What the end-to-end suites share: running the auhost binary, a scratch folder, and stereo files.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e
{

struct RunResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
    bool timedOut = false; // killed at the end of its time
};

struct RunOptions
{
    std::string workingDir;       // "" for the test's own
    int timeLimitSeconds = 60;    // then the run is killed (SIGKILL) and timedOut set
    long long fileSizeLimit = -1; // the largest file the run may write (as ulimit -f), in bytes; -1: none set
};

// Runs auhost with `args`, finding components only in `componentPath` (AU_COMPONENT_PATH) and with HOME
// pointing at an empty folder, so nothing of the user's own setup takes part; in `workingDir` if given.
RunResult RunAuhost(const std::vector<std::string>& args, const std::string& componentPath,
                    const std::string& workingDir = "");
RunResult RunAuhostWith(const std::vector<std::string>& args, const std::string& componentPath,
                        const RunOptions& options);

// Starts auhost as RunAuhost does, with its output thrown away (stderr into errFile if given), and
// returns without waiting for it.
pid_t StartAuhost(const std::vector<std::string>& args, const std::string& componentPath,
                  const std::string& errFile = "");

// The files in `folder` that the process `pid` has open for writing (named or not).
int FilesWrittenIn(pid_t pid, const std::string& folder);

// The number of lines of a text (a last line without a newline counts).
int LineCount(const std::string& text);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }
    std::vector<std::string> Names() const; // the entries, sorted

private:
    std::string mPath;
};

struct Sound
{
    int rate = 0;
    int channels = 0;
    int format = 0;             // libsndfile format code
    std::vector<float> samples; // interleaved
    size_t frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
    float at(size_t frame, int channel) const
    {
        return samples[frame * static_cast<size_t>(channels) + static_cast<size_t>(channel)];
    }
};

void WriteSound(const std::string& path, const Sound& sound); // asserts on failure
Sound ReadSound(const std::string& path);                     // asserts on failure

// Stereo test material: tones, noise, a DC offset, a loud burst and a quiet passage, deterministic.
Sound MakeTestSignal(int rate, size_t frames, int channels = 2);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

} // namespace e2e
