// The editor delegate of the GUI toolkit: holds the graphics-context factory and the layout function and
// opens and closes the editor through them.
#pragma once

#include "IPlugEditorDelegate.h"

#include <functional>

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
    // Moves the controls bound to the parameter to the value, without calling any action function.
    // Main thread only, like everything that touches the editor.
    void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;

    // Called by the context while it opens its view: the layout function, once.
    virtual void LayoutUI(IGraphics* pGraphics);
    // Called by the context after the layout: every parameter's current value to its controls.
    virtual void OnUIOpen();

    IGraphics* GetUI() { return mGraphics; }

    std::function<IGraphics*()> mMakeGraphicsFunc;
    std::function<void(IGraphics*)> mLayoutFunc;

protected:
    IGraphics* mGraphics = nullptr;
    int mLastWidth = 0;
    int mLastHeight = 0;
    float mLastScale = 0.0f;
};
} // namespace iplug::igraphics
