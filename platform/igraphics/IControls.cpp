/*
 * Keeps a caption's text in line with its parameter and turns knob gestures into normalised
 * values. A caption builds its string in UpdateStr, reached on attaching, on a value from the
 * delegate and on SetDirty. The knob's drag and wheel handlers store the new value with SetValue
 * first and then call SetDirty(true), so the action works on the value just set.
 */
#include "IControls.h"

#include "IGraphics.h"
#include "IGraphicsEditorDelegate.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace iplug::igraphics
{
ICaptionControl::ICaptionControl(const IRECT& bounds, int paramIdx, const IText& text, const IColor& bgColor,
                                 bool showParamLabel)
    : ITextControl(bounds, "", text, bgColor), mShowParamLabel(showParamLabel)
{
    mParamIdx = paramIdx;
    // The stand-in has no text field: a caption takes the mouse and does nothing with it.
    mIgnoreMouse = false;
}

void ICaptionControl::OnAttached()
{
    if (const IParam* param = GetParam())
        mValue = param->GetNormalized();
    UpdateStr();
    ITextControl::OnAttached();
}

void ICaptionControl::SetValueFromDelegate(double value, int valIdx)
{
    // A copy, not the pointer from Get(): mStr is rewritten below and the comparison needs the old
    // text.
    const std::string shown = mStr.Get();
    ITextControl::SetValueFromDelegate(value, valIdx);
    UpdateStr();
    if (shown != mStr.Get())
        SetDirty(false);
}

void ICaptionControl::SetDirty(bool triggerAction, int valIdx)
{
    UpdateStr();
    ITextControl::SetDirty(triggerAction, valIdx);
}

void ICaptionControl::UpdateStr()
{
    const IParam* param = GetParam();
    if (!param)
        return;
    // Text and value come from one read of the parameter: a change that races with this update leaves
    // them different from the parameter, so the next tick shows it.
    const double value = param->Value();
    SetValue(param->ToNormalized(value));
    WDL_String display;
    // The false says that value is in the parameter's own units, not normalised.
    param->GetDisplay(value, false, display);
    if (mShowParamLabel)
    {
        display.Append(" ");
        display.Append(param->GetLabel());
    }
    mStr.Set(display.Get());
}

IKnobControlBase::IKnobControlBase(const IRECT& bounds, int paramIdx, double gearing)
    : IControl(bounds, paramIdx), mGearing(gearing)
{
}

double IKnobControlBase::Constrain(double normalized) const
{
    const IParam* param = GetParam();
    if (param && param->GetStepped() && param->GetStep() > 0.0)
        return param->ToNormalized(param->FromNormalized(normalized));
    return normalized;
}

void IKnobControlBase::OnMouseDown(float, float, const IMouseMod&)
{
    mMouseDragValue = GetValue();
}

void IKnobControlBase::OnMouseDrag(float, float, float, float dY, const IMouseMod&)
{
    // The drag distance that covers the whole range. With a height of 50 and a gearing of 4 it is
    // 200, so a dY of -20 (upwards) adds 0.1.
    const double travel = static_cast<double>(mRECT.H()) * mGearing;
    if (travel > 0.0)
        mMouseDragValue = std::clamp(mMouseDragValue - static_cast<double>(dY) / travel, 0.0, 1.0);
    // Only the value set is snapped. mMouseDragValue keeps the exact position, so that small
    // movements add up until they reach the next step.
    SetValue(Constrain(mMouseDragValue));
    SetDirty(true);
}

void IKnobControlBase::OnMouseDblClick(float, float, const IMouseMod&)
{
    SetValueToDefault();
}

void IKnobControlBase::OnMouseWheel(float, float, const IMouseMod&, float d)
{
    const IParam* param = GetParam();
    if (param && param->GetStepped() && param->GetStep() > 0.0)
    {
        // Whole notches step from the value shown; fractions (a trackpad's) add up to later steps.
        mWheelNotches += static_cast<double>(d);
        // Truncation towards zero treats both directions alike: three deltas of 0.4 make 1.2,
        // which gives one step and leaves 0.2.
        const double steps = std::trunc(mWheelNotches);
        mWheelNotches -= steps;
        const double value = param->FromNormalized(GetValue()) + steps * param->GetStep();
        SetValue(param->ToNormalized(param->Constrain(value)));
    }
    else
        SetValue(GetValue() + kWheelGearing * static_cast<double>(d));
    SetDirty(true);
}

ISVGKnobControl::ISVGKnobControl(const IRECT& bounds, const ISVG& svg, int paramIdx)
    : IKnobControlBase(bounds, paramIdx), mSVG(svg)
{
}

void ISVGKnobControl::Draw(IGraphics& g)
{
    if (mSVG.IsValid())
        g.DrawRotatedSVG(mSVG, mRECT.MW(), mRECT.MH(), mRECT.W(), mRECT.H(), GetAngle());
}
} // namespace iplug::igraphics
