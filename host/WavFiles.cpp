/*
 * Reads and writes stereo sound files through libsndfile, converting between its interleaved
 * frames and the separate channel arrays used by callers. Input is checked for two channels on
 * opening and then read in blocks. Output goes to a SafeFile's temporary file, and Commit first
 * finishes the sound file and then puts it in the target's place.
 */
#include "WavFiles.h"

#include "Failure.h"

#include <sndfile.h>

namespace auhost
{

StereoInput::StereoInput(const std::string& path) : mPath(path)
{
    SF_INFO info{};
    mFile = sf_open(path.c_str(), SFM_READ, &info);
    // With no handle to ask, a null argument gives the error of the failed open.
    if (mFile == nullptr)
        throw Failure("cannot read " + path + ": " + sf_strerror(nullptr));
    if (info.channels != 2)
    {
        // Throwing from a constructor skips the destructor, so the file is closed here.
        sf_close(mFile);
        mFile = nullptr;
        throw Failure(path + " has " + std::to_string(info.channels) +
                      (info.channels == 1 ? " channel" : " channels") + "; auhost needs a stereo input");
    }
    mRate = info.samplerate;
    mFrames = info.frames;
}

StereoInput::~StereoInput()
{
    if (mFile != nullptr)
        sf_close(mFile);
}

size_t StereoInput::Read(float* left, float* right, size_t count)
{
    mInterleaved.resize(count * 2);
    const sf_count_t got = sf_readf_float(mFile, mInterleaved.data(), static_cast<sf_count_t>(count));
    // Zero frames can mean the end or an error, and only sf_error tells which. A short block is
    // returned as it is.
    if (got < 0 || (got == 0 && sf_error(mFile) != SF_ERR_NO_ERROR))
        throw Failure("cannot read " + mPath + ": " + sf_strerror(mFile));
    const auto n = static_cast<size_t>(got);
    for (size_t i = 0; i < n; ++i)
    {
        // Frame 1, for example, takes elements 2 and 3.
        left[i] = mInterleaved[2 * i];
        right[i] = mInterleaved[2 * i + 1];
    }
    return n;
}

StereoOutput::StereoOutput(const std::string& path, double sampleRate, SampleFormat format) : mFile(path)
{
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | (format == SampleFormat::Float32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_24);
    // SF_FALSE leaves the descriptor with mFile, which closes it itself; otherwise it would be
    // closed twice.
    mSnd = sf_open_fd(mFile.fd(), SFM_WRITE, &info, SF_FALSE);
    if (mSnd == nullptr)
        throw Failure("cannot write " + path + ": " + sf_strerror(nullptr));
    // No PEAK chunk: it holds the time of writing, and the same render should give the same bytes.
    sf_command(mSnd, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Clipping holds samples beyond full scale at the limit; without it, conversion to integers
    // could wrap them round.
    if (format == SampleFormat::Pcm24)
        sf_command(mSnd, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

StereoOutput::~StereoOutput()
{
    // Runs before mFile is destroyed, so libsndfile still has an open descriptor to write to.
    if (mSnd != nullptr)
        sf_close(mSnd);
}

void StereoOutput::Write(const float* left, const float* right, size_t count)
{
    mInterleaved.resize(count * 2);
    for (size_t i = 0; i < count; ++i)
    {
        mInterleaved[2 * i] = left[i];
        mInterleaved[2 * i + 1] = right[i];
    }
    if (sf_writef_float(mSnd, mInterleaved.data(), static_cast<sf_count_t>(count)) !=
        static_cast<sf_count_t>(count))
        throw Failure("cannot write " + mFile.target() + ": " + sf_strerror(mSnd));
}

void StereoOutput::Commit()
{
    SNDFILE* snd = mSnd;
    // Cleared before the close, so that the destructor doesn't close the handle again if this
    // throws. No Write may follow.
    mSnd = nullptr;
    if (sf_close(snd) != 0)
        throw Failure("cannot write " + mFile.target() + ": the file could not be finished");
    mFile.Commit();
}

} // namespace auhost
