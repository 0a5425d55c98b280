// The part of the plug-in that an editor talks to: it owns the parameters, receives parameter changes
// and carries values between the editor's controls and the host.
#pragma once

#include "IPlugConstants.h"
#include "IPlugParameter.h"

#include <memory>
#include <vector>

namespace iplug
{
class IEditorDelegate
{
public:
    explicit IEditorDelegate(int nParams);
    virtual ~IEditorDelegate();
    IEditorDelegate(const IEditorDelegate&) = delete;
    IEditorDelegate& operator=(const IEditorDelegate&) = delete;

    // Null for an index outside 0..NParams()-1.
    IParam* GetParam(int paramIdx);
    const IParam* GetParam(int paramIdx) const;
    bool ValidParamIdx(int paramIdx) const { return paramIdx >= 0 && paramIdx < NParams(); }
    int NParams() const { return static_cast<int>(mParams.size()); }

    // Editor window. The base has no editor: OpenWindow gives null.
    virtual void* OpenWindow(void* pParent);
    virtual void CloseWindow();

    // A value set elsewhere (host, restore) travelling to the editor's controls; no action function runs.
    virtual void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized);

    // A user edit in the editor: begin, value (normalised), end. SendParameterValueFromUI stores the value
    // in the parameter, then reports it with OnParamChange(paramIdx, kUI) and to the host.
    virtual void BeginInformHostOfParamChangeFromUI(int paramIdx);
    virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue);
    virtual void EndInformHostOfParamChangeFromUI(int paramIdx);

    // Parameter change: the three-argument form is what the framework calls; it hands the index alone on
    // to the single-argument form, which plug-ins override.
    virtual void OnParamChange(int paramIdx, EParamSource source, int sampleOffset = -1);
    virtual void ParamChangeCallback(int paramIdx);

    // One OnParamChange for every parameter in index order (the framework's reset of all parameters).
    void OnParamReset(EParamSource source);

protected:
    std::vector<std::unique_ptr<IParam>> mParams;
};
} // namespace iplug
