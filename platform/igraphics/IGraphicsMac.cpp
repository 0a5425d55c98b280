/*
 * Shows the toolkit's software-drawn image through a Cocoa view. IGraphicsMac creates, resizes and
 * lets go of the view; the view calls back into the context with mouse events and with a repeating
 * timer that updates controls and draws what is dirty. Closing can start on either side: in the
 * context through ClosePlatformView, or in the view when it is taken out of its superview and asks
 * the delegate to close. Detach cuts the view's link to the context, since the view may outlive
 * it.
 */
#include "IGraphicsMac.h"

#include "IGraphicsEditorDelegate.h"
#include "ResourceSearch.h"

#include <Cocoa/Cocoa.h>

#include <algorithm>
#include <cstring>

namespace iplug::igraphics
{
// The view of an open editor. It draws the context's dirty areas on a timer at the context's frame rate,
// passes mouse events on in units, and closes the editor when it is taken out of its superview.
class IGraphicsView : public NSView
{
public:
    explicit IGraphicsView(IGraphicsMac* pGraphics) : mGraphics(pGraphics)
    {
        setFrame({{0.0, 0.0},
                  {static_cast<double>(pGraphics->WindowWidth()),
                   static_cast<double>(pGraphics->WindowHeight())}});
        // The callback holds a bare this, so the timer must be invalidated before the view is
        // destroyed; both Detach and the destructor do so.
        mTimer = NSTimer::scheduledTimer(1.0 / pGraphics->FPS(), true, [this](NSTimer*) { OnTimer(); });
    }

    // The context is going: no more drawing or events reach it.
    void Detach()
    {
        mGraphics = nullptr;
        StopTimer();
    }

    // Puts the origin at the top left with y growing downwards, the way the image rows run.
    bool isFlipped() const override { return true; }

    void viewWillMoveToSuperview(NSView* newSuperview) override
    {
        // A null superview means removal. After Detach mGraphics is null, so removing the view
        // then does not ask for another closing.
        if (!newSuperview && mGraphics)
            mGraphics->GetDelegate()->CloseWindow();
    }

    void mouseDown(const NSEvent& event) override
    {
        if (!mGraphics)
            return;
        const IMouseMod mod = Modifiers(event, true);
        const NSPoint p = ToUnits(event);
        // Third and later clicks of a quick series also count above 1 and arrive as double clicks.
        if (event.clickCount > 1)
            mGraphics->OnMouseDblClick(static_cast<float>(p.x), static_cast<float>(p.y), mod);
        else
            mGraphics->OnMouseDown(static_cast<float>(p.x), static_cast<float>(p.y), mod);
    }

    void mouseUp(const NSEvent& event) override
    {
        if (!mGraphics)
            return;
        const NSPoint p = ToUnits(event);
        mGraphics->OnMouseUp(static_cast<float>(p.x), static_cast<float>(p.y), Modifiers(event, true));
    }

    void mouseDragged(const NSEvent& event) override
    {
        if (!mGraphics)
            return;
        // Read before ToUnits, which overwrites them with the new position: from x = 40 to 43 the
        // delta passed on is 3.
        const float prevX = mPrevX;
        const float prevY = mPrevY;
        const NSPoint p = ToUnits(event);
        mGraphics->OnMouseDrag(static_cast<float>(p.x), static_cast<float>(p.y),
                               static_cast<float>(p.x) - prevX, static_cast<float>(p.y) - prevY,
                               Modifiers(event, true));
    }

    void rightMouseDown(const NSEvent& event) override
    {
        if (!mGraphics)
            return;
        const NSPoint p = ToUnits(event);
        mGraphics->OnMouseDown(static_cast<float>(p.x), static_cast<float>(p.y), Modifiers(event, false));
    }

    void rightMouseUp(const NSEvent& event) override
    {
        if (!mGraphics)
            return;
        const NSPoint p = ToUnits(event);
        mGraphics->OnMouseUp(static_cast<float>(p.x), static_cast<float>(p.y), Modifiers(event, false));
    }

    void mouseMoved(const NSEvent& event) override
    {
        if (!mGraphics)
            return;
        const NSPoint p = ToUnits(event);
        mGraphics->OnMouseOver(static_cast<float>(p.x), static_cast<float>(p.y), Modifiers(event, false));
    }

    void mouseExited(const NSEvent&) override
    {
        if (mGraphics)
            mGraphics->OnMouseOut();
    }

    void scrollWheel(const NSEvent& event) override
    {
        if (!mGraphics)
            return;
        const NSPoint p = ToUnits(event);
        mGraphics->OnMouseWheel(static_cast<float>(p.x), static_cast<float>(p.y), Modifiers(event, false),
                                static_cast<float>(event.deltaY));
    }

    void displayIfNeeded() override { OnTimer(); }

    void cacheDisplay(NSBitmapImageRep& bitmap) override
    {
        NSView::cacheDisplay(bitmap);
        if (!mGraphics)
            return;
        // Brings the image up to date first, so that the capture includes pending changes.
        OnTimer();
        const unsigned char* src = mGraphics->ImageData();
        if (!src)
            return;
        const int w = std::min(bitmap.pixelsWide(), mGraphics->ImageWidth());
        const int h = std::min(bitmap.pixelsHigh(), mGraphics->ImageHeight());
        for (int y = 0; y < h; ++y)
            std::memcpy(bitmap.bitmapData() + static_cast<std::size_t>(y) * bitmap.pixelsWide(),
                        src + static_cast<std::size_t>(y) * mGraphics->ImageStride(),
                        static_cast<std::size_t>(w) * 4);
    }

private:
    // Private, so that the view is given up through release() and not deleted directly.
    ~IGraphicsView() override { StopTimer(); }

    void StopTimer()
    {
        if (mTimer)
            mTimer->invalidate();
        mTimer = nullptr;
    }

    void OnTimer()
    {
        if (!mGraphics)
            return;
        // Parameters come first, so that controls they move can be redrawn in the same tick.
        mGraphics->UpdateControlsFromParameters();
        IRECT area;
        if (mGraphics->IsDirty(area))
            mGraphics->Draw(area);
    }

    // Turns view coordinates into units and records them as the previous mouse position, so a
    // press sets the start for the first drag delta. At draw scale 2, x = 300 becomes 150. Needs a
    // non-null mGraphics.
    NSPoint ToUnits(const NSEvent& event)
    {
        const double scale = mGraphics->GetDrawScale();
        const NSPoint p{event.locationInView.x / scale, event.locationInView.y / scale};
        mPrevX = static_cast<float>(p.x);
        mPrevY = static_cast<float>(p.y);
        return p;
    }

    // A control-click is a right-click, as everywhere on the platform.
    static IMouseMod Modifiers(const NSEvent& event, bool left)
    {
        const std::uint64_t flags = event.modifierFlags;
        const bool control = (flags & NSEventModifierFlagControl) != 0;
        // Exactly one of the first two flags is set: a left press with Control held gives false,
        // then true.
        return IMouseMod(left && !control, !left || control, (flags & NSEventModifierFlagShift) != 0,
                         (flags & NSEventModifierFlagCommand) != 0, (flags & NSEventModifierFlagOption) != 0);
    }

    IGraphicsMac* mGraphics;
    NSTimer* mTimer = nullptr;
    float mPrevX = 0.f;
    float mPrevY = 0.f;
};

IGraphicsMac::IGraphicsMac(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
    : IGraphics(dlg, w, h, fps, scale)
{
}

IGraphicsMac::~IGraphicsMac()
{
    // Has to run here, while ClosePlatformView still resolves to this class; a virtual call from
    // the base destructor would no longer reach it.
    CloseWindow();
}

std::string IGraphicsMac::LocateResource(const char* fileName, const char* type) const
{
    return LocateResourceFile(fileName ? fileName : "", type ? type : "",
                              FindResourceLocations(GetBundleID(), GetSharedResourcesSubPath()));
}

NSView* IGraphicsMac::GetView() const
{
    return mGraphicsView;
}

void* IGraphicsMac::OpenPlatformView(void* pParent)
{
    // The reference from new belongs to this object until ClosePlatformView releases it. pParent
    // must really point to an NSView, as the cast below is unchecked.
    mGraphicsView = new IGraphicsView(this);
    if (pParent)
        static_cast<NSView*>(pParent)->addSubview(mGraphicsView);
    return mGraphicsView;
}

void IGraphicsMac::ClosePlatformView()
{
    if (!mGraphicsView)
        return;
    IGraphicsView* view = mGraphicsView;
    // The member is cleared and the view detached before the release, because a superview may keep
    // the view alive after this context is gone.
    mGraphicsView = nullptr;
    view->Detach();
    view->release();
}

void IGraphicsMac::PlatformResize()
{
    if (mGraphicsView)
        mGraphicsView->setFrameSize(
            {static_cast<double>(WindowWidth()), static_cast<double>(WindowHeight())});
}

float IGraphicsMac::PlatformScreenScale() const
{
    // Asks the main screen, so it needs no open view.
    return static_cast<float>(NSScreen::mainScreen()->backingScaleFactor());
}
} // namespace iplug::igraphics
