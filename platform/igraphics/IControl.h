// The base of every control, and the plain controls: panel, text label and corner resizer.
#pragma once

#include "IGraphicsStructs.h"
#include "WDL_String.h"

namespace iplug
{
class IParam;
} // namespace iplug

namespace iplug::igraphics
{
class IGraphics;
class IGEditorDelegate;

// A rectangle of the editor that draws itself and may take mouse input. It holds one value, normalised
// 0..1, optionally bound to a parameter of the delegate. Value index 0 is the only value index.
class IControl
{
public:
    explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction actionFunc = nullptr);
    virtual ~IControl();
    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;

    // Mouse handlers, in units of the graphics context.
    virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
    virtual void OnMouseUp(float x, float y, const IMouseMod& mod);
    virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
    virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
    virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
    virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
    virtual void OnMouseOut();
    // Right-click or command-click: the items this control offers; none by default.
    virtual void CreateContextMenu(IPopupMenu& contextMenu);

    // After the control joined a graphics context; after a change of draw scale.
    virtual void OnAttached();
    virtual void OnRescale();

    virtual void Draw(IGraphics& g) = 0;

    // A value set elsewhere (host, peer control): stored and redrawn, no action function.
    virtual void SetValueFromDelegate(double value, int valIdx = 0);
    // A value set by the user: stored, then the user-edit road of SetDirty(true).
    virtual void SetValueFromUserInput(double value, int valIdx = 0);
    // The bound parameter's default, as a user edit.
    virtual void SetValueToDefault(int valIdx = kNoValIdx);
    // Requests a redraw. With triggerAction: sends the value to the bound parameter (which informs the
    // host), updates the other controls of the parameter, then calls the action function.
    virtual void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);
    virtual void Hide(bool hide);

    double GetValue(int valIdx = 0) const;
    void SetValue(double value, int valIdx = 0);
    int GetParamIdx(int valIdx = 0) const;
    void SetParamIdx(int paramIdx, int valIdx = 0);
    // Null when unbound or without a delegate.
    const IParam* GetParam(int valIdx = 0) const;

    const IRECT& GetRECT() const { return mRECT; }
    const IRECT& GetTargetRECT() const { return mTargetRECT; }
    void SetRECT(const IRECT& bounds) { mRECT = bounds; }
    void SetTargetRECT(const IRECT& bounds) { mTargetRECT = bounds; }
    void SetTargetAndDrawRECTs(const IRECT& bounds) { mRECT = mTargetRECT = bounds; }

    int GetTag() const { return mTag; }
    void SetTag(int tag) { mTag = tag; }
    const char* GetGroup() const { return mGroup.c_str(); }
    void SetGroup(const char* group) { mGroup = group ? group : ""; }

    bool IsHidden() const { return mHide; }
    bool GetIgnoreMouse() const { return mIgnoreMouse; }
    void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
    bool GetMouseDblAsSingleClick() const { return mDblAsSingleClick; }
    void SetMouseDblAsSingleClick(bool single) { mDblAsSingleClick = single; }

    IActionFunction GetActionFunction() const { return mActionFunction; }
    void SetActionFunction(IActionFunction actionFunc) { mActionFunction = std::move(actionFunc); }

    bool IsDirty() const { return mDirty; }
    void SetClean() { mDirty = false; }

    void SetGraphics(IGraphics* pGraphics) { mGraphics = pGraphics; }
    IGraphics* GetUI() const { return mGraphics; }
    IGEditorDelegate* GetDelegate() const;

protected:
    IRECT mRECT;
    IRECT mTargetRECT;
    IGraphics* mGraphics = nullptr;
    int mTag = kNoTag;
    std::string mGroup;
    int mParamIdx = kNoParameter;
    double mValue = 0.0;
    bool mHide = false;
    bool mIgnoreMouse = false;
    bool mDblAsSingleClick = false;
    bool mDirty = true;
    IActionFunction mActionFunction;
};

// A solid fill over its rectangle; ignores the mouse.
class IPanelControl : public IControl
{
public:
    IPanelControl(const IRECT& bounds, const IColor& color);
    void Draw(IGraphics& g) override;

    const IColor& GetColor() const { return mColor; }

private:
    IColor mColor;
};

// A fixed text; ignores the mouse. With setBoundsBasedOnStr it fits its rectangle to the measured text
// when attached, centred on the rectangle it was given.
class ITextControl : public IControl
{
public:
    ITextControl(const IRECT& bounds, const char* str = "", const IText& text = DEFAULT_TEXT,
                 const IColor& BGColor = DEFAULT_BGCOLOR, bool setBoundsBasedOnStr = false);

    void OnAttached() override;
    void Draw(IGraphics& g) override;

    void SetStr(const char* str);
    const char* GetStr() const { return mStr.Get(); }
    const IText& GetText() const { return mText; }
    const IColor& GetBGColor() const { return mBGColor; }
    void SetBoundsBasedOnStr();

protected:
    WDL_String mStr;
    IText mText;
    IColor mBGColor;
    bool mSetBoundsBasedOnStr = false;
};

// The handle in the lower right corner that resizes the editor by dragging. The graphics context keeps it
// apart from its control list, gives it the mouse first and draws it last.
class ICornerResizerControl : public IControl
{
public:
    ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color = COLOR_TRANSLUCENT,
                          const IColor& mouseOverColour = COLOR_BLACK, const IColor& dragColor = COLOR_BLACK);
    ~ICornerResizerControl() override;

    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    // Back to the initial graphics bounds at draw scale 1.
    void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const IMouseMod& mod) override;
    void OnMouseOut() override;
    // The square of side size / draw scale in the lower right corner of the editor.
    void OnRescale() override;
    void Draw(IGraphics& g) override;

    bool IsMouseOver() const { return mMouseOver; }

protected:
    float mSize;
    bool mMouseOver = false;
    ECursor mPrevCursorType = ECursor::ARROW;
    IRECT mInitialGraphicsBounds;
    IColor mColor;
    IColor mMouseOverColor;
    IColor mDragColor;
};
} // namespace iplug::igraphics
