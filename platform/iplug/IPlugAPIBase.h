// The plug-in base of a plug-in format: the hooks through which the plug-in informs its host, and the
// road of an editor edit to the parameter, the host and the plug-in.
#pragma once

#include "IPluginBase.h"

namespace iplug
{
class IPlugAPIBase : public IPluginBase
{
public:
    explicit IPlugAPIBase(const PluginConfig& config);
    ~IPlugAPIBase() override;

    // Host-informing hooks; a plug-in format overrides those its host understands.
    virtual void BeginInformHostOfParamChange(int paramIdx);
    virtual void InformHostOfParamChange(int paramIdx, double normalizedValue);
    virtual void EndInformHostOfParamChange(int paramIdx);
    virtual void InformHostOfPresetChange();

    void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
    // Stores the value, informs the host, then reports OnParamChange(paramIdx, kUI).
    void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
    void EndInformHostOfParamChangeFromUI(int paramIdx) override;
};
} // namespace iplug
