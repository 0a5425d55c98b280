// The graphics context of an open editor: its size and scale, its controls in drawing order, the corner
// resizer held apart, the fonts and drawings it loaded, mouse routing and the drawing of dirty areas into
// an image in device pixels. Everything here runs on the thread that opened the editor. What the editor
// delegate calls (Resize, ForControlWithParam, OpenWindow, CloseWindow, the destructor) is virtual or
// inline, so the delegate's library reaches the context through this interface without linking the
// drawing.
#pragma once

#include "IControl.h"
#include "IGraphicsStructs.h"

#include <memory>
#include <string>
#include <vector>

namespace iplug::igraphics
{
class IGEditorDelegate;
class CairoBackend;

class IGraphics
{
public:
    // The scale limits are 0.5 and 2 times the draw scale given here.
    IGraphics(IGEditorDelegate& dlg, int w, int h, int fps = DEFAULT_FPS, float scale = 1.f);
    virtual ~IGraphics();
    IGraphics(const IGraphics&) = delete;
    IGraphics& operator=(const IGraphics&) = delete;

    // Size in the context's own units; the window is that times the draw scale, in points.
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int WindowWidth() const { return static_cast<int>(static_cast<float>(mWidth) * mDrawScale); }
    int WindowHeight() const { return static_cast<int>(static_cast<float>(mHeight) * mDrawScale); }
    IRECT GetBounds() const { return {0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)}; }
    int FPS() const { return mFPS; }
    float GetDrawScale() const { return mDrawScale; }
    float GetScreenScale() const { return mScreenScale; }
    // Device pixels per unit.
    float GetTotalScale() const { return mDrawScale * mScreenScale; }
    float GetMinScale() const { return mMinScale; }
    float GetMaxScale() const { return mMaxScale; }

    // The scale is bounded to the limits. Every control is rescaled and redrawn; the view follows.
    virtual void Resize(int w, int h, float scale, bool needsPlatformResize = true);
    // Backing pixels per point of the screen the view is on.
    void SetScreenScale(float scale);

    virtual bool PlatformSupportsMultiTouch() const { return false; }
    void EnableMultiTouch(bool enable) { mEnableMultiTouch = enable; }
    bool MultiTouchEnabled() const { return mEnableMultiTouch; }

    // Where resource files are searched; see LocateResource.
    void SetBundleID(const char* bundleID) { mBundleID = bundleID ? bundleID : ""; }
    const char* GetBundleID() const { return mBundleID.c_str(); }
    void SetSharedResourcesSubPath(const char* subPath) { mSharedResourcesSubPath = subPath ? subPath : ""; }
    const char* GetSharedResourcesSubPath() const { return mSharedResourcesSubPath.c_str(); }
    // The path of a resource file of type "ttf" or "svg", or "" when it is not found. The base looks
    // only at the file name as a path of its own.
    virtual std::string LocateResource(const char* fileName, const char* type) const;

    // A TrueType font under an identifier; true when it is (or already was) loaded.
    bool LoadFont(const char* fontID, const char* fileNameOrResID);
    // A drawing, cached by file name; an invalid handle when the file is missing or unreadable.
    ISVG LoadSVG(const char* fileNameOrResID, const char* units = "px", float dpi = 72.f);

    // Takes ownership, stores tag and group, appends the control to the list (drawn after all earlier
    // ones) and lets it initialise itself. Returns the control.
    IControl* AttachControl(IControl* pControl, int ctrlTag = kNoTag, const char* group = "");
    // Takes ownership and keeps the resizer apart from the list; a second resizer is destroyed.
    void AttachCornerResizer(ICornerResizerControl* pControl, EUIResizerMode sizeMode = EUIResizerMode::Scale,
                             bool layoutOnResize = false);
    // A panel of one colour over the whole context, inserted at the front of the list.
    void AttachPanelBackground(const IColor& color);
    void RemoveAllControls();

    int NControls() const { return static_cast<int>(mControls.size()); }
    IControl* GetControl(int idx) const;
    // Null when no control carries the tag.
    IControl* GetControlWithTag(int ctrlTag) const;
    ICornerResizerControl* GetCornerResizer() const { return mCornerResizer.get(); }

    // Every control of the list bound to the parameter.
    void HideControl(int paramIdx, bool hide);
    virtual void ForControlWithParam(int paramIdx, const IControlFunction& func);
    // Every control of the list, in list order, whose group is non-empty and equals group.
    void ForControlInGroup(const char* group, const IControlFunction& func);
    void ForAllControls(const IControlFunction& func);
    // After the caller sent its value to its parameter: the other controls bound to the parameter take
    // the value the parameter stored, without action, and the timer counts that value as seen.
    void UpdatePeers(IControl* pCaller, int callerValIdx);
    // For each parameter whose value differs from the one last seen here, every bound control takes the
    // new value, without action: how changes made elsewhere (host automation, a restore, other threads)
    // reach the editor. A user's own edit is seen when it is sent, so a control the user moved (a knob
    // between two steps of its parameter, say) is never set back. Run by the view's timer before it draws.
    void UpdateControlsFromParameters();

    void SetLayoutOnResize(bool layoutOnResize) { mLayoutOnResize = layoutOnResize; }
    bool GetLayoutOnResize() const { return mLayoutOnResize; }
    EUIResizerMode GetResizerMode() const { return mGUISizeMode; }

    IGEditorDelegate* GetDelegate() const { return &mDelegate; }

    // Drawing, in units; glyphs are rasterised at device pixels.
    void FillRect(const IColor& color, const IRECT& bounds);
    void FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3);
    // The text aligned in bounds by the style's alignments.
    void DrawText(const IText& text, const char* str, const IRECT& bounds);
    // Sets bounds to the text's box aligned in bounds (height: the style's size); returns the width.
    float MeasureText(const IText& text, const char* str, IRECT& bounds) const;
    // The outline boxes, in units, of the glyphs as DrawText places them for the text in bounds at the
    // current scale: the text inks only the pixels they touch.
    std::vector<IRECT> MeasureTextInk(const IText& text, const char* str, const IRECT& bounds) const;
    // The drawing fitted into width x height about the centre, turned by angle degrees clockwise.
    void DrawRotatedSVG(const ISVG& svg, float destCentreX, float destCentreY, float width, float height,
                        double angle);

    // The union of the dirty controls' rectangles, hidden ones included; false when nothing is dirty.
    bool IsDirty(IRECT& area) const;
    // Redraws every visible control touching area (whole device pixels), the resizer last, each clipped
    // to its rectangle rounded out to whole device pixels; all clean. Nothing a control draws can then
    // lie outside the area that its rectangle dirties.
    void Draw(const IRECT& area);
    void SetAllControlsDirty();
    long NFramesDrawn() const { return mFramesDrawn; }

    // The image drawn so far: premultiplied ARGB in native 32-bit words, rows of ImageStride() bytes.
    int ImageWidth() const;
    int ImageHeight() const;
    int ImageStride() const;
    const unsigned char* ImageData() const;
    bool WriteImagePNG(const char* path) const;

    // Mouse input in units. The resizer's square comes first, then the topmost visible control that
    // takes the mouse. A right-click or command-click only asks the control for context-menu items.
    void OnMouseDown(float x, float y, const IMouseMod& mod);
    void OnMouseUp(float x, float y, const IMouseMod& mod);
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
    bool OnMouseDblClick(float x, float y, const IMouseMod& mod);
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float delta);
    bool OnMouseOver(float x, float y, const IMouseMod& mod);
    void OnMouseOut();
    IControl* GetMouseControl(float x, float y, bool mouseOver = false) const;
    IControl* GetCapturedControl() const { return mMouseCapture; }

    // Returns the cursor shown before.
    ECursor SetMouseCursor(ECursor cursor);
    ECursor GetMouseCursor() const { return mCursor; }

    // Called by the resizer on mouse-down: the following drag changes the draw scale.
    void StartDragResize();
    bool GetResizingInProcess() const { return mResizingInProcess; }

    // Creates the view, sets the screen scale, has the delegate lay the context out and send every
    // parameter's value to the controls; returns the view. Opening an open context starts it afresh.
    virtual void* OpenWindow(void* pParent);
    virtual void CloseWindow();
    void* GetWindow() const { return mView; }
    bool WindowIsOpen() const { return mView != nullptr; }

protected:
    virtual void* OpenPlatformView(void* pParent) = 0;
    virtual void ClosePlatformView() = 0;
    virtual void PlatformResize() = 0;
    virtual float PlatformScreenScale() const = 0;

    void* mView = nullptr;

private:
    void OnDragResize(float x, float y);
    // For a valid parameter index.
    double& ParamValueSeen(int paramIdx);
    void OnScaleChanged();

    IGEditorDelegate& mDelegate;
    int mWidth;
    int mHeight;
    int mFPS;
    float mDrawScale;
    float mScreenScale = 1.f;
    float mMinScale;
    float mMaxScale;
    bool mEnableMultiTouch = false;
    bool mLayoutOnResize = false;
    EUIResizerMode mGUISizeMode = EUIResizerMode::Scale;
    std::string mBundleID;
    std::string mSharedResourcesSubPath;

    std::vector<std::unique_ptr<IControl>> mControls;
    std::unique_ptr<ICornerResizerControl> mCornerResizer;
    IControl* mMouseCapture = nullptr;
    IControl* mMouseOver = nullptr;
    ECursor mCursor = ECursor::ARROW;
    bool mResizingInProcess = false;
    float mResizeStartScale = 1.f;
    float mMouseDownWindowX = 0.f;
    float mMouseDownWindowY = 0.f;
    long mFramesDrawn = 0;
    // Per parameter: the value last brought to its controls or sent by them; NaN before the first tick.
    std::vector<double> mParamValuesSeen;

    std::unique_ptr<CairoBackend> mBackend;
};
} // namespace iplug::igraphics
