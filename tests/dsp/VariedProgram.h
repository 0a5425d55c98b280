// A deterministic varied programme for the processor: noise bursts, tones, silence, level steps
// across the expander's range, a chirp and drum-like hits, with every parameter moving and the mode
// and flip switching. Shared by the bit-identity suite and the benchmark.
#pragma once

#include "Division.h"
#include "StereoFrame.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace varied
{

// Uniform noise in [-1, 1) from a 64-bit LCG (the same on every platform).
struct Noise
{
    uint64_t state;
    double next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }
};

inline double dbToGain(double db)
{
    return std::pow(10.0, db / 20.0);
}

inline std::vector<StereoFrame> signal(double fs, double seconds, uint64_t seed)
{
    const auto count = static_cast<size_t>(fs * seconds);
    const auto segment = static_cast<size_t>(fs * 0.2);
    std::vector<StereoFrame> frames(count);
    Noise noise{seed};
    const double twoPi = 6.283185307179586;
    for (size_t i = 0; i < count; ++i)
    {
        const size_t kind = (i / segment) % 6;
        const double t = static_cast<double>(i % segment) / fs;
        const double u = static_cast<double>(i % segment) / static_cast<double>(segment);
        double l = 0.0;
        double r = 0.0;
        switch (kind)
        {
        case 0: // decaying noise burst, partly correlated lanes
        {
            const double env = 0.7 * std::exp(-t * 12.0);
            const double common = noise.next();
            l = env * (0.7 * common + 0.3 * noise.next());
            r = env * (0.5 * common + 0.5 * noise.next());
            break;
        }
        case 1: // steady tones
            l = 0.5 * std::sin(twoPi * 220.0 * t);
            r = 0.3 * std::sin(twoPi * 330.0 * t + 0.5);
            break;
        case 2: // silence
            break;
        case 3: // noise stepping from -100 dB to 0 dB in 10 dB steps
        {
            const double level = dbToGain(-100.0 + 10.0 * std::floor(u * 11.0));
            l = level * noise.next();
            r = level * 0.5 * noise.next();
            break;
        }
        case 4: // chirp at -20 dB, right lane inverted
        {
            const double phase = twoPi * (50.0 * t + 0.5 * (5000.0 - 50.0) / 0.2 * t * t);
            l = 0.1 * std::sin(phase);
            r = -l;
            break;
        }
        default: // drum-like hits every 50 ms over a -60 dB bed
        {
            const double hitT = std::fmod(t, 0.05);
            const double hit = 0.8 * std::exp(-hitT * 60.0) * std::sin(twoPi * 90.0 * hitT);
            l = hit + 0.001 * noise.next();
            r = 0.6 * hit + 0.001 * noise.next();
            break;
        }
        }
        frames[i] = StereoFrame{l, r};
    }
    return frames;
}

inline double wrap(double t, double period)
{
    return std::fmod(t, period) / period;
}

// Parameter values for the block starting at time t (seconds); every mode occurs, the flip toggles,
// and the continuous parameters sweep their ranges with fractional values.
template <typename P> void applyParameters(P& p, double t)
{
    p.setModeIn(modeValue(kDivisions[static_cast<size_t>(t / 0.5) % kDivisions.size()]));
    p.setFlipIn(static_cast<float>(static_cast<int>(t / 0.75) % 2));
    p.setFrequencyIn(static_cast<float>(20.0 * std::pow(1000.0, wrap(t, 1.3))));
    p.setAttackIn(static_cast<float>(4.0 + 22.0 * wrap(t, 0.9)));
    p.setSustainIn(static_cast<float>(30.0 + 170.0 * wrap(t, 1.1)));
    p.setSensitivityIn(static_cast<float>(36.0 * wrap(t, 0.7)));
    p.setThresholdIn(static_cast<float>(-50.0 + 38.0 * wrap(t, 0.6)));
    p.setReleaseIn(static_cast<float>(30.0 + 969.0 * wrap(t, 1.7)));
    p.setStereoLinkLsIn(static_cast<float>(100.0 * wrap(t, 0.8)));
}

} // namespace varied
