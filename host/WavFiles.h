// Sound files for auhost: a stereo input read block by block, and outputs written safely.
#pragma once

#include "SafeFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace auhost
{

// A stereo file that libsndfile reads, at its own rate.
class StereoInput
{
public:
    explicit StereoInput(const std::string& path); // throws Failure (missing, unreadable, not stereo)
    ~StereoInput();
    StereoInput(const StereoInput&) = delete;
    StereoInput& operator=(const StereoInput&) = delete;

    double sampleRate() const { return mRate; }
    int64_t frames() const { return mFrames; }
    // Reads up to `count` frames into the two channel arrays; returns the frames read (0 at the end).
    size_t Read(float* left, float* right, size_t count);

private:
    std::string mPath;
    SNDFILE* mFile = nullptr;
    double mRate = 0.0;
    int64_t mFrames = 0;
    std::vector<float> mInterleaved;
};

enum class SampleFormat
{
    Float32,
    Pcm24
};

// A stereo WAV output that replaces its target only when Commit() succeeds.
class StereoOutput
{
public:
    StereoOutput(const std::string& path, double sampleRate, SampleFormat format); // throws Failure
    ~StereoOutput();
    StereoOutput(const StereoOutput&) = delete;
    StereoOutput& operator=(const StereoOutput&) = delete;

    void Write(const float* left, const float* right, size_t count); // throws Failure
    void Commit();                                                   // throws Failure

private:
    SafeFile mFile;
    SNDFILE* mSnd = nullptr;
    std::vector<float> mInterleaved;
};

} // namespace auhost
