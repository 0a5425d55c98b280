/*
 * Holds the value logic that controls share and the drawing of three simple ones. A new value is
 * clamped, stored and marked dirty. A user edit then goes on to the delegate, the peer controls
 * and the action function, while a value from the delegate stops at the redraw. Both the delegate
 * and the parameter are reached through the graphics pointer, so a control without one can hold a
 * value but cannot send it. Text fitting and the resizer's behaviour also wait for that pointer.
 */
#include "IControl.h"

#include "IGraphics.h"
#include "IGraphicsEditorDelegate.h"

#include <algorithm>

namespace iplug::igraphics
{
IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction actionFunc)
    : mRECT(bounds), mTargetRECT(bounds), mParamIdx(paramIdx), mActionFunction(std::move(actionFunc))
{
}

IControl::~IControl() = default;

void IControl::OnMouseDown(float, float, const IMouseMod&) {}

void IControl::OnMouseUp(float, float, const IMouseMod&) {}

void IControl::OnMouseDrag(float, float, float, float, const IMouseMod&) {}

void IControl::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
    // By default the second click of a double click acts as another press, so controls without a
    // double-click action do not lose it.
    OnMouseDown(x, y, mod);
}

void IControl::OnMouseWheel(float, float, const IMouseMod&, float) {}

void IControl::OnMouseOver(float, float, const IMouseMod&) {}

void IControl::OnMouseOut() {}

void IControl::CreateContextMenu(IPopupMenu&) {}

void IControl::OnAttached() {}

void IControl::OnRescale() {}

void IControl::SetValueFromDelegate(double value, int valIdx)
{
    // An unchanged value causes no redraw. Passing false below keeps a value that came from the
    // delegate from being sent back to it as a user edit.
    if (GetValue(valIdx) != value)
    {
        SetValue(value, valIdx);
        SetDirty(false);
    }
}

void IControl::SetValueFromUserInput(double value, int valIdx)
{
    // There is no comparison here, so even an unchanged value is sent on. What goes out is the
    // stored value: an input of 1.2 is sent as 1.0.
    SetValue(value, valIdx);
    SetDirty(true, valIdx);
}

void IControl::SetValueToDefault(int valIdx)
{
    // A negative index is read as index 0. Without a parameter the value stays as it is, but the
    // action function still runs.
    const IParam* param = GetParam(valIdx < 0 ? 0 : valIdx);
    if (param)
        SetValue(param->GetDefault(true));
    SetDirty(true, valIdx);
}

void IControl::SetDirty(bool triggerAction, int)
{
    mDirty = true;
    if (!triggerAction)
        return;
    IGEditorDelegate* delegate = GetDelegate();
    // The order is parameter, peers, action function, so an action function that reads the
    // parameter or another control comes after both were informed. Unbound controls skip this
    // block and go straight to their action function.
    if (delegate && mParamIdx > kNoParameter && delegate->GetParam(mParamIdx))
    {
        delegate->SendParameterValueFromUI(mParamIdx, mValue);
        if (mGraphics)
            mGraphics->UpdatePeers(this, 0);
    }
    if (mActionFunction)
        mActionFunction(this);
}

void IControl::Hide(bool hide)
{
    mHide = hide;
    // Marked dirty both when hiding and when showing, since the area must be repainted either way.
    SetDirty(false);
}

double IControl::GetValue(int) const
{
    return mValue;
}

void IControl::SetValue(double value, int)
{
    mValue = std::clamp(value, 0.0, 1.0);
}

int IControl::GetParamIdx(int) const
{
    return mParamIdx;
}

void IControl::SetParamIdx(int paramIdx, int)
{
    mParamIdx = paramIdx;
}

const IParam* IControl::GetParam(int) const
{
    const IGEditorDelegate* delegate = GetDelegate();
    return delegate ? delegate->GetParam(mParamIdx) : nullptr;
}

IGEditorDelegate* IControl::GetDelegate() const
{
    return mGraphics ? mGraphics->GetDelegate() : nullptr;
}

IPanelControl::IPanelControl(const IRECT& bounds, const IColor& color) : IControl(bounds), mColor(color)
{
    mIgnoreMouse = true;
}

void IPanelControl::Draw(IGraphics& g)
{
    g.FillRect(mColor, mRECT);
}

ITextControl::ITextControl(const IRECT& bounds, const char* str, const IText& text, const IColor& BGColor,
                           bool setBoundsBasedOnStr)
    : IControl(bounds), mStr(str ? str : ""), mText(text), mBGColor(BGColor),
      mSetBoundsBasedOnStr(setBoundsBasedOnStr)
{
    mIgnoreMouse = true;
}

void ITextControl::OnAttached()
{
    // Measuring needs the graphics context, which does not exist for the control during
    // construction, so the fit waits until now.
    if (mSetBoundsBasedOnStr)
        SetBoundsBasedOnStr();
}

void ITextControl::Draw(IGraphics& g)
{
    if (mBGColor.A > 0)
        g.FillRect(mBGColor, mRECT);
    if (mStr.GetLength() > 0)
        g.DrawText(mText, mStr.Get(), mRECT);
}

void ITextControl::SetStr(const char* str)
{
    // Null is stored as empty text. The rectangle is not fitted again here, so a caller that wants
    // that must call SetBoundsBasedOnStr.
    mStr.Set(str ? str : "");
    SetDirty(false);
}

void ITextControl::SetBoundsBasedOnStr()
{
    if (!mGraphics)
        return;
    // Measuring works on a copy, because the original rectangle is still needed for its centre.
    IRECT measured = mRECT;
    mGraphics->MeasureText(mText, mStr.Get(), measured);
    const float halfW = 0.5f * measured.W();
    const float halfH = 0.5f * measured.H();
    // Keeps the centre and changes only the size: a width of 0 to 100 with text 40 wide becomes 30
    // to 70. All four edges are computed before mRECT is overwritten.
    SetTargetAndDrawRECTs({mRECT.MW() - halfW, mRECT.MH() - halfH, mRECT.MW() + halfW, mRECT.MH() + halfH});
}

ICornerResizerControl::ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color,
                                             const IColor& mouseOverColour, const IColor& dragColor)
    : IControl(graphicsBounds.GetFromBRHC(size, size).GetPadded(-1.f)), mSize(size),
      mInitialGraphicsBounds(graphicsBounds), mColor(color), mMouseOverColor(mouseOverColour),
      mDragColor(dragColor)
{
}

ICornerResizerControl::~ICornerResizerControl() = default;

void ICornerResizerControl::OnMouseDown(float, float, const IMouseMod&)
{
    // Only starts the resize. The graphics context carries it on, and Draw asks that context
    // whether it is still running.
    if (mGraphics)
        mGraphics->StartDragResize();
}

void ICornerResizerControl::OnMouseDblClick(float, float, const IMouseMod&)
{
    if (mGraphics)
        mGraphics->Resize(static_cast<int>(mInitialGraphicsBounds.W()),
                          static_cast<int>(mInitialGraphicsBounds.H()), 1.f);
}

void ICornerResizerControl::OnMouseOver(float, float, const IMouseMod&)
{
    // This handler can be called repeatedly while the mouse stays over the control. Without the
    // test a second call would save the resize cursor as the previous one, and OnMouseOut could
    // not restore the original.
    if (mMouseOver || !mGraphics)
        return;
    mPrevCursorType = mGraphics->SetMouseCursor(ECursor::SIZENWSE);
    mMouseOver = true;
    SetDirty(false);
}

void ICornerResizerControl::OnMouseOut()
{
    if (!mMouseOver)
        return;
    if (mGraphics)
        mGraphics->SetMouseCursor(mPrevCursorType);
    mMouseOver = false;
    SetDirty(false);
}

void ICornerResizerControl::OnRescale()
{
    if (!mGraphics)
        return;
    // Dividing by the draw scale keeps the handle the same size on screen: a size of 20 at scale 2
    // gives a side of 10 units, drawn as 20.
    const float side = mSize / mGraphics->GetDrawScale();
    SetTargetAndDrawRECTs(mGraphics->GetBounds().GetFromBRHC(side, side));
}

void ICornerResizerControl::Draw(IGraphics& g)
{
    // Dragging takes precedence over hovering, so the drag colour stays even if the pointer leaves
    // the handle.
    const IColor& color = g.GetResizingInProcess() ? mDragColor : mMouseOver ? mMouseOverColor : mColor;
    // The corners are bottom left, top right and bottom right, which fills the lower right half of
    // the rectangle.
    g.FillTriangle(color, mRECT.L, mRECT.B, mRECT.R, mRECT.T, mRECT.R, mRECT.B);
}
} // namespace iplug::igraphics
