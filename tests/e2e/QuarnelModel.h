// An independent model of what Quarnel's two outputs add up to: the input passed through the input DC
// blocker, (in L&H) the first crossover stage's all-pass, and one more DC blocker for the output pair.
#pragma once

#include <cmath>
#include <vector>

namespace e2e
{

// First-order DC blocker: y = gain * v, v = pole * v[-1] + x - x[-1], w = pi / fs.
struct DcBlockerModel
{
    double gain, pole, prevInput = 0.0, acc = 0.0;
    explicit DcBlockerModel(double fs)
    {
        const double w = 3.141592653589793 / fs;
        pole = 1.0 / (w + 1.0);
        gain = (1.0 - w) * pole;
    }
    double Tick(double x)
    {
        const double v = pole * acc + (x - prevInput);
        prevInput = x;
        acc = v;
        return gain * v;
    }
};

// First state-variable stage of the crossover (trapezoidal, k from the float 0.707107) and its all-pass
// output lp - sqrt(2) * bp + hp.
struct AllPassModel
{
    double a, g, kg, s1 = 0.0, s2 = 0.0;
    AllPassModel(double fs, float frequency)
    {
        double w;
        if (5.0f > frequency)
            w = 31.41592653589793;
        else
            w = (0.49 * fs < frequency ? 0.49 * fs : static_cast<double>(frequency)) * 6.283185307179586;
        const double t = 1.0 / fs;
        g = (((2.0 / t) * std::tan((w * t) * 0.5)) * t) * 0.5;
        const double k = 1.414213109739316;
        a = 1.0 / (g * g + (g * k + 1.0));
        kg = k + g;
    }
    double Tick(double x)
    {
        const double hp = a * ((x - kg * s1) - s2);
        const double bp = g * hp + s1;
        const double lp = g * bp + s2;
        s1 = g * hp + bp;
        s2 = g * bp + lp;
        return (lp - bp * 1.4142135623730951) + hp;
    }
};

// The expected sum of the two outputs for one channel of input.
inline std::vector<double> ExpectedSum(const std::vector<double>& x, double fs, bool allPass, float frequency)
{
    DcBlockerModel in(fs), out(fs);
    AllPassModel ap(fs, frequency);
    std::vector<double> y(x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double h = in.Tick(x[i]);
        y[i] = out.Tick(allPass ? ap.Tick(h) : h);
    }
    return y;
}

} // namespace e2e
