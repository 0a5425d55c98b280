#include "QuarnelEditor.h"

#include "IPlugEditorDelegate.h"

#include <string>

using namespace iplug::igraphics;

namespace
{
constexpr int kModeParam = 0;
constexpr int kFirstModeDependentParam = 2;
constexpr int kLastModeDependentParam = 8;
} // namespace

void ShowControl(IControl* pControl)
{
    pControl->Hide(false);
}

// Hiding comes first: the current mode's groups are hidden with the others and shown again.
void UpdateGroupVisibility::operator()(IControl*) const
{
    const iplug::IParam* mode = mPlug->GetParam(kModeParam);
    const std::string modeText = mode->GetDisplayText(mode->Value());
    for (int paramIdx = kFirstModeDependentParam; paramIdx <= kLastModeDependentParam; ++paramIdx)
        mGraphics->HideControl(paramIdx, true);
    mGraphics->ForControlInGroup(modeText.c_str(), ShowControl);
}
