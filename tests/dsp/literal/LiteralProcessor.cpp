/*
 * Splits a stereo signal into two outputs, frame by frame. renderFrames calls processFrame, which
 * removes DC, derives four pairs of parts (centre and side, low and high, attack and sustain, loud
 * and soft), picks a part for each output and removes DC again. The setters and initialiseState
 * write values and changed flags into Graph; the tick functions look at a flag at intervals
 * counted in frames and clear it on taking the value. Each tick function has to run once per
 * frame, because countdowns, ramps and filter memories advance one step per call.
 */
#include "LiteralProcessor.h"

#include "Division.h"

#include <cmath>

using namespace literal;

namespace
{

// Frames between two polls: 256 at 44.1 kHz, scaled to the rate, so 48000 gives 278.6, cut to 278.
// The negated comparison also turns a NaN into 1, and the upper test keeps the cast within
// int32_t.
int32_t pollInterval(double fs)
{
    const double v = (fs / 44100.0) * 256.0;
    if (!(v >= 1.0))
    {
        return 1;
    }
    return v >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(v);
}

double absolute(double v)
{
    return v < 0 ? -v : v;
}

// Polled value; floorTake selects the int floor take of the selections.
void tickPolled(Polled& p, double fs, bool floorTake)
{
    auto poll = [&]
    {
        if (p.input.changed)
        {
            // Cleared as the value is taken; without a new change the working value stays as it
            // was.
            p.input.changed = false;
            if (floorTake)
            {
                // Floor and plain cast differ below zero: -0.5 becomes -1, not 0.
                p.workingInt = static_cast<int32_t>(std::floor(p.input.value));
            }
            else
            {
                p.working = p.input.value;
            }
        }
    };
    // The first call polls at once, later ones when the countdown runs out: with an interval of
    // 278 the polls fall on frames 0, 278 and 556.
    if (p.firstRun == 0)
    {
        p.working = 0.0f;
        p.workingInt = 0;
        p.interval = pollInterval(fs);
        poll();
        p.countdown = p.interval;
    }
    else
    {
        p.countdown = p.countdown - 1;
        if (p.countdown <= 0)
        {
            poll();
            p.countdown = p.interval;
        }
    }
    p.firstRun = 1;
}

// First-order DC blocker. For a constant input the difference term is zero, so the accumulator
// shrinks by the factor pole on each frame and the output dies away.
void tickDc(DcBlock& b, double fs, const double x[2], double y[2])
{
    if (b.firstRun == 0)
    {
        b.prevInput[0] = b.prevInput[1] = 0.0;
        b.accumulator[0] = b.accumulator[1] = 0.0;
        // fs is read on the first call only. At 44100, w is about 0.0000712 and pole about
        // 0.99993.
        const double w = 3.141592653589793 / fs;
        b.pole = 1.0 / (w + 1.0);
        b.gain = (1.0 - w) * b.pole;
    }
    for (int i = 0; i < 2; ++i)
    {
        const double v = b.pole * b.accumulator[i] + (x[i] - b.prevInput[i]);
        b.prevInput[i] = x[i];
        b.accumulator[i] = v;
        y[i] = b.gain * v;
    }
    b.firstRun = 1;
}

void xoverCoefficients(Xover& c, double fs)
{
    c.frequency.changed = false;
    const float f = c.frequency.value;
    double w;
    if (5.0f > f)
    {
        // Lower bound of the frequency: 5 Hz in radians per second.
        w = 31.41592653589793;
    }
    else
    {
        // The cap of 0.49 of the rate, 21609 Hz at 44100, keeps the tangent's argument below pi/2,
        // where it would diverge.
        const double m = 0.49 * fs < f ? 0.49 * fs : static_cast<double>(f);
        w = m * 6.283185307179586;
    }
    const double T = 1.0 / fs;
    // Mathematically this is tan(w * T / 2), but each product rounds, so cancelling the factors
    // could change the last bits.
    const double g = (((2.0 / T) * std::tan((w * T) * 0.5)) * T) * 0.5;
    // Differs from the square root of two used in tickXover in the seventh decimal; sharing one
    // constant would change the output.
    const double k = 1.414213109739316;
    c.a = 1.0 / (g * g + (g * k + 1.0));
    c.g = g;
    c.kg = k + g;
}

// One step of a state-variable filter with trapezoidal integrators. The outputs are computed from
// the old s1 and s2, so both memories are updated last.
void svfStage(const Xover& c, double x, double& s1, double& s2, double& hp, double& bp, double& lp)
{
    hp = c.a * ((x - c.kg * s1) - s2);
    bp = c.g * hp + s1;
    lp = c.g * bp + s2;
    s1 = c.g * hp + bp;
    s2 = c.g * bp + lp;
}

void tickXover(Xover& c, double fs, const double x[2], double low[2], double high[2])
{
    if (c.firstRun == 0)
    {
        // Zero coefficients make both bands silent until a frequency marked as changed is polled.
        c.a = c.g = c.kg = 0.0;
        for (int s = 0; s < 2; ++s)
        {
            for (int i = 0; i < 2; ++i)
            {
                c.s1[s][i] = 0.0;
                c.s2[s][i] = 0.0;
            }
        }
        if (c.frequency.changed)
        {
            xoverCoefficients(c, fs);
        }
        c.countdown = 256;
    }
    else
    {
        const int32_t n = c.countdown;
        c.countdown = n - 1;
        // n is the count before the decrement, so the poll comes on the 256th call after the last
        // one. This interval does not scale with the rate.
        if (!(n > 1))
        {
            if (c.frequency.changed)
            {
                xoverCoefficients(c, fs);
            }
            c.countdown = 256;
        }
    }
    for (int i = 0; i < 2; ++i)
    {
        double hp, bp, lp, hp2, bp2, lp2;
        svfStage(c, x[i], c.s1[0][i], c.s2[0][i], hp, bp, lp);
        // Low, band and high output of the first stage combine into an allpass version of the
        // input. Taking the twice-filtered low band from it leaves a high band that adds up with
        // low to that allpass, not to x itself.
        const double ap = (lp - bp * 1.4142135623730951) + hp;
        svfStage(c, lp, c.s1[1][i], c.s2[1][i], hp2, bp2, lp2);
        low[i] = lp2;
        high[i] = ap - lp2;
    }
    c.firstRun = 1;
}

// Three first-order allpass sections in series. prevOut1 and prevOut2 are each the last output of
// one section and the last input of the next, so nothing is stored until y1, y2 and y3 are known.
double chainStep(Chain& c, int i, double x, double k1, double k2, double k3)
{
    const double y1 = (x - c.prevOut1[i]) * k1 + c.prevIn[i];
    const double y2 = (y1 - c.prevOut2[i]) * k2 + c.prevOut1[i];
    const double y3 = (y2 - c.prevOut3[i]) * k3 + c.prevOut2[i];
    c.prevIn[i] = x;
    c.prevOut1[i] = y1;
    c.prevOut2[i] = y2;
    c.prevOut3[i] = y3;
    return y3;
}

constexpr float kA1 = 0.039151597768068314f, kA2 = 0.30264684557914734f, kA3 = 0.6746159195899963f;
constexpr float kB1 = 0.1473771184682846f, kB2 = 0.48246854543685913f, kB3 = 0.8830050230026245f;

double chainA(Chain& c, int i, double x)
{
    return chainStep(c, i, x, kA1, kA2, kA3);
}
double chainB(Chain& c, int i, double x)
{
    return chainStep(c, i, x, kB1, kB2, kB3);
}

// First antiderivative of the absolute value: F1(-2) is -2.
double F1(double u)
{
    return (u > 0 ? 0.5 : -0.5) * (u * u);
}
// Second antiderivative of the absolute value: F2(-3) is 4.5.
double F2(double u)
{
    return (u > 0 ? 0.16666666666666666 : -0.16666666666666666) * ((u * u) * u);
}

// Absolute value with second-order antiderivative antialiasing, built from divided differences of
// F2 over the last three samples. For the ramp 1, 2, 3, D1 is 4.5 - 1.3333 = 3.1667 and prevD1 is
// 1.1667, so y is 2: the magnitude of the middle sample, one step late.
double adaa(Rectifier& r, int i, double x)
{
    double D1;
    // Nearly equal samples would divide by almost zero, so F1 at their midpoint stands in for the
    // quotient.
    if (absolute(x - r.x1[i]) < 1e-7)
    {
        D1 = F1((r.x1[i] + x) * 0.5);
    }
    else
    {
        D1 = (F2(x) - r.prevF2[i]) / (x - r.x1[i]);
    }
    const double xb = (x + r.x2[i]) * 0.5;
    const double d = xb - r.x1[i];
    double y;
    // The same guard for samples two steps apart. If the middle sample differs, as in 1, 2, 1, the
    // limit formula around xb applies; if all three agree, the plain absolute value does.
    if (absolute(x - r.x2[i]) < 1e-7)
    {
        if (absolute(d) < 1e-7)
        {
            y = absolute((r.x1[i] + xb) * 0.5);
        }
        else
        {
            y = ((r.prevF2[i] - F2(xb)) / d + F1(xb)) * (2.0 / d);
        }
    }
    else
    {
        y = (D1 - r.prevD1[i]) * (2.0 / (x - r.x2[i]));
    }
    // The history moves as one: prevF2 and prevD1 have to belong to the sample now in x1, and x2
    // must be saved before x1 is overwritten.
    r.x2[i] = r.x1[i];
    r.x1[i] = x;
    r.prevF2[i] = F2(x);
    r.prevD1[i] = D1;
    return y;
}

// Rectifies at twice the rate: chains A and B turn each input sample into two, adaa handles both,
// and a second pair of chains merges them into one.
void tickRectifier(Rectifier& r, const double x[2], double out[2])
{
    double s0[2], s1[2];
    for (int i = 0; i < 2; ++i)
    {
        s0[i] = chainA(r.upA, i, x[i]);
        s1[i] = chainB(r.upB, i, x[i]);
    }
    // Only the adaa history is cleared here; the chains have already run and rely on the zeroed
    // Graph.
    if (r.firstRun == 0)
    {
        for (int i = 0; i < 2; ++i)
        {
            r.x1[i] = r.x2[i] = r.prevF2[i] = r.prevD1[i] = 0.0;
        }
    }
    double r0[2], r1[2];
    for (int i = 0; i < 2; ++i)
    {
        // s0 precedes s1 in time and both pass through the same history in r, so this loop has to
        // finish a lane's first half before the next one takes its second.
        r0[i] = adaa(r, i, s0[i]);
    }
    r.firstRun = 1;
    for (int i = 0; i < 2; ++i)
    {
        r1[i] = adaa(r, i, s1[i]);
    }
    for (int i = 0; i < 2; ++i)
    {
        // The chains are crossed on the way down: the later sample goes through A, the earlier one
        // through B.
        const double a = chainA(r.downA, i, r1[i]);
        const double b = chainB(r.downB, i, r0[i]);
        out[i] = (a + b) * 0.5;
    }
}

void tickFollower(Follower& f, double fs, const double x[2], double y[2])
{
    auto poll = [&]
    {
        if (f.changed)
        {
            f.changed = false;
            // A time in milliseconds becomes a rate per second: 4 ms gives 250. The division is
            // done in float and widened afterwards.
            const double a = static_cast<double>(1000.0f / f.attackMs);
            const double r = static_cast<double>(1000.0f / f.releaseMs);
            f.attackCoef[0] = f.attackCoef[1] = a;
            f.releaseCoef[0] = f.releaseCoef[1] = r;
        }
    };
    if (f.firstRun == 0)
    {
        f.interval = pollInterval(fs);
        f.attackCoef[0] = f.attackCoef[1] = 0.0;
        f.releaseCoef[0] = f.releaseCoef[1] = 0.0;
        poll();
        f.countdown = f.interval;
        f.integrator[0] = f.integrator[1] = 0.0;
    }
    else
    {
        f.countdown = f.countdown - 1;
        if (f.countdown <= 0)
        {
            poll();
            f.countdown = f.interval;
        }
    }
    const double m = 1.0 / (fs + fs);
    for (int i = 0; i < 2; ++i)
    {
        // A falling input uses the release rate; an equal or rising one uses the attack rate. The
        // comparison is with the follower's own last output, not with the last input.
        const double w = x[i] < f.prevOutput[i] ? f.releaseCoef[i] : f.attackCoef[i];
        const double t = std::tan(w * m);
        const double G = t / (1.0 + t);
        const double v = (x[i] - f.integrator[i]) * G;
        y[i] = f.integrator[i] + v;
        // The trapezoidal integrator moves by twice v, while the output moves by v.
        f.integrator[i] = v + y[i];
        f.prevOutput[i] = y[i];
    }
    f.firstRun = 1;
}

// Decibels become a linear factor with a floor of 1e-5, which is -100 dB; 36 dB gives about 63.1.
double convert(float v, bool decibels)
{
    if (!decibels)
    {
        return static_cast<double>(v);
    }
    const double y = ::exp10(static_cast<double>(v) * 0.05);
    return 1e-5 > y ? 1e-5 : y;
}

// Moves linearly towards the polled value, at rate units per second. At 48000 and a rate of 2000,
// framesPerUnit is 24, so a step from 1 to 3 takes 48 frames. A poll during a ramp starts a new
// one from the current value.
void tickSlewed(Slewed& s, double fs, double rate, bool decibels, double out[2])
{
    auto poll = [&]
    {
        if (!s.input.changed)
        {
            return;
        }
        s.input.changed = false;
        const double t = convert(s.input.value, decibels);
        s.target[0] = s.target[1] = t;
        const double delta[2] = {s.target[0] - s.current[0], s.target[1] - s.current[1]};
        // Lane 0 sets the length for both lanes, which share one target. At least one step is
        // kept, so the divisions below never see zero.
        const double p = absolute(delta[0]) * s.framesPerUnit[0];
        const int32_t n = static_cast<int32_t>(1.0 > p ? 1.0 : p);
        s.stepsLeft = n;
        s.increment[0] = delta[0] / static_cast<double>(n);
        s.increment[1] = delta[1] / static_cast<double>(n);
    };
    if (s.firstRun == 0)
    {
        s.current[0] = s.current[1] = 0.0;
        s.stepsLeft = 0;
        s.target[0] = s.target[1] = 0.0;
        s.increment[0] = s.increment[1] = 0.0;
        s.interval = pollInterval(fs);
        s.framesPerUnit[0] = s.framesPerUnit[1] = fs / rate;
        // Without a changed flag, the single step lands on the value in the first frame. With the
        // flag set, poll replaces this by a ramp from zero.
        const double t = convert(s.input.value, decibels);
        s.target[0] = s.target[1] = t;
        s.stepsLeft = 1;
        poll();
        s.countdown = s.interval;
    }
    else
    {
        s.countdown = s.countdown - 1;
        if (s.countdown <= 0)
        {
            poll();
            s.countdown = s.interval;
        }
    }
    if (s.stepsLeft != 0)
    {
        s.stepsLeft = s.stepsLeft - 1;
        for (int i = 0; i < 2; ++i)
        {
            // The last step copies the target, which drops the rounding gathered by the
            // increments.
            s.current[i] = s.stepsLeft == 0 ? s.target[i] : s.current[i] + s.increment[i];
        }
    }
    s.firstRun = 1;
    out[0] = s.current[0];
    out[1] = s.current[1];
}

// w is a percentage: 0 leaves the lanes apart, 100 makes e 0.5 and gives both lanes the mean.
void linkMix(float w, const double r[2], double out[2])
{
    const double e = static_cast<double>(w * 0.5f) * 0.01;
    out[0] = e * r[1] + (1.0 - e) * r[0];
    out[1] = e * r[0] + (1.0 - e) * r[1];
}

void transientTick(Graph& g, double fs, const double h[2], double sustain[2])
{
    double r[2], r2[2], envS[2], envA[2], gS[2];
    tickRectifier(g.transientRectifier, h, r);
    tickPolled(g.transientLink, fs, false);
    linkMix(g.transientLink.working, r, r2);
    tickFollower(g.sustainEnvelope, fs, r2, envS);
    tickFollower(g.attackEnvelope, fs, r2, envA);
    tickSlewed(g.sensitivity, fs, 100.0, true, gS);
    for (int i = 0; i < 2; ++i)
    {
        // Positive while the sustain envelope lies above the attack envelope, as when the level
        // falls and the former has the longer release.
        const double d = envS[i] - envA[i];
        const double m = d * gS[i];
        // Squashes m into the range from -1 to 1: a difference of 0.01 at a factor of 63.1 gives a
        // gain of about 0.53.
        const double gain = m / std::sqrt(m * m + 1.0);
        sustain[i] = h[i] * gain;
    }
}

// Gain as a power of the ratio between envelope and threshold. With p3 at 0.25 the exponent b is
// 3, so an envelope at half the threshold gives 0.125; with p2 at 1 the exponent a is 0 and the
// gain above the threshold is 1.
double expander(double env, double thr, double p2, double p3)
{
    const double a = 1.0 / p2 - 1.0;
    const double b = 1.0 / p3 - 1.0;
    double T = ::exp10(thr * 0.05);
    if (1e-5 > T)
    {
        T = 1e-5;
    }
    const double q = (1.0 / T) * env;
    const double below = std::pow(q, b);
    const double above = std::pow(q, a);
    const double s = env < T ? below : above;
    const double c = s < 1.9 ? s : 1.9;
    // Near silence the gain is 1, whatever the powers gave; elsewhere it is capped at 1.9.
    return env < 1e-5 ? 1.0 : c;
}

void levelTick(Graph& g, double fs, const double h[2], double loud[2])
{
    double r[2], r2[2], env[2], thr[2], p2[2], p3[2];
    tickRectifier(g.levelRectifier, h, r);
    tickPolled(g.levelLink, fs, false);
    linkMix(g.levelLink.working, r, r2);
    tickFollower(g.levelEnvelope, fs, r2, env);
    tickSlewed(g.threshold, fs, 5000.0, false, thr);
    tickSlewed(g.ratioAbove, fs, 2000.0, false, p2);
    tickSlewed(g.ratioBelow, fs, 2000.0, false, p3);
    for (int i = 0; i < 2; ++i)
    {
        loud[i] = h[i] * expander(env[i], thr[i], p2[i], p3[i]);
    }
}

void processFrame(Graph& g, double fs, const StereoFrame& in, StereoFrame& o1, StereoFrame& o2)
{
    const double x[2] = {in.left, in.right};
    double h[2];
    tickDc(g.inputBlocker, fs, x, h);
    tickPolled(g.width, fs, false);
    // At a width of 100, e is 0.5: centre is the mean of both lanes and side half their
    // difference.
    const double e = static_cast<double>(g.width.working * 0.5f) * 0.01;
    const double centre[2] = {e * h[1] + (1.0 - e) * h[0], e * h[0] + (1.0 - e) * h[1]};
    double low[2], high[2], sustain[2], loud[2];
    tickXover(g.crossover, fs, h, low, high);
    // All four divisions run on every frame, whichever is selected, so their filters and envelopes
    // are up to date when the mode changes.
    transientTick(g, fs, h, sustain);
    levelTick(g, fs, h, loud);
    double attack[2], soft[2], side[2];
    for (int i = 0; i < 2; ++i)
    {
        attack[i] = h[i] - sustain[i];
        soft[i] = h[i] - loud[i];
        side[i] = h[i] - centre[i];
    }
    // Indexed by Division.
    const double* partsA[kDivisions.size()] = {centre, low, attack, loud};
    const double* partsB[kDivisions.size()] = {side, high, sustain, soft};
    tickPolled(g.modeA, fs, true);
    const double* A = partsA[static_cast<size_t>(divisionOf(g.modeA.workingInt))];
    tickPolled(g.modeB, fs, true);
    const double* B = partsB[static_cast<size_t>(divisionOf(g.modeB.workingInt))];
    double y1[2], y2[2];
    tickPolled(g.flipA, fs, true);
    // An even flip value sends A to the first output and B to the second; an odd one swaps them.
    // Each output polls its own copy of mode and flip.
    tickDc(g.outputBlockerA, fs, (g.flipA.workingInt & 1) == 0 ? A : B, y1);
    tickPolled(g.flipB, fs, true);
    tickDc(g.outputBlockerB, fs, (g.flipB.workingInt & 1) == 0 ? B : A, y2);
    o1 = StereoFrame{y1[0], y1[1]};
    o2 = StereoFrame{y2[0], y2[1]};
}

void setInput(Input& in, float v, bool changed)
{
    in.value = v;
    in.changed = changed;
}

} // namespace

// Handles at most 1024 frames, the size of the arrays, and returns the number done, so a longer
// request needs further calls with refilled input.
int32_t LiteralProcessor::renderFrames(int32_t n)
{
    const int32_t c = n < 1024 ? n : 1024;
    for (int32_t i = 0; i < c; ++i)
    {
        processFrame(graph, sampleRate, inputFrames[static_cast<size_t>(i)],
                     outputFramesA[static_cast<size_t>(i)], outputFramesB[static_cast<size_t>(i)]);
    }
    return c;
}

// Sets inputs only; firstRun flags and filter memories keep their values.
void LiteralProcessor::initialiseState()
{
    setInput(graph.modeA.input, modeValue(Division::CentreSide), true);
    setInput(graph.modeB.input, modeValue(Division::CentreSide), true);
    setInput(graph.flipA.input, 0.0f, true);
    setInput(graph.flipB.input, 0.0f, true);
    setInput(graph.width.input, 100.0f, true);
    setInput(graph.crossover.frequency, 1000.0f, true);
    setInput(graph.transientLink.input, 0.0f, true);
    graph.sustainEnvelope.attackMs = 4.0f;
    graph.sustainEnvelope.releaseMs = 30.0f;
    graph.sustainEnvelope.changed = true;
    graph.attackEnvelope.attackMs = 4.0f;
    graph.attackEnvelope.releaseMs = 4.0f;
    graph.attackEnvelope.changed = true;
    // Not marked as changed, so tickSlewed starts at this value instead of ramping up from zero.
    // The same holds for threshold and both ratios below.
    setInput(graph.sensitivity.input, 36.0f, false);
    setInput(graph.levelLink.input, 0.0f, true);
    graph.levelEnvelope.attackMs = 4.0f;
    graph.levelEnvelope.releaseMs = 30.0f;
    graph.levelEnvelope.changed = true;
    setInput(graph.threshold.input, -30.0f, false);
    setInput(graph.ratioAbove.input, 1.0f, false);
    setInput(graph.ratioBelow.input, 0.25f, false);
}

// Both copies get the same value, which keeps the two outputs complementary parts of one division.
void LiteralProcessor::setModeIn(float v)
{
    setInput(graph.modeA.input, v, true);
    setInput(graph.modeB.input, v, true);
}
void LiteralProcessor::setFlipIn(float v)
{
    setInput(graph.flipA.input, v, true);
    setInput(graph.flipB.input, v, true);
}
void LiteralProcessor::setFrequencyIn(float v)
{
    setInput(graph.crossover.frequency, v, true);
}
// Sets the release time of the attack envelope, not its attack time; setSustainIn does the same
// for the sustain envelope.
void LiteralProcessor::setAttackIn(float v)
{
    graph.attackEnvelope.releaseMs = v;
    graph.attackEnvelope.changed = true;
}
void LiteralProcessor::setSustainIn(float v)
{
    graph.sustainEnvelope.releaseMs = v;
    graph.sustainEnvelope.changed = true;
}
void LiteralProcessor::setSensitivityIn(float v)
{
    setInput(graph.sensitivity.input, v, true);
}
void LiteralProcessor::setThresholdIn(float v)
{
    setInput(graph.threshold.input, v, true);
}
void LiteralProcessor::setReleaseIn(float v)
{
    graph.levelEnvelope.releaseMs = v;
    graph.levelEnvelope.changed = true;
}
// Reaches the link of the level detector only; the transient detector has its own, which
// initialiseState sets to 0.
void LiteralProcessor::setStereoLinkLsIn(float v)
{
    setInput(graph.levelLink.input, v, true);
}
