/*
 * Gives the host-informing hooks empty bodies and sends each editor edit through those virtual
 * hooks, so that a format's overrides are reached.
 */
#include "IPlugAPIBase.h"

namespace iplug
{
IPlugAPIBase::IPlugAPIBase(const PluginConfig& config) : IPluginBase(config) {}

IPlugAPIBase::~IPlugAPIBase() = default;

void IPlugAPIBase::BeginInformHostOfParamChange(int) {}

void IPlugAPIBase::InformHostOfParamChange(int, double) {}

void IPlugAPIBase::EndInformHostOfParamChange(int) {}

void IPlugAPIBase::InformHostOfPresetChange() {}

void IPlugAPIBase::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
    BeginInformHostOfParamChange(paramIdx);
}

void IPlugAPIBase::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
    IParam* param = GetParam(paramIdx);
    if (!param)
        return;
    param->SetNormalized(normalizedValue);
    // The value is read back from the parameter, so the host hears what was stored rather than
    // what was passed in.
    InformHostOfParamChange(paramIdx, param->GetNormalized());
    OnParamChange(paramIdx, kUI, -1);
}

void IPlugAPIBase::EndInformHostOfParamChangeFromUI(int paramIdx)
{
    EndInformHostOfParamChange(paramIdx);
}
} // namespace iplug
