// Sustain part of "A&S": two followers on the rectified input (equal attack, different release);
// m = (envS - envA) * sensitivity gain, gain = m / sqrt(m^2 + 1), sustain = h * gain.
#pragma once

#include "AdaaRectifier.h"
#include "EnvelopeFollower.h"
#include "PolledValue.h"
#include "SlewedValue.h"
#include "StereoLink.h"

struct TransientSeparator
{
    AdaaRectifier rectifier;          // detector front end
    PolledValue<float> stereoLink;    // percent, fixed at 0
    EnvelopeFollower sustainEnvelope; // release from Sustain
    EnvelopeFollower attackEnvelope;  // release from Attack
    SlewedValue sensitivity;          // Sens gain, dB in, 100 per second
};

inline constexpr double kSensitivityRate = 100.0;

// gain = m / sqrt(m * m + 1), m = (envS - envA) * gS; the sustain part is h * gain.
inline Lanes transientSustain(Lanes h, Lanes envS, Lanes envA, Lanes gS)
{
    const Lanes m = (envS - envA) * gS;
    const Lanes gain = m / sqrtLanes(m * m + 1.0);
    return h * gain;
}

inline Lanes tickTransientSeparator(TransientSeparator& node, double sampleRate, Lanes h)
{
    const Lanes r = tickAdaaRectifier(node.rectifier, h);
    const float link = tickPolledValue(node.stereoLink, sampleRate);
    const Lanes r2 = stereoLinkMix(r, link);
    const Lanes envS = tickEnvelopeFollower(node.sustainEnvelope, sampleRate, r2);
    const Lanes envA = tickEnvelopeFollower(node.attackEnvelope, sampleRate, r2);
    const Lanes gS =
        tickSlewedValue<SlewConversion::DecibelsToGain>(node.sensitivity, sampleRate, kSensitivityRate);
    return transientSustain(h, envS, envA, gS);
}
