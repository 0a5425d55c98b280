#include "DemoSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace auhost
{
namespace
{

constexpr double kTwoPi = 6.283185307179586;

// Small deterministic noise source (xorshift32), uniform in [-1, 1).
struct Noise
{
    uint32_t state = 0x9e3779b9u;
    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

// Smooth gain between 0 and 1 that rises over `ramp` seconds after `start` and falls after `end`.
double Window(double t, double start, double end, double ramp)
{
    if (t < start || t > end)
        return 0.0;
    const double in = std::min(1.0, (t - start) / ramp);
    const double out = std::min(1.0, (end - t) / ramp);
    return std::min(in, out);
}

} // namespace

std::vector<float> MakeDemoSignal(double seconds, double sampleRate)
{
    const auto frames = static_cast<size_t>(std::max(0.0, seconds * sampleRate));
    std::vector<double> mix(frames * 2, 0.0);
    Noise noise;
    // One-pole filters that shape the noise into a band-spread bed (low, mid and air).
    double low = 0.0, mid1 = 0.0, mid2 = 0.0;
    double hitEnvelope = 0.0, hitPan = 0.5;
    const double hitDecay = std::exp(-1.0 / (0.012 * sampleRate)); // 12 ms clicks
    const double period = 0.375;                                   // a hit every 375 ms

    for (size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / sampleRate;
        // Loud and soft passages: alternate 1.5 s at full level and 1.5 s 30 dB down.
        const double cycle = std::fmod(t, 3.0);
        const double dynamics = cycle < 1.5 ? 1.0 : 0.0316;

        // Sustained tones: a centred bass note and an off-centre (mostly right) chord tone.
        const double bass = 0.22 * std::sin(kTwoPi * 110.0 * t);
        const double tone = 0.12 * std::sin(kTwoPi * 659.25 * t + 0.3 * std::sin(kTwoPi * 5.0 * t));
        const double pad = Window(t, 0.5, seconds - 0.25, 0.2);

        // Sharp transients: noise clicks with an instant attack, alternating left and right.
        const double phase = std::fmod(t, period);
        if (phase < 1.0 / sampleRate)
        {
            hitEnvelope = 1.0;
            hitPan = hitPan < 0.5 ? 0.8 : 0.2;
        }
        const double hit = hitEnvelope * (0.6 * noise.next() + 0.4 * std::sin(kTwoPi * 180.0 * phase));
        hitEnvelope *= hitDecay;

        // Band-spread bed: noise split into a low rumble, a mid band and the bright rest.
        const double n = noise.next();
        low += 0.01 * (n - low);
        mid1 += 0.15 * (n - mid1);
        mid2 += 0.15 * (mid1 - mid2);
        const double bright = n - mid1;
        const double bedL = 0.5 * low + 0.08 * (mid1 - mid2) + 0.03 * bright;
        const double bedR = 0.5 * low - 0.08 * (mid1 - mid2) + 0.03 * bright; // side content

        const double left = dynamics * (pad * (bass + 0.3 * tone) + (1.0 - hitPan) * hit + bedL);
        const double right = dynamics * (pad * (bass + tone) + hitPan * hit + bedR);
        mix[2 * i] = left;
        mix[2 * i + 1] = right;
    }

    double peak = 0.0;
    for (const double v : mix)
        peak = std::max(peak, std::fabs(v));
    const double scale = peak > 0.0 ? 0.891 / peak : 0.0; // -1 dBFS
    std::vector<float> out(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        out[i] = static_cast<float>(mix[i] * scale);
    return out;
}

} // namespace auhost
