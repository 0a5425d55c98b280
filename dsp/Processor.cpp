#include "Processor.h"

#include "Division.h"

#include <array>
#include <type_traits>
#include <utility>

namespace
{

// The graph is evaluated over runs of frames, a few nodes per pass. Each node is still ticked once
// per frame, in frame order, and sees only its own input stream and state, so the values are those
// of one whole graph step per frame, while independent nodes and frames overlap.
// Frames on which some node polls (or runs its first frame) go through the full ticks; the frames
// between polls take the steady path, where every polled value is known for the whole run and only
// the parts that the selection keeps are formed.
constexpr int32_t kRunFrames = 64;

struct Run
{
    Lanes h[kRunFrames];
    Lanes low[kRunFrames];
    Lanes high[kRunFrames];
    Lanes sub0[kRunFrames]; // after the rectifiers: the transient separator's rectified frames
    Lanes sub1[kRunFrames];
    Lanes levelRectified[kRunFrames]; // the level separator's, when its rectifier computes its own
    Lanes envS[kRunFrames];
    Lanes envA[kRunFrames];
    Lanes env[kRunFrames];
    Lanes sustain[kRunFrames];
    Lanes loud[kRunFrames];
};

// Rectifiers in the same state fed the same frames give the same frames, so while the separators'
// two are alike, the transient separator's computes and the level separator's takes its state and
// frames (shared). Alike they stay alike; they differ only if written from outside between calls,
// and then each computes its own.
bool rectifiersShared(const GraphState& g)
{
    return sameState(g.transientSeparator.rectifier, g.levelSeparator.rectifier);
}

// Rectifies run.h: the transient separator's frames into run.sub0, the level separator's into
// run.levelRectified unless shared. The rectifier's run is inlined: its loops then see the run's
// own arrays.
[[gnu::flatten]] void rectifierPass(GraphState& g, Run& run, int32_t n, bool shared)
{
    AdaaRectifier& rt = g.transientSeparator.rectifier;
    AdaaRectifier& rl = g.levelSeparator.rectifier;
    runAdaaRectifier(rt, run.h, run.sub0, run.sub1, run.sub0, n);
    if (shared)
    {
        rl = rt;
    }
    else
    {
        runAdaaRectifier(rl, run.h, run.levelRectified, run.sub1, run.levelRectified, n);
    }
}

// The width uses the arithmetic of the stereo link, so a change to stereoLinkMix reaches the
// centre and side parts as well as the detectors.
inline Lanes centreOf(Lanes h, float widthPercent)
{
    return stereoLinkMix(h, widthPercent);
}

inline Lanes partA(Division d, Lanes h, Lanes centre, Lanes low, Lanes sustain, Lanes loud)
{
    switch (d)
    {
    case Division::CentreSide:
        return centre;
    case Division::LowHigh:
        return low;
    case Division::AttackSustain:
        return h - sustain;
    case Division::LoudSoft:
        break;
    }
    return loud;
}

inline Lanes partB(Division d, Lanes h, Lanes centre, Lanes high, Lanes sustain, Lanes loud)
{
    switch (d)
    {
    case Division::CentreSide:
        return h - centre;
    case Division::LowHigh:
        return high;
    case Division::AttackSustain:
        return sustain;
    case Division::LoudSoft:
        break;
    }
    return h - loud;
}

// Every node ticked with its polls, frame by frame.
void runFull(GraphState& g, double fs, const StereoFrame* in, StereoFrame* outA, StereoFrame* outB, int32_t n,
             bool shared)
{
    Run run;
    Lanes centre[kRunFrames];
    for (int32_t i = 0; i < n; ++i)
    {
        const Lanes h = tickDcBlocker(g.inputDcBlocker, fs, load(in[i]));
        run.h[i] = h;
        centre[i] = centreOf(h, tickPolledValue(g.width, fs));
        const CrossoverBands bands = tickCrossover(g.crossover, fs, h);
        run.low[i] = bands.low;
        run.high[i] = bands.high;
    }
    TransientSeparator& ts = g.transientSeparator;
    LevelSeparator& ls = g.levelSeparator;
    rectifierPass(g, run, n, shared);
    for (int32_t i = 0; i < n; ++i)
    {
        const Lanes r2 = stereoLinkMix(run.sub0[i], tickPolledValue(ts.stereoLink, fs));
        const Lanes envS = tickEnvelopeFollower(ts.sustainEnvelope, fs, r2);
        const Lanes envA = tickEnvelopeFollower(ts.attackEnvelope, fs, r2);
        const Lanes gS =
            tickSlewedValue<SlewConversion::DecibelsToGain>(ts.sensitivity, fs, kSensitivityRate);
        run.sustain[i] = transientSustain(run.h[i], envS, envA, gS);
    }
    for (int32_t i = 0; i < n; ++i)
    {
        const Lanes r = shared ? run.sub0[i] : run.levelRectified[i];
        const Lanes r2 = stereoLinkMix(r, tickPolledValue(ls.stereoLink, fs));
        const Lanes env = tickEnvelopeFollower(ls.levelEnvelope, fs, r2);
        run.loud[i] = run.h[i] * tickGainStage(ls.gainStage, fs, env);
    }
    for (int32_t i = 0; i < n; ++i)
    {
        const Lanes h = run.h[i];
        const Division dA = divisionOf(tickPolledValue(g.modeA, fs));
        const Lanes a = partA(dA, h, centre[i], run.low[i], run.sustain[i], run.loud[i]);
        const Division dB = divisionOf(tickPolledValue(g.modeB, fs));
        const Lanes b = partB(dB, h, centre[i], run.high[i], run.sustain[i], run.loud[i]);
        const int32_t fA = tickPolledValue(g.flipA, fs);
        store(outA[i], tickDcBlocker(g.outputDcBlockerA, fs, (fA & 1) == 0 ? a : b));
        const int32_t fB = tickPolledValue(g.flipB, fs);
        store(outB[i], tickDcBlocker(g.outputDcBlockerB, fs, (fB & 1) == 0 ? b : a));
    }
}

// Frames from now on in which no node polls or runs its first frame.
int32_t steadyFrames(const GraphState& g)
{
    const TransientSeparator& ts = g.transientSeparator;
    const LevelSeparator& ls = g.levelSeparator;
    const GainStage& gs = ls.gainStage;
    // Each polling node needs an entry here and in skipPolls; one left out would have its poll
    // passed over by a steady run. A countdown of 278 allows 277 steady frames, and a countdown of
    // 1 allows none. The DC blockers do not poll and hold the run back only until their first
    // frame is done.
    const int32_t frames[] = {
        framesWithoutPoll(g.modeA.firstRun, g.modeA.countdown),
        framesWithoutPoll(g.modeB.firstRun, g.modeB.countdown),
        framesWithoutPoll(g.flipA.firstRun, g.flipA.countdown),
        framesWithoutPoll(g.flipB.firstRun, g.flipB.countdown),
        framesWithoutPoll(g.width.firstRun, g.width.countdown),
        framesWithoutPoll(g.crossover.firstRun, g.crossover.countdown),
        framesWithoutPoll(ts.stereoLink.firstRun, ts.stereoLink.countdown),
        framesWithoutPoll(ts.sustainEnvelope.firstRun, ts.sustainEnvelope.countdown),
        framesWithoutPoll(ts.attackEnvelope.firstRun, ts.attackEnvelope.countdown),
        framesWithoutPoll(ts.sensitivity.firstRun, ts.sensitivity.countdown),
        framesWithoutPoll(ls.stereoLink.firstRun, ls.stereoLink.countdown),
        framesWithoutPoll(ls.levelEnvelope.firstRun, ls.levelEnvelope.countdown),
        framesWithoutPoll(gs.threshold.firstRun, gs.threshold.countdown),
        framesWithoutPoll(gs.ratioAbove.firstRun, gs.ratioAbove.countdown),
        framesWithoutPoll(gs.ratioBelow.firstRun, gs.ratioBelow.countdown),
        g.inputDcBlocker.firstRun == 0 || g.outputDcBlockerA.firstRun == 0 || g.outputDcBlockerB.firstRun == 0
            ? 0
            : INT32_MAX,
    };
    // The nearest poll of any node limits the run for the whole graph.
    int32_t m = INT32_MAX;
    for (const int32_t f : frames)
    {
        m = f < m ? f : m;
    }
    return m;
}

// The countdowns of n frames without a poll.
void skipPolls(GraphState& g, int32_t n)
{
    TransientSeparator& ts = g.transientSeparator;
    LevelSeparator& ls = g.levelSeparator;
    GainStage& gs = ls.gainStage;
    // Since n is at most steadyFrames, each countdown stays at 1 or more and its poll falls on the
    // same frame as without runs. From 278, four runs of 64 leave 22, a run of 21 leaves 1, and
    // the next frame polls in runFull.
    int32_t* const countdowns[] = {
        &g.modeA.countdown,           &g.modeB.countdown,
        &g.flipA.countdown,           &g.flipB.countdown,
        &g.width.countdown,           &g.crossover.countdown,
        &ts.stereoLink.countdown,     &ts.sustainEnvelope.countdown,
        &ts.attackEnvelope.countdown, &ts.sensitivity.countdown,
        &ls.stereoLink.countdown,     &ls.levelEnvelope.countdown,
        &gs.threshold.countdown,      &gs.ratioAbove.countdown,
        &gs.ratioBelow.countdown,
    };
    for (int32_t* const c : countdowns)
    {
        *c = *c - n;
    }
}

// The passes of a steady run: n frames in which no node polls, so that every working value holds
// for the whole run. Each pass runs a few nodes over all n frames by their stage functions.

// The input DC blocker and the crossover: h, low and high.
void inputPass(GraphState& g, const StereoFrame* in, Run& run, int32_t n)
{
    DcBlockerLanes dc = loadLanes(g.inputDcBlocker);
    CrossoverLanes crossover = loadLanes(g.crossover);
    for (int32_t i = 0; i < n; ++i)
    {
        const Lanes h = stepDcBlocker(dc, load(in[i]));
        run.h[i] = h;
        const CrossoverBands bands = stepCrossover(crossover, h);
        run.low[i] = bands.low;
        run.high[i] = bands.high;
    }
    storeLanes(g.inputDcBlocker, dc);
    storeLanes(g.crossover, crossover);
}

// The separators' stereo links and envelope followers: envS, envA and env.
void followerPass(GraphState& g, Run& run, int32_t n, bool shared)
{
    TransientSeparator& ts = g.transientSeparator;
    LevelSeparator& ls = g.levelSeparator;
    const float linkT = ts.stereoLink.workingValue;
    const float linkL = ls.stereoLink.workingValue;
    EnvelopeFollowerLanes sustainEnvelope = loadLanes(ts.sustainEnvelope);
    EnvelopeFollowerLanes attackEnvelope = loadLanes(ts.attackEnvelope);
    EnvelopeFollowerLanes levelEnvelope = loadLanes(ls.levelEnvelope);
    for (int32_t i = 0; i < n; ++i)
    {
        const Lanes r = run.sub0[i];
        const Lanes r2t = stereoLinkMix(r, linkT);
        run.envS[i] = stepEnvelopeFollower(sustainEnvelope, r2t);
        run.envA[i] = stepEnvelopeFollower(attackEnvelope, r2t);
        const Lanes r2l = stereoLinkMix(shared ? r : run.levelRectified[i], linkL);
        run.env[i] = stepEnvelopeFollower(levelEnvelope, r2l);
    }
    storeLanes(ts.sustainEnvelope, sustainEnvelope);
    storeLanes(ts.attackEnvelope, attackEnvelope);
    storeLanes(ls.levelEnvelope, levelEnvelope);
}

// The separators' last stages hold no state: each is formed only when a selection keeps it (kept),
// otherwise only its ramps move on. A slewed value at rest holds its output for the whole run.

// The sustain part, with the sensitivity's ramp.
void sustainPass(TransientSeparator& ts, Run& run, int32_t n, bool kept)
{
    SlewedValue sensitivity = ts.sensitivity;
    const bool moving = ramping(sensitivity);
    if (kept)
    {
        const Lanes held = load(sensitivity.current);
        for (int32_t i = 0; i < n; ++i)
        {
            const Lanes gS = moving ? stepSlewedValue(sensitivity) : held;
            run.sustain[i] = transientSustain(run.h[i], run.envS[i], run.envA[i], gS);
        }
    }
    else if (moving)
    {
        advanceSlewedValue(sensitivity, n);
    }
    ts.sensitivity = sensitivity;
}

// The loud part, with the gain stage's ramps.
void loudPass(GainStage& stage, Run& run, int32_t n, bool kept)
{
    const bool moving = gainStageRamping(stage);
    if (kept)
    {
        if (moving)
        {
            for (int32_t i = 0; i < n; ++i)
            {
                run.loud[i] = run.h[i] * stepGainStage(stage, run.env[i]);
            }
        }
        else
        {
            const ExpanderCurveLanes terms = restingGainStageTerms(stage);
            for (int32_t i = 0; i < n; ++i)
            {
                run.loud[i] = run.h[i] * evaluateExpanderCurve(terms, run.env[i]);
            }
        }
    }
    else if (moving)
    {
        advanceGainStage(stage, n);
    }
}

// The selections and the output DC blockers, for one pair of divisions: each is a constant of its
// instantiation, so the loop forms only the parts it selects.
template <Division divisionA, Division divisionB>
void outputPass(GraphState& g, const Run& run, StereoFrame* outA, StereoFrame* outB, int32_t n)
{
    const float width = g.width.workingValue;
    const bool flipA = (g.flipA.workingValue & 1) != 0;
    const bool flipB = (g.flipB.workingValue & 1) != 0;
    DcBlockerLanes dcA = loadLanes(g.outputDcBlockerA);
    DcBlockerLanes dcB = loadLanes(g.outputDcBlockerB);
    for (int32_t i = 0; i < n; ++i)
    {
        const Lanes h = run.h[i];
        const Lanes centre = centreOf(h, width);
        const Lanes a = partA(divisionA, h, centre, run.low[i], run.sustain[i], run.loud[i]);
        const Lanes b = partB(divisionB, h, centre, run.high[i], run.sustain[i], run.loud[i]);
        store(outA[i], stepDcBlocker(dcA, flipA ? b : a));
        store(outB[i], stepDcBlocker(dcB, flipB ? a : b));
    }
    storeLanes(g.outputDcBlockerA, dcA);
    storeLanes(g.outputDcBlockerB, dcB);
}

using OutputPass = void (*)(GraphState&, const Run&, StereoFrame*, StereoFrame*, int32_t);

constexpr size_t kDivisionPairs = kDivisions.size() * kDivisions.size();

template <size_t... pair>
constexpr std::array<OutputPass, kDivisionPairs> makeOutputPasses(std::index_sequence<pair...>)
{
    return {&outputPass<kDivisions[pair / kDivisions.size()], kDivisions[pair % kDivisions.size()]>...};
}

// Indexed by outputPassIndex.
constexpr std::array<OutputPass, kDivisionPairs> outputPasses =
    makeOutputPasses(std::make_index_sequence<kDivisionPairs>{});

constexpr size_t outputPassIndex(Division a, Division b)
{
    return static_cast<size_t>(a) * kDivisions.size() + static_cast<size_t>(b);
}

bool keeps(Division a, Division b, Division d)
{
    return a == d || b == d;
}

void runSteady(GraphState& g, const StereoFrame* in, StereoFrame* outA, StereoFrame* outB, int32_t n,
               bool shared)
{
    Run run;
    inputPass(g, in, run, n);
    rectifierPass(g, run, n, shared);
    followerPass(g, run, n, shared);
    const Division a = divisionOf(g.modeA.workingValue);
    const Division b = divisionOf(g.modeB.workingValue);
    sustainPass(g.transientSeparator, run, n, keeps(a, b, Division::AttackSustain));
    loudPass(g.levelSeparator.gainStage, run, n, keeps(a, b, Division::LoudSoft));
    outputPasses[outputPassIndex(a, b)](g, run, outA, outB, n);
    skipPolls(g, n);
}

// Holds just the latest value: of two writes between polls, the earlier one is lost.
template <typename T> void write(ValueInput<T>& input, T v)
{
    input.pendingValue = v;
    input.changed = true;
}

// Changes only the release time; the attack time in the same input stays as initialiseState set
// it.
void writeRelease(ValueInput<EnvelopeTimes>& input, float v)
{
    input.pendingValue.releaseMs = v;
    input.changed = true;
}

// Unlike write, leaves it to the caller whether the value counts as changed.
template <typename T> void initialise(ValueInput<T>& input, T v, bool changed)
{
    input.pendingValue = v;
    input.changed = changed;
}

} // namespace

int32_t main__Processor::renderFrames(int32_t n)
{
    const int32_t c = n < kMaxFrames ? n : kMaxFrames;
    frameIndex = 0;
    if (n > 0)
    {
        const bool shared = rectifiersShared(graphState);
        while (frameIndex < c)
        {
            const size_t at = static_cast<size_t>(frameIndex);
            const int32_t left = c - frameIndex;
            const int32_t steady = steadyFrames(graphState);
            int32_t run;
            if (steady == 0)
            {
                run = 1;
                runFull(graphState, sampleRate, &inputFrames[at], &outputFramesA[at], &outputFramesB[at], run,
                        shared);
            }
            else
            {
                run = steady < left ? steady : left;
                run = run < kRunFrames ? run : kRunFrames;
                runSteady(graphState, &inputFrames[at], &outputFramesA[at], &outputFramesB[at], run, shared);
            }
            frameIndex = frameIndex + run;
        }
    }
    frameIndex = 0;
    return c;
}

void main__Processor::initialiseState()
{
    GraphState& g = graphState;
    initialise(g.modeA.input, modeValue(Division::CentreSide), true);
    initialise(g.modeB.input, modeValue(Division::CentreSide), true);
    initialise(g.flipA.input, 0.0f, true);
    initialise(g.flipB.input, 0.0f, true);
    initialise(g.width.input, 100.0f, true);
    initialise(g.crossover.frequency, 1000.0f, true);
    TransientSeparator& t = g.transientSeparator;
    initialise(t.stereoLink.input, 0.0f, true);
    initialise(t.sustainEnvelope.times, EnvelopeTimes{4.0f, 30.0f}, true);
    initialise(t.attackEnvelope.times, EnvelopeTimes{4.0f, 4.0f}, true);
    initialise(t.sensitivity.input, 36.0f, false);
    LevelSeparator& l = g.levelSeparator;
    initialise(l.stereoLink.input, 0.0f, true);
    initialise(l.levelEnvelope.times, EnvelopeTimes{4.0f, 30.0f}, true);
    initialise(l.gainStage.threshold.input, -30.0f, false);
    initialise(l.gainStage.ratioAbove.input, 1.0f, false);
    initialise(l.gainStage.ratioBelow.input, 0.25f, false);
}

namespace
{

template <void (main__Processor::*setter)(float)>
ParamBinding bind(main__Processor* processor, ParamIndex index)
{
    return ParamBinding{ParamSpecTable[static_cast<size_t>(index)],
                        [processor](float v) { (processor->*setter)(v); }};
}

} // namespace

ParamBindingList main__Processor::createParameterList()
{
    return ParamBindingList{
        bind<&main__Processor::setModeIn>(this, kModeIn),
        bind<&main__Processor::setFlipIn>(this, kFlipIn),
        bind<&main__Processor::setFrequencyIn>(this, kFrequencyIn),
        bind<&main__Processor::setAttackIn>(this, kAttackIn),
        bind<&main__Processor::setSustainIn>(this, kSustainIn),
        bind<&main__Processor::setSensitivityIn>(this, kSensitivityIn),
        bind<&main__Processor::setThresholdIn>(this, kThresholdIn),
        bind<&main__Processor::setReleaseIn>(this, kReleaseIn),
        bind<&main__Processor::setStereoLinkLsIn>(this, kStereoLinkLsIn),
    };
}

// Feeds both selections, which keeps the outputs a matching pair. The value is floored at the
// poll, so 1.9 selects mode 1.
void main__Processor::setModeIn(float v)
{
    write(graphState.modeA.input, v);
    write(graphState.modeB.input, v);
}

// Feeds both flips, so the outputs exchange their parts together and neither part is heard twice.
void main__Processor::setFlipIn(float v)
{
    write(graphState.flipA.input, v);
    write(graphState.flipB.input, v);
}

void main__Processor::setFrequencyIn(float v)
{
    write(graphState.crossover.frequency, v);
}
// Sets how slowly the faster envelope falls, not how fast it rises. The nearer this time is to the
// sustain time, the smaller the sustain part.
void main__Processor::setAttackIn(float v)
{
    writeRelease(graphState.transientSeparator.attackEnvelope.times, v);
}
void main__Processor::setSustainIn(float v)
{
    writeRelease(graphState.transientSeparator.sustainEnvelope.times, v);
}
void main__Processor::setSensitivityIn(float v)
{
    write(graphState.transientSeparator.sensitivity.input, v);
}
// Once polled, the threshold moves at 5000 dB per second, so a change of 10 dB takes about 2 ms.
void main__Processor::setThresholdIn(float v)
{
    write(graphState.levelSeparator.gainStage.threshold.input, v);
}
void main__Processor::setReleaseIn(float v)
{
    writeRelease(graphState.levelSeparator.levelEnvelope.times, v);
}
// Reaches the level detector only; the transient separator's link has no setter here and keeps its
// start value of 0.
void main__Processor::setStereoLinkLsIn(float v)
{
    write(graphState.levelSeparator.stereoLink.input, v);
}
