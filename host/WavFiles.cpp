/*
 * Streams stereo audio between interleaved sound files and the separate left and right arrays of a
 * render. On the input side, Read empties mChunk and calls Refill for the next chunk when nothing
 * is left in it. On the output side, Write gathers frames in mChunk and Flush passes them to
 * libsndfile whenever it is full. An output has to end with Finish or Commit, because its
 * destructor closes the handle without flushing the frames still gathered.
 */
#include "WavFiles.h"

#include "Failure.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace auhost
{
StereoInput::StereoInput(const std::string& path) : mPath(path)
{
    mFd = OpenRegularFile(path);
    SF_INFO info{};
    // SF_FALSE leaves the descriptor with this object: sf_close does not close it.
    mFile = sf_open_fd(mFd, SFM_READ, &info, SF_FALSE);
    if (mFile == nullptr)
    {
        // A constructor that throws gets no destructor call, so each failure path here closes what
        // is open.
        close(mFd);
        throw Failure("cannot read " + path + ": " + sf_strerror(nullptr));
    }
    if (info.channels != 2)
    {
        sf_close(mFile);
        close(mFd);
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
    close(mFd);
}

void StereoInput::Refill()
{
    mChunk.resize(kFileChunkFrames * 2);
    const sf_count_t got = sf_readf_float(mFile, mChunk.data(), static_cast<sf_count_t>(kFileChunkFrames));
    // Zero frames without an error is the end of the file; mHave then becomes 0, which makes Read
    // stop.
    if (got < 0 || (got == 0 && sf_error(mFile) != SF_ERR_NO_ERROR))
        throw Failure("cannot read " + mPath + ": " + sf_strerror(mFile));
    mNext = 0;
    mHave = static_cast<size_t>(got);
    for (float& sample : std::span(mChunk).first(2 * mHave))
        if (!std::isfinite(sample))
        {
            sample = 0.0f;
            ++mNonFinite;
        }
}

size_t StereoInput::Read(float* left, float* right, size_t count)
{
    size_t done = 0;
    while (done < count)
    {
        if (mNext == mHave)
        {
            Refill();
            if (mHave == 0)
                break;
        }
        // With 512 frames wanted and 100 left in the chunk, this pass copies 100 and the next,
        // after a refill, 412.
        const size_t n = std::min(count - done, mHave - mNext);
        const float* frames = mChunk.data() + 2 * mNext;
        for (size_t i = 0; i < n; ++i)
        {
            left[done + i] = frames[2 * i];
            right[done + i] = frames[2 * i + 1];
        }
        mNext += n;
        done += n;
    }
    return done;
}

StereoOutput::StereoOutput(const std::string& path, double sampleRate, SampleFormat format)
    : mFile(path), mChunk(kFileChunkFrames * 2)
{
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | (format == SampleFormat::Float32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_24);
    mSnd = sf_open_fd(mFile.fd(), SFM_WRITE, &info, SF_FALSE);
    if (mSnd == nullptr)
        throw Failure("cannot write " + path + ": " + sf_strerror(nullptr));
    // No PEAK chunk: it holds the time of writing, and the same render should give the same bytes.
    sf_command(mSnd, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Without clipping, a float beyond full scale would wrap round in the conversion to integers.
    if (format == SampleFormat::Pcm24)
        sf_command(mSnd, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

StereoOutput::~StereoOutput()
{
    // Null after Finish. Closing in the body comes before mFile, which supplied the descriptor, is
    // destroyed.
    if (mSnd != nullptr)
        sf_close(mSnd);
}

void StereoOutput::Flush()
{
    if (mFill == 0)
        return;
    // Cleared so that a non-zero value afterwards belongs to this write.
    errno = 0;
    const sf_count_t written = sf_writef_float(mSnd, mChunk.data(), static_cast<sf_count_t>(mFill));
    if (written != static_cast<sf_count_t>(mFill))
    {
        // The system's reason (a full disk, the file-size limit) says more than libsndfile's.
        const int error = errno;
        throw Failure("cannot write " + mFile.target() + ": " +
                      (error != 0 ? std::strerror(error) : sf_strerror(mSnd)));
    }
    mFill = 0;
}

void StereoOutput::Write(const float* left, const float* right, size_t count)
{
    size_t done = 0;
    while (done < count)
    {
        // A full chunk is flushed at once, so there is room for at least one frame here and the
        // loop always advances.
        const size_t n = std::min(count - done, kFileChunkFrames - mFill);
        float* frames = mChunk.data() + 2 * mFill;
        for (size_t i = 0; i < n; ++i)
        {
            frames[2 * i] = left[done + i];
            frames[2 * i + 1] = right[done + i];
        }
        mFill += n;
        done += n;
        if (mFill == kFileChunkFrames)
            Flush();
    }
}

void StereoOutput::Finish()
{
    Flush();
    SNDFILE* snd = mSnd;
    // Cleared before the close, so that the destructor does not close the handle again if this
    // throws.
    mSnd = nullptr;
    errno = 0;
    if (sf_close(snd) != 0)
    {
        const int error = errno;
        throw Failure("cannot write " + mFile.target() + ": " +
                      (error != 0 ? std::strerror(error) : "the file could not be finished"));
    }
}

void StereoOutput::Commit()
{
    Finish();
    mFile.Commit();
}

} // namespace auhost
