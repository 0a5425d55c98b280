// Controls bound to a parameter: the value caption and the SVG knob.
#pragma once

#include "IControl.h"

namespace iplug::igraphics
{
// Shows the bound parameter's display text for its current value, with a blank and the parameter's label
// after it when showParamLabel is set. Takes the mouse, but opens no text field.
class ICaptionControl : public ITextControl
{
public:
    ICaptionControl(const IRECT& bounds, int paramIdx, const IText& text = DEFAULT_TEXT,
                    const IColor& bgColor = DEFAULT_BGCOLOR, bool showParamLabel = true);

    void OnAttached() override;
    // Redrawn whenever the text changes, also for a value of the same normalised position as the last
    // one (Freq's 1000 Hz and the double below it, say).
    void SetValueFromDelegate(double value, int valIdx = 0) override;
    void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx) override;

private:
    void UpdateStr();

    bool mShowParamLabel;
};

// A knob: a vertical drag, a wheel step or a double-click (back to the default) change its value. A wheel
// notch (one unit of the wheel's delta) moves a stepped parameter by one step and any other parameter by
// kWheelGearing of its normalised range.
class IKnobControlBase : public IControl
{
public:
    explicit IKnobControlBase(const IRECT& bounds, int paramIdx = kNoParameter,
                              double gearing = DEFAULT_GEARING);

    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
    void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;

    double GetGearing() const { return mGearing; }

    static constexpr double kWheelGearing = 0.01;

protected:
    // The value snapped to the bound parameter's step, when it has one.
    double Constrain(double normalized) const;

    double mGearing;
    double mMouseDragValue = 0.0;
    // Fractions of a notch not yet turned into a step of a stepped parameter.
    double mWheelNotches = 0.0;
};

// Draws its drawing in its rectangle, turned about the centre from -135 degrees at value 0 to +135 at 1.
class ISVGKnobControl : public IKnobControlBase
{
public:
    ISVGKnobControl(const IRECT& bounds, const ISVG& svg, int paramIdx = kNoParameter);

    void Draw(IGraphics& g) override;

    float GetAngle() const
    {
        return mStartAngle + static_cast<float>(GetValue()) * (mEndAngle - mStartAngle);
    }
    const ISVG& GetSVG() const { return mSVG; }

private:
    ISVG mSVG;
    float mStartAngle = -135.f;
    float mEndAngle = 135.f;
};
} // namespace iplug::igraphics
