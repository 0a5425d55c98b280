// Editor edits told to the host's parameter and event listeners.
#include "IPlugAU.h"

namespace iplug
{
void IPlugAU::NotifyParameterEvent(AudioUnitEventType type, int paramIdx) const
{
    if (!mCI || !GetParam(paramIdx))
        return;
    AudioUnitEvent event{};
    event.mEventType = type;
    event.mArgument.mParameter = {mCI, static_cast<AudioUnitParameterID>(paramIdx), kAudioUnitScope_Global,
                                  0};
    AUEventListenerNotify(nullptr, nullptr, &event);
}

void IPlugAU::BeginInformHostOfParamChange(int paramIdx)
{
    NotifyParameterEvent(kAudioUnitEvent_BeginParameterChangeGesture, paramIdx);
}

// The listeners read the stored value from the unit.
void IPlugAU::InformHostOfParamChange(int paramIdx, double)
{
    NotifyParameterEvent(kAudioUnitEvent_ParameterValueChange, paramIdx);
}

void IPlugAU::EndInformHostOfParamChange(int paramIdx)
{
    NotifyParameterEvent(kAudioUnitEvent_EndParameterChangeGesture, paramIdx);
}
} // namespace iplug
