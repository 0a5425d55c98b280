/*
 * Creates the graphics context when the editor opens and destroys it on closing, keeping its size
 * and scale in between. While a context exists, parameter values are passed on to the controls
 * bound to them.
 */
#include "IGraphicsEditorDelegate.h"

#include "IGraphics.h"

namespace iplug::igraphics
{
IGEditorDelegate::IGEditorDelegate(int nParams) : IEditorDelegate(nParams) {}

IGEditorDelegate::~IGEditorDelegate()
{
    IGEditorDelegate::CloseWindow();
}

void* IGEditorDelegate::OpenWindow(void* pParent)
{
    if (!mGraphics)
    {
        if (!mMakeGraphicsFunc)
            return nullptr;
        mGraphics = mMakeGraphicsFunc();
        if (!mGraphics)
            return nullptr;
        // These are zero until an editor has been closed once, so the first opening keeps the
        // factory's size.
        if (mLastWidth > 0 && mLastHeight > 0 && mLastScale != 0.f)
            mGraphics->Resize(mLastWidth, mLastHeight, mLastScale, false);
    }
    return mGraphics->OpenWindow(pParent);
}

void IGEditorDelegate::CloseWindow()
{
    if (!mGraphics)
        return;
    IGraphics* graphics = mGraphics;
    // Cleared first, so a parameter update or second CloseWindow arriving during the closing finds
    // no context.
    mGraphics = nullptr;
    mLastWidth = graphics->Width();
    mLastHeight = graphics->Height();
    mLastScale = graphics->GetDrawScale();
    graphics->CloseWindow();
    delete graphics;
}

void IGEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
    const IParam* param = GetParam(paramIdx);
    if (!mGraphics || !param)
        return;
    // Controls take normalized values, so a plain value is converted first.
    const double normalizedValue = normalized ? value : param->ToNormalized(value);
    mGraphics->ForControlWithParam(paramIdx, [normalizedValue](IControl* c)
                                   { c->SetValueFromDelegate(normalizedValue); });
}

void IGEditorDelegate::LayoutUI(IGraphics* pGraphics)
{
    if (mLayoutFunc)
        mLayoutFunc(pGraphics);
}

void IGEditorDelegate::OnUIOpen()
{
    for (int i = 0; i < NParams(); ++i)
        SendParameterValueFromDelegate(i, GetParam(i)->Value(), false);
}
} // namespace iplug::igraphics
