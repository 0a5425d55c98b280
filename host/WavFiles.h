// Sound files for auhost: a stereo input read in large chunks and handed out block by block, and outputs
// gathered into large chunks and written safely. However small the render's blocks, the files see few
// large reads and writes.
#pragma once

#include "SafeFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace auhost
{

// The frames read from or written to a file at once.
inline constexpr size_t kFileChunkFrames = 65536;

// A stereo file that libsndfile reads, at its own rate. Only a regular file is read (opened without
// blocking, so a FIFO or a device is refused at once); its size is not capped, since it is streamed in
// chunks and the memory it takes is bounded whatever its length.
class StereoInput
{
public:
    explicit StereoInput(
        const std::string& path); // throws Failure (missing, not regular, unreadable, not stereo)
    ~StereoInput();
    StereoInput(const StereoInput&) = delete;
    StereoInput& operator=(const StereoInput&) = delete;

    double sampleRate() const { return mRate; }
    int64_t frames() const { return mFrames; }
    const std::string& path() const { return mPath; }
    // Reads up to `count` frames into the two channel arrays; returns the frames read (0 at the end).
    // A sample that is not finite (NaN or infinite) is read as silence.
    size_t Read(float* left, float* right, size_t count);
    // The samples read as silence so far because they were not finite.
    uint64_t nonFiniteSamples() const { return mNonFinite; }

private:
    void Refill();

    std::string mPath;
    int mFd = -1;
    SNDFILE* mFile = nullptr;
    double mRate = 0.0;
    int64_t mFrames = 0;
    std::vector<float> mChunk; // interleaved; frames mNext..mHave not yet handed out
    size_t mNext = 0, mHave = 0;
    uint64_t mNonFinite = 0;
};

enum class SampleFormat
{
    Float32,
    Pcm24
};

// A stereo WAV output that replaces its target only when committed.
class StereoOutput
{
public:
    StereoOutput(const std::string& path, double sampleRate, SampleFormat format); // throws Failure
    ~StereoOutput();
    StereoOutput(const StereoOutput&) = delete;
    StereoOutput& operator=(const StereoOutput&) = delete;

    void Write(const float* left, const float* right, size_t count); // throws Failure
    // Writes what is gathered and finishes the file; the target is not touched yet.
    void Finish(); // throws Failure
    // Finishes the file and puts it in place of its target alone.
    void Commit(); // throws Failure
    SafeFile& file() { return mFile; }

private:
    void Flush();

    SafeFile mFile;
    SNDFILE* mSnd = nullptr;
    std::vector<float> mChunk; // interleaved, up to kFileChunkFrames frames
    size_t mFill = 0;          // frames gathered
};

} // namespace auhost
