// Loud part of "L&S": rectified input, stereo link, one follower, expander gain; loud = h * gain.
#pragma once

#include "AdaaRectifier.h"
#include "EnvelopeFollower.h"
#include "ExpanderCurve.h"
#include "PolledValue.h"
#include "SlewedValue.h"
#include "StereoLink.h"

struct GainStage
{
    SlewedValue threshold;    // dB, 5000 dB per second
    SlewedValue ratioAbove;   // fixed 1.0, 2000 per second
    SlewedValue ratioBelow;   // fixed 0.25, 2000 per second
    ExpanderCurveCache curve; // terms of the curve derived from the three values
};

struct LevelSeparator
{
    AdaaRectifier rectifier;        // detector front end
    PolledValue<float> stereoLink;  // Link, percent
    EnvelopeFollower levelEnvelope; // release from Release
    GainStage gainStage;
};

inline constexpr double kThresholdRate = 5000.0;
inline constexpr double kRatioRate = 2000.0;

// thr, then p2, then p3, then the curve on the envelope.
inline Lanes tickGainStage(GainStage& stage, double sampleRate, Lanes env)
{
    const Lanes thr = tickSlewedValue<SlewConversion::None>(stage.threshold, sampleRate, kThresholdRate);
    const Lanes p2 = tickSlewedValue<SlewConversion::None>(stage.ratioAbove, sampleRate, kRatioRate);
    const Lanes p3 = tickSlewedValue<SlewConversion::None>(stage.ratioBelow, sampleRate, kRatioRate);
    return expanderCurve(stage.curve, env, thr, p2, p3);
}

// The gain after the frame's polls, as tickGainStage forms it: thr, p2, p3, then the curve.
inline Lanes stepGainStage(GainStage& stage, Lanes env)
{
    const Lanes thr = stepSlewedValue(stage.threshold);
    const Lanes p2 = stepSlewedValue(stage.ratioAbove);
    const Lanes p3 = stepSlewedValue(stage.ratioBelow);
    return expanderCurve(stage.curve, env, thr, p2, p3);
}

inline bool gainStageRamping(const GainStage& stage)
{
    return ramping(stage.threshold) || ramping(stage.ratioAbove) || ramping(stage.ratioBelow);
}

// The curve's terms while no value ramps: the gain is then evaluateExpanderCurve of the envelope.
inline ExpanderCurveLanes restingGainStageTerms(GainStage& stage)
{
    return refreshExpanderCurve(stage.curve, load(stage.threshold.current), load(stage.ratioAbove.current),
                                load(stage.ratioBelow.current));
}

// n frames of the three ramps with no gain formed.
inline void advanceGainStage(GainStage& stage, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        stepSlewedValue(stage.threshold);
        stepSlewedValue(stage.ratioAbove);
        stepSlewedValue(stage.ratioBelow);
    }
}

inline Lanes tickLevelSeparator(LevelSeparator& node, double sampleRate, Lanes h)
{
    const Lanes r = tickAdaaRectifier(node.rectifier, h);
    const float link = tickPolledValue(node.stereoLink, sampleRate);
    const Lanes r2 = stereoLinkMix(r, link);
    const Lanes env = tickEnvelopeFollower(node.levelEnvelope, sampleRate, r2);
    return h * tickGainStage(node.gainStage, sampleRate, env);
}
