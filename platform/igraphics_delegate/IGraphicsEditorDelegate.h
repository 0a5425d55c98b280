// The editor delegate of the GUI toolkit: holds the graphics-context factory and the layout function and
// opens and closes the editor through them.
#pragma once

#include "IPlugEditorDelegate.h"

#include <atomic>
#include <functional>
#include <thread>

namespace iplug::igraphics
{
class IGraphics;

class IGEditorDelegate : public IEditorDelegate
{
public:
    explicit IGEditorDelegate(int nParams);
    // Closes an editor that is still open.
    ~IGEditorDelegate() override;

    // Makes the context through mMakeGraphicsFunc (applying the width, height and draw scale remembered
    // from the last closing), lays it out through mLayoutFunc and gives its view; null without a context.
    void* OpenWindow(void* pParent) override;
    // Remembers width, height and draw scale, closes the view and destroys the context.
    void CloseWindow() override;
    // Moves the controls bound to the parameter to the value, without calling any action function. Only
    // on the thread that opened the editor; from any other thread it touches nothing, and the view's timer
    // brings the controls to the parameters' current values.
    void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;

    // Called by the context while it opens its view: the layout function, once.
    virtual void LayoutUI(IGraphics* pGraphics);
    // Called by the context after the layout: every parameter's current value to its controls.
    virtual void OnUIOpen();

    IGraphics* GetUI() { return mGraphics.load(); }

    std::function<IGraphics*()> mMakeGraphicsFunc;
    std::function<void(IGraphics*)> mLayoutFunc;

protected:
    // Read from host threads (has the editor been opened?), set on the editor's thread.
    std::atomic<IGraphics*> mGraphics{nullptr};
    std::atomic<std::thread::id> mUIThread{};
    int mLastWidth = 0;
    int mLastHeight = 0;
    float mLastScale = 0.0f;
};
} // namespace iplug::igraphics
