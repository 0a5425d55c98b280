// Writes the built-in demo signal as a 32-bit float stereo WAV file.
#include "DemoSignal.h"
#include "Failure.h"
#include "WavFiles.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf(stderr, "usage: demo_signal OUT.wav [SECONDS]  (stereo, 48 kHz, default 6 s)\n");
        return 2;
    }
    const double seconds = argc == 3 ? std::atof(argv[2]) : 6.0;
    // Written as a negated range so that NaN is refused too. Text that isn't a number becomes 0 in
    // atof and is also refused.
    if (!(seconds > 0.0 && seconds <= 3600.0))
    {
        std::fprintf(stderr, "demo_signal: SECONDS must be from 0 to 3600\n");
        return 2;
    }
    const double rate = 48000.0;
    try
    {
        const std::vector<float> frames = auhost::MakeDemoSignal(seconds, rate);
        // The signal is interleaved, so one second at 48000 Hz is 96000 floats but 48000 frames.
        const size_t count = frames.size() / 2;
        std::vector<float> left(count), right(count);
        for (size_t i = 0; i < count; ++i)
        {
            left[i] = frames[2 * i];
            right[i] = frames[2 * i + 1];
        }
        auhost::StereoOutput out(argv[1], rate, auhost::SampleFormat::Float32);
        out.Write(left.data(), right.data(), count);
        // Until this succeeds the target is untouched; an exception earlier discards the temporary
        // file and ends with exit status 1.
        out.Commit();
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "demo_signal: %s\n", e.what());
        return 1;
    }
    return 0;
}
