/*
 * Owns the parameters and announces their changes: an edit or a reset ends in OnParamChange, which
 * drops source and offset and hands on the index alone.
 */
#include "IPlugEditorDelegate.h"

namespace iplug
{
IEditorDelegate::IEditorDelegate(int nParams)
{
    // A negative count makes no parameters; cast directly to size_t it would become a huge request
    // and reserve would throw.
    mParams.reserve(static_cast<std::size_t>(nParams > 0 ? nParams : 0));
    for (int i = 0; i < nParams; ++i)
        mParams.push_back(std::make_unique<IParam>());
}

IEditorDelegate::~IEditorDelegate() = default;

// Out of line, so that callers holding a known index are not warned about the null branch.
IParam* IEditorDelegate::GetParam(int paramIdx)
{
    return ValidParamIdx(paramIdx) ? mParams[static_cast<std::size_t>(paramIdx)].get() : nullptr;
}

const IParam* IEditorDelegate::GetParam(int paramIdx) const
{
    return ValidParamIdx(paramIdx) ? mParams[static_cast<std::size_t>(paramIdx)].get() : nullptr;
}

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
    // Values are only announced here, not changed. RestoreState therefore sets every parameter
    // first, so that each callback already sees the complete restored set.
    for (int i = 0; i < NParams(); ++i)
        OnParamChange(i, source, -1);
}
} // namespace iplug
