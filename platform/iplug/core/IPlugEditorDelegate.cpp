/*
 * Builds one parameter object per index and gives the editor hooks bodies that do nothing, so a
 * plug-in without an editor needs no overrides. A user edit runs from SendParameterValueFromUI
 * through OnParamChange to ParamChangeCallback, and a reset enters that chain once per parameter.
 */
#include "IPlugEditorDelegate.h"

namespace iplug
{
IEditorDelegate::IEditorDelegate(int nParams)
{
    mParams.reserve(static_cast<std::size_t>(nParams > 0 ? nParams : 0));
    for (int i = 0; i < nParams; ++i)
        mParams.push_back(std::make_unique<IParam>());
}

IEditorDelegate::~IEditorDelegate() = default;

void* IEditorDelegate::OpenWindow(void*)
{
    return nullptr;
}

void IEditorDelegate::CloseWindow() {}

void IEditorDelegate::SendParameterValueFromDelegate(int, double, bool) {}

void IEditorDelegate::BeginInformHostOfParamChangeFromUI(int) {}

void IEditorDelegate::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
    IParam* param = GetParam(paramIdx);
    if (!param)
        return;
    // Stored before the report, so a callback that reads the parameter gets the new value.
    param->SetNormalized(normalizedValue);
    OnParamChange(paramIdx, kUI, -1);
}

void IEditorDelegate::EndInformHostOfParamChangeFromUI(int) {}

void IEditorDelegate::OnParamChange(int paramIdx, EParamSource, int)
{
    ParamChangeCallback(paramIdx);
}

void IEditorDelegate::ParamChangeCallback(int) {}

void IEditorDelegate::OnParamReset(EParamSource source)
{
    for (int i = 0; i < NParams(); ++i)
        OnParamChange(i, source, -1);
}
} // namespace iplug
