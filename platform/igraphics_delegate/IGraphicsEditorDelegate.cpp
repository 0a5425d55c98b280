/*
 * Keeps one graphics context per open editor behind an atomic pointer, created on opening and
 * destroyed on closing. While its view opens, the context calls back for layout and then for
 * parameter values, which pass through the same thread check as later host updates.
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
    IGraphics* graphics = mGraphics.load();
    if (!graphics)
    {
        if (!mMakeGraphicsFunc)
            return nullptr;
        graphics = mMakeGraphicsFunc();
        if (!graphics)
            return nullptr;
        // On the first opening the remembered values are still zero, so the factory's own size
        // stands.
        if (mLastWidth > 0 && mLastHeight > 0 && mLastScale != 0.f)
            graphics->Resize(mLastWidth, mLastHeight, mLastScale, false);
        // Both stores precede the view's opening, because OnUIOpen sends values that are dropped
        // unless thread and context are already set.
        mUIThread = std::this_thread::get_id();
        mGraphics = graphics;
    }
    return graphics->OpenWindow(pParent);
}

void IGEditorDelegate::CloseWindow()
{
    // Taking the pointer out first makes a second call, such as the destructor's, return at once.
    IGraphics* graphics = mGraphics.exchange(nullptr);
    if (!graphics)
        return;
    mLastWidth = graphics->Width();
    mLastHeight = graphics->Height();
    mLastScale = graphics->GetDrawScale();
    graphics->CloseWindow();
    delete graphics;
}

void IGEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
    if (std::this_thread::get_id() != mUIThread.load())
        return;
    IGraphics* graphics = mGraphics.load();
    const IParam* param = GetParam(paramIdx);
    if (!graphics || !param)
        return;
    const double normalizedValue = normalized ? value : param->ToNormalized(value);
    graphics->ForControlWithParam(paramIdx, [normalizedValue](IControl* c)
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
