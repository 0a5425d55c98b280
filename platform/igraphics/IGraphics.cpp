/*
 * Connects the controls of an editor with the delegate's parameters, the platform view and the
 * drawing back end. Changes of size or scale meet in OnScaleChanged, which sizes the image,
 * rescales the controls and marks them dirty; IsDirty then collects the area and Draw repaints it
 * and marks the controls clean. Mouse input finds its control through GetMouseControl, and a press
 * captures that control until the release. Edits of a bound control are enclosed in a begin and an
 * end call to the delegate. UpdatePeers and UpdateControlsFromParameters share the record of
 * values last seen, so that an edit made here is not taken for an outside change.
 */
#include "IGraphics.h"

#include "IGraphicsCairo.h"
#include "IGraphicsEditorDelegate.h"
#include "ResourceSearch.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics
{
namespace
{
constexpr float kMinScaleFactor = 0.5f;
constexpr float kMaxScaleFactor = 2.f;
} // namespace

IGraphics::IGraphics(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
    : mDelegate(dlg), mWidth(std::max(w, 1)), mHeight(std::max(h, 1)), mFPS(fps > 0 ? fps : DEFAULT_FPS),
      mDrawScale(scale > 0.f ? scale : 1.f), mMinScale(mDrawScale * kMinScaleFactor),
      mMaxScale(mDrawScale * kMaxScaleFactor), mBackend(std::make_unique<CairoBackend>())
{
    OnScaleChanged();
}

// mBackend is declared last and would therefore be destroyed first, so the controls have to be
// released by hand here.
IGraphics::~IGraphics()
{
    // Controls go before the back end whose drawings they hold handles of.
    mCornerResizer.reset();
    mControls.clear();
}

void IGraphics::Resize(int w, int h, float scale, bool needsPlatformResize)
{
    w = std::max(w, 1);
    h = std::max(h, 1);
    scale = std::clamp(scale, mMinScale, mMaxScale);
    // Compared after the bounding, so a drag that stays beyond a scale limit causes no further
    // rescaling or redrawing.
    if (w == mWidth && h == mHeight && scale == mDrawScale)
        return;
    mWidth = w;
    mHeight = h;
    mDrawScale = scale;
    OnScaleChanged();
    // Comes last, when WindowWidth and WindowHeight already give the new size.
    if (needsPlatformResize && mView)
        PlatformResize();
}

void IGraphics::SetScreenScale(float scale)
{
    // Written as a negation so that NaN is turned away as well as zero and negative scales.
    if (!(scale > 0.f) || scale == mScreenScale)
        return;
    mScreenScale = scale;
    OnScaleChanged();
}

void IGraphics::OnScaleChanged()
{
    // The window size is cut to whole points before the screen scale is applied. A width of 333 at
    // draw scale 1.5 gives 499 points, and at screen scale 2 an image 998 pixels wide.
    const float points = static_cast<float>(WindowWidth());
    const float pointsH = static_cast<float>(WindowHeight());
    mBackend->SetSize(static_cast<int>(std::lround(points * mScreenScale)),
                      static_cast<int>(std::lround(pointsH * mScreenScale)), GetTotalScale());
    for (auto& control : mControls)
        control->OnRescale();
    if (mCornerResizer)
        mCornerResizer->OnRescale();
    SetAllControlsDirty();
}

std::string IGraphics::LocateResource(const char* fileName, const char* type) const
{
    return LocateResourceFile(fileName ? fileName : "", type ? type : "", ResourceLocations{});
}

bool IGraphics::LoadFont(const char* fontID, const char* fileNameOrResID)
{
    if (!fontID || !*fontID)
        return false;
    // The identifier alone decides: once it is loaded, a further call succeeds without looking at
    // the file name.
    if (mBackend->HasFont(fontID))
        return true;
    const std::string path = LocateResource(fileNameOrResID, "ttf");
    return !path.empty() && mBackend->LoadFont(fontID, path);
}

ISVG IGraphics::LoadSVG(const char* fileNameOrResID, const char* units, float dpi)
{
    if (!fileNameOrResID || !*fileNameOrResID)
        return ISVG{};
    // Only pixel units are known here; the drawing is always fitted to the control that draws it.
    (void)units;
    // Looked up by the name as given, before any file search. A drawing found here comes back as
    // it was first loaded, whatever dpi is passed now.
    if (SVGHolder* cached = mBackend->FindSVG(fileNameOrResID))
        return ISVG{cached};
    const std::string path = LocateResource(fileNameOrResID, "svg");
    if (path.empty())
        return ISVG{};
    return ISVG{mBackend->LoadSVG(fileNameOrResID, path, dpi)};
}

IControl* IGraphics::AttachControl(IControl* pControl, int ctrlTag, const char* group)
{
    if (!pControl)
        return nullptr;
    // Context, tag and group are set and the control is in the list before OnAttached runs, so its
    // own initialisation can rely on them. The returned pointer stays valid until
    // RemoveAllControls or the destructor; the caller must not delete it.
    pControl->SetGraphics(this);
    pControl->SetTag(ctrlTag);
    pControl->SetGroup(group);
    mControls.emplace_back(pControl);
    pControl->OnAttached();
    pControl->SetDirty(false);
    return pControl;
}

void IGraphics::AttachCornerResizer(ICornerResizerControl* pControl, EUIResizerMode sizeMode,
                                    bool layoutOnResize)
{
    // Ownership is taken before the check, so a resizer that is turned down is deleted on return.
    std::unique_ptr<ICornerResizerControl> control(pControl);
    if (!control || mCornerResizer)
        return;
    mGUISizeMode = sizeMode;
    mLayoutOnResize = layoutOnResize;
    mCornerResizer = std::move(control);
    mCornerResizer->SetGraphics(this);
    mCornerResizer->OnAttached();
    // The resizer was not there for earlier calls of OnScaleChanged, so it is told of the current
    // scale now.
    mCornerResizer->OnRescale();
    mCornerResizer->SetDirty(false);
}

void IGraphics::AttachPanelBackground(const IColor& color)
{
    auto* panel = new IPanelControl(GetBounds(), color);
    panel->SetGraphics(this);
    mControls.emplace_back(panel);
    // Moves the last element to the front and keeps the order of the others: A, B, panel becomes
    // panel, A, B. The panel is thus drawn first and asked last for the mouse, and the index of
    // every other control grows by one.
    std::rotate(mControls.rbegin(), mControls.rbegin() + 1, mControls.rend());
}

void IGraphics::RemoveAllControls()
{
    // These point into the objects freed below and would dangle if they were kept.
    mMouseCapture = nullptr;
    mMouseOver = nullptr;
    mResizingInProcess = false;
    mCornerResizer.reset();
    mControls.clear();
}

IControl* IGraphics::GetControl(int idx) const
{
    if (idx < 0 || idx >= NControls())
        return nullptr;
    return mControls[static_cast<std::size_t>(idx)].get();
}

IControl* IGraphics::GetControlWithTag(int ctrlTag) const
{
    // kNoTag marks controls without a tag, so it finds none of them. If several controls share a
    // tag, the first in the list is returned.
    if (ctrlTag == kNoTag)
        return nullptr;
    for (const auto& control : mControls)
        if (control->GetTag() == ctrlTag)
            return control.get();
    return nullptr;
}

void IGraphics::HideControl(int paramIdx, bool hide)
{
    ForControlWithParam(paramIdx, [hide](IControl* c) { c->Hide(hide); });
}

// func may change controls but must not attach or remove any, because that would invalidate the
// iteration over mControls. The same holds for the two functions below.
void IGraphics::ForControlWithParam(int paramIdx, const IControlFunction& func)
{
    for (const auto& control : mControls)
        if (control->GetParamIdx() == paramIdx)
            func(control.get());
}

void IGraphics::ForControlInGroup(const char* group, const IControlFunction& func)
{
    if (!group || !*group)
        return;
    for (const auto& control : mControls)
        if (control->GetGroup()[0] != '\0' && std::strcmp(control->GetGroup(), group) == 0)
            func(control.get());
}

void IGraphics::ForAllControls(const IControlFunction& func)
{
    for (const auto& control : mControls)
        func(control.get());
}

void IGraphics::UpdatePeers(IControl* pCaller, int callerValIdx)
{
    const int paramIdx = pCaller->GetParamIdx(callerValIdx);
    const IParam* param = mDelegate.GetParam(paramIdx);
    if (!param)
        return;
    // What the parameter stored of the value sent, worked out here rather than read back: a host thread
    // may store its own value meanwhile, and that one must still reach the controls at the next tick.
    const double stored = param->Constrain(param->FromNormalized(pCaller->GetValue(callerValIdx)));
    ParamValueSeen(paramIdx) = stored;
    const double value = param->ToNormalized(stored);
    ForControlWithParam(paramIdx,
                        [pCaller, value](IControl* c)
                        {
                            if (c != pCaller)
                                c->SetValueFromDelegate(value);
                        });
}

double& IGraphics::ParamValueSeen(int paramIdx)
{
    // New entries are NaN, which equals nothing, so the first tick sends every parameter's value.
    // The returned reference holds until a later call enlarges the vector.
    if (mParamValuesSeen.size() < static_cast<std::size_t>(mDelegate.NParams()))
        mParamValuesSeen.resize(static_cast<std::size_t>(mDelegate.NParams()), std::nan(""));
    return mParamValuesSeen[static_cast<std::size_t>(paramIdx)];
}

void IGraphics::UpdateControlsFromParameters()
{
    for (int paramIdx = 0; paramIdx < mDelegate.NParams(); ++paramIdx)
    {
        const IParam* param = mDelegate.GetParam(paramIdx);
        const double value = param->Value(); // one read: a host thread may store again at any time
        double& seen = ParamValueSeen(paramIdx);
        // The value compared, recorded and sent is the same read. A store that lands in between
        // differs from the record at the next tick and is sent then.
        if (value == seen)
            continue;
        seen = value;
        const double normalized = param->ToNormalized(value);
        ForControlWithParam(paramIdx, [normalized](IControl* c) { c->SetValueFromDelegate(normalized); });
    }
}

void IGraphics::FillRect(const IColor& color, const IRECT& bounds)
{
    mBackend->FillRect(color, bounds);
}

void IGraphics::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3)
{
    mBackend->FillTriangle(color, x1, y1, x2, y2, x3, y3);
}

void IGraphics::DrawText(const IText& text, const char* str, const IRECT& bounds)
{
    mBackend->DrawText(text, str, bounds);
}

float IGraphics::MeasureText(const IText& text, const char* str, IRECT& bounds) const
{
    const float w = mBackend->MeasureText(text, str);
    const float h = text.mSize;
    // In bounds from 0 to 100, a text 40 wide gets the box 30 to 70 when centred and 60 to 100
    // when aligned far. Other alignments keep the left edge. A text wider than bounds gives a box
    // that reaches beyond them.
    float x = bounds.L;
    if (text.mAlign == EAlign::Center)
        x = bounds.MW() - 0.5f * w;
    else if (text.mAlign == EAlign::Far)
        x = bounds.R - w;
    float y = bounds.T;
    if (text.mVAlign == EVAlign::Middle)
        y = bounds.MH() - 0.5f * h;
    else if (text.mVAlign == EVAlign::Bottom)
        y = bounds.B - h;
    bounds = IRECT(x, y, x + w, y + h);
    return w;
}

std::vector<IRECT> IGraphics::MeasureTextInk(const IText& text, const char* str, const IRECT& bounds) const
{
    return mBackend->MeasureTextInk(text, str, bounds);
}

void IGraphics::DrawRotatedSVG(const ISVG& svg, float destCentreX, float destCentreY, float width,
                               float height, double angle)
{
    if (svg.IsValid())
        mBackend->DrawRotatedSVG(*svg.mImage, destCentreX, destCentreY, width, height, angle);
}

bool IGraphics::IsDirty(IRECT& area) const
{
    // Overwritten even when the result is false. Hidden controls count because a control just
    // hidden leaves pixels that what lies beneath must paint over.
    area = IRECT();
    for (const auto& control : mControls)
        if (control->IsDirty())
            area = area.Union(control->GetRECT());
    if (mCornerResizer && mCornerResizer->IsDirty())
        area = area.Union(mCornerResizer->GetRECT());
    return !area.Empty();
}

void IGraphics::Draw(const IRECT& area)
{
    // The area actually begun is used from here on, since it may be larger than the one asked for.
    // EndFrame is called only when it is not empty.
    const IRECT drawn = mBackend->BeginFrame(area);
    if (!drawn.Empty())
    {
        const auto drawClipped = [this, &drawn](IControl& control)
        {
            // Clean controls are drawn too when they touch the area, because whatever lies beneath
            // them is painted again.
            if (control.IsHidden() || !control.GetRECT().Intersects(drawn))
                return;
            mBackend->PushClip(control.GetRECT());
            control.Draw(*this);
            mBackend->PopClip();
        };
        for (const auto& control : mControls)
            drawClipped(*control);
        if (mCornerResizer)
            drawClipped(*mCornerResizer);
        mBackend->EndFrame();
        ++mFramesDrawn;
    }
    // Every control becomes clean, even one outside area or when nothing was drawn. The caller
    // must therefore pass an area that covers what IsDirty reported, or a pending redraw is lost.
    for (auto& control : mControls)
        control->SetClean();
    if (mCornerResizer)
        mCornerResizer->SetClean();
}

void IGraphics::SetAllControlsDirty()
{
    // The false asks for a redraw without running the control's action.
    for (auto& control : mControls)
        control->SetDirty(false);
    if (mCornerResizer)
        mCornerResizer->SetDirty(false);
}

int IGraphics::ImageWidth() const
{
    return mBackend->Width();
}

int IGraphics::ImageHeight() const
{
    return mBackend->Height();
}

int IGraphics::ImageStride() const
{
    return mBackend->Stride();
}

const unsigned char* IGraphics::ImageData() const
{
    return mBackend->Data();
}

bool IGraphics::WriteImagePNG(const char* path) const
{
    return mBackend->WritePNG(path);
}

IControl* IGraphics::GetMouseControl(float x, float y, bool) const
{
    if (mCornerResizer && !mCornerResizer->IsHidden() && mCornerResizer->GetTargetRECT().Contains(x, y))
        return mCornerResizer.get();
    // Goes backwards through the drawing order, so where controls overlap the one drawn last wins.
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
    {
        IControl* control = it->get();
        if (!control->IsHidden() && !control->GetIgnoreMouse() && control->GetTargetRECT().Contains(x, y))
            return control;
    }
    return nullptr;
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod)
{
    // Cleared first, so that after a press on empty space or a context click the following drag
    // and release reach no control.
    mMouseCapture = nullptr;
    // Kept in window points, not units: a resize drag changes the draw scale, and with it the
    // units, while the button is down.
    mMouseDownWindowX = x * mDrawScale;
    mMouseDownWindowY = y * mDrawScale;
    IControl* control = GetMouseControl(x, y);
    if (!control)
        return;
    if (mod.R || mod.C)
    {
        // A context menu replaces the mouse-down; the toolkit opens no menu of its own.
        IPopupMenu menu;
        control->CreateContextMenu(menu);
        return;
    }
    mMouseCapture = control;
    const int paramIdx = control->GetParamIdx();
    // Begins before the handler, so that an edit made on the press already belongs to the gesture.
    // OnMouseUp sends the matching end.
    if (mDelegate.GetParam(paramIdx))
        mDelegate.BeginInformHostOfParamChangeFromUI(paramIdx);
    control->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod)
{
    if (mResizingInProcess)
    {
        mResizingInProcess = false;
        if (mCornerResizer)
            mCornerResizer->SetDirty(false);
    }
    IControl* control = mMouseCapture;
    mMouseCapture = nullptr;
    if (!control)
        return;
    // The handler runs before the end call, so a last edit on release still falls within the
    // gesture.
    control->OnMouseUp(x, y, mod);
    const int paramIdx = control->GetParamIdx();
    if (mDelegate.GetParam(paramIdx))
        mDelegate.EndInformHostOfParamChangeFromUI(paramIdx);
}

void IGraphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
    // Comes before the capture test because the resizer is itself the captured control during a
    // resize.
    if (mResizingInProcess)
        OnDragResize(x, y);
    else if (mMouseCapture)
        mMouseCapture->OnMouseDrag(x, y, dX, dY, mod);
}

bool IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
    IControl* control = GetMouseControl(x, y);
    if (!control)
        return false;
    // Such a control gets an ordinary press, with capture and a begin call, and the next OnMouseUp
    // closes it.
    if (control->GetMouseDblAsSingleClick())
    {
        OnMouseDown(x, y, mod);
        return true;
    }
    if (mod.R || mod.C)
        return true;
    const int paramIdx = control->GetParamIdx();
    // Decided once, so that begin and end stay paired whatever the handler does. Nothing is
    // captured here, so the gesture has to end in this call.
    const bool bound = mDelegate.GetParam(paramIdx) != nullptr;
    if (bound)
        mDelegate.BeginInformHostOfParamChangeFromUI(paramIdx);
    control->OnMouseDblClick(x, y, mod);
    if (bound)
        mDelegate.EndInformHostOfParamChangeFromUI(paramIdx);
    return true;
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float delta)
{
    // A wheel event that turns nothing (a zero or broken delta) is no gesture.
    if (delta == 0.f || !std::isfinite(delta))
        return;
    IControl* control = GetMouseControl(x, y);
    if (!control)
        return;
    const int paramIdx = control->GetParamIdx();
    // A wheel has no release, so each event is a complete gesture with its own begin and end.
    const bool bound = mDelegate.GetParam(paramIdx) != nullptr;
    if (bound)
        mDelegate.BeginInformHostOfParamChangeFromUI(paramIdx);
    control->OnMouseWheel(x, y, mod, delta);
    if (bound)
        mDelegate.EndInformHostOfParamChangeFromUI(paramIdx);
}

bool IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod)
{
    IControl* control = GetMouseControl(x, y, true);
    // The control left is told before the one entered. While the pointer stays on one control,
    // that control gets OnMouseOver for each call and no OnMouseOut.
    if (control != mMouseOver && mMouseOver)
        mMouseOver->OnMouseOut();
    mMouseOver = control;
    if (control)
        control->OnMouseOver(x, y, mod);
    return control != nullptr;
}

void IGraphics::OnMouseOut()
{
    if (mMouseOver)
        mMouseOver->OnMouseOut();
    mMouseOver = nullptr;
}

ECursor IGraphics::SetMouseCursor(ECursor cursor)
{
    const ECursor previous = mCursor;
    mCursor = cursor;
    return previous;
}

void IGraphics::StartDragResize()
{
    mResizingInProcess = true;
    // OnDragResize multiplies this fixed scale rather than the current one, so successive events
    // do not compound. OnMouseDown has stored the pointer position before it calls the resizer's
    // handler.
    mResizeStartScale = mDrawScale;
    if (mCornerResizer)
        mCornerResizer->SetDirty(false);
}

void IGraphics::OnDragResize(float x, float y)
{
    // The pointer's window position against the one at mouse-down, both in points.
    if (!(mMouseDownWindowX > 0.f) || !(mMouseDownWindowY > 0.f))
        return;
    // From scale 1, a press at 600, 400 dragged to 660, 480 gives ratios of 1.1 and 1.2; the
    // smaller wins and the scale becomes 1.1. The same pointer then reads 600, 436.4 in units,
    // which again gives 1.1, so the size does not jitter.
    const float ratio = std::min(x * mDrawScale / mMouseDownWindowX, y * mDrawScale / mMouseDownWindowY);
    Resize(mWidth, mHeight, mResizeStartScale * ratio);
}

void* IGraphics::OpenWindow(void* pParent)
{
    if (mView)
    {
        // Opened again while open: the old view goes blank and the layout starts on an empty context.
        ClosePlatformView();
        mView = nullptr;
        // Removes the resizer too; otherwise the one attached by the new layout would be turned
        // down as a second. Fonts and drawings stay in the back end.
        RemoveAllControls();
    }
    mView = OpenPlatformView(pParent);
    if (!mView)
        return nullptr;
    // Set before the layout, so that controls are created at the right number of device pixels.
    SetScreenScale(PlatformScreenScale());
    // The layout has to come first: OnUIOpen needs the controls in place to receive the values.
    mDelegate.LayoutUI(this);
    mDelegate.OnUIOpen();
    // Needed because SetScreenScale returns early, marking nothing, when the scale is unchanged.
    SetAllControlsDirty();
    return mView;
}

void IGraphics::CloseWindow()
{
    if (!mView)
        return;
    // Dropped with the view, so that a drag or release arriving after the close finds no control
    // to act on.
    mMouseCapture = nullptr;
    mMouseOver = nullptr;
    mResizingInProcess = false;
    ClosePlatformView();
    mView = nullptr;
}
} // namespace iplug::igraphics
