/*
 * Implements reference-counted views and timers, pixel bitmaps, and a run loop that sleeps between
 * timers. A superview holds one reference to each subview, and the run loop holds one to each
 * scheduled timer, while the subview's pointer back to its superview holds none. Callbacks may
 * drop the last of these references, so the code takes a temporary hold around them. Scheduling
 * puts a timer in the loop's list, a pass over the list fires those that are due, and invalidation
 * takes them out again.
 */
#include <Cocoa/Cocoa.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

NSObject::~NSObject() = default;

NSObject* NSObject::retain()
{
    mRetainCount.fetch_add(1);
    return this;
}

void NSObject::release()
{
    // fetch_sub returns the count before the subtraction, so 1 means that this was the last
    // reference.
    if (mRetainCount.fetch_sub(1) == 1)
        delete this;
}

// Negative sizes become 0. The factors are widened before they are multiplied, so a large bitmap
// does not overflow int, and every pixel starts as 0, fully transparent.
NSBitmapImageRep::NSBitmapImageRep(int pixelsWide, int pixelsHigh)
    : mWidth(std::max(pixelsWide, 0)), mHeight(std::max(pixelsHigh, 0)),
      mPixels(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight), 0u)
{
}

bool NSBitmapImageRep::writePNG(const char* path) const
{
    if (!path || mWidth == 0 || mHeight == 0)
        return false;
    // cairo does not write through the pointer when saving.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(mPixels.data()));
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, mWidth, mHeight, bytesPerRow());
    // cairo reports failure through an error surface and not through null, so the status is
    // checked before writing and the surface is destroyed on either path.
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
                    cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

NSView::NSView(NSRect frame) : mFrame(frame) {}

NSView::~NSView()
{
    for (NSView* view : mSubviews)
    {
        // A subview may live on through someone else's reference, so its pointer to this view is
        // cleared before the hold is dropped.
        view->mSuperview = nullptr;
        view->release();
    }
}

void NSView::addSubview(NSView* view)
{
    if (!view || view == this || view->mSuperview == this)
        return;
    // Taken before leaving the old superview, whose reference may be the only one keeping the view
    // alive.
    view->retain();
    if (view->mSuperview)
        view->removeFromSuperview();
    view->viewWillMoveToSuperview(this);
    view->mSuperview = this;
    mSubviews.push_back(view);
}

void NSView::removeFromSuperview()
{
    NSView* parent = mSuperview;
    if (!parent)
        return;
    // Keeps the view alive through the callback and the first release. With only the superview's
    // hold the count goes 1, 2, 1, 0, and the view is deleted on the last line, so nothing may
    // touch a member after it.
    retain();
    // Called while superview() still returns the old parent, so an override can still reach it.
    viewWillMoveToSuperview(nullptr);
    auto& siblings = parent->mSubviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    mSuperview = nullptr;
    release(); // the superview's hold
    release(); // ours, taken above
}

void NSView::viewWillMoveToSuperview(NSView*) {}

void NSView::mouseDown(const NSEvent&) {}

void NSView::mouseUp(const NSEvent&) {}

void NSView::mouseDragged(const NSEvent&) {}

void NSView::rightMouseDown(const NSEvent&) {}

void NSView::rightMouseUp(const NSEvent&) {}

void NSView::mouseMoved(const NSEvent&) {}

void NSView::mouseExited(const NSEvent&) {}

void NSView::scrollWheel(const NSEvent&) {}

void NSView::displayIfNeeded() {}

std::unique_ptr<NSBitmapImageRep> NSView::bitmapImageRepForCachingDisplay() const
{
    const double scale = NSScreen::mainScreen()->backingScaleFactor();
    // Adding 0.5 before truncation rounds to the nearest pixel: 101 points at scale 1.5 are 151.5,
    // giving 152.
    return std::make_unique<NSBitmapImageRep>(static_cast<int>(mFrame.size.width * scale + 0.5),
                                              static_cast<int>(mFrame.size.height * scale + 0.5));
}

void NSView::cacheDisplay(NSBitmapImageRep& bitmap)
{
    std::fill_n(bitmap.bitmapData(), static_cast<std::size_t>(bitmap.pixelsWide()) * bitmap.pixelsHigh(), 0u);
}

NSScreen* NSScreen::mainScreen()
{
    static NSScreen screen;
    return &screen;
}

// An interval of zero or less becomes a tenth of a millisecond, so a repeating timer still moves
// its fire date forward.
NSTimer::NSTimer(double interval, bool repeats, Block block)
    : mInterval(interval > 0.0 ? interval : 1e-4), mRepeats(repeats), mBlock(std::move(block))
{
}

NSTimer::~NSTimer() = default;

NSTimer* NSTimer::scheduledTimer(double interval, bool repeats, Block block)
{
    auto* timer = new NSTimer(interval, repeats, std::move(block));
    timer->mFireDate = NSRunLoop::Now() + timer->mInterval;
    NSRunLoop::mainRunLoop().add(timer); // takes the creation reference
    // The caller gets no reference of its own and must retain the timer to use it after it has
    // been invalidated.
    return timer;
}

void NSTimer::invalidate()
{
    if (!mValid)
        return;
    // Cleared first, so that a nested call returns at once. Dropping the block frees what it
    // captured, and removal comes last because it may delete this timer.
    mValid = false;
    mBlock = nullptr;
    NSRunLoop::mainRunLoop().remove(this);
}

void NSTimer::fire()
{
    if (!mValid)
        return;
    // The block may invalidate the timer, which drops the run loop's reference. This hold keeps
    // the members valid until the end of the function.
    retain();
    if (mBlock)
    {
        // Invalidation empties mBlock, which would destroy the function while it is running, so a
        // copy is called.
        Block block = mBlock; // the block may invalidate its own timer
        block(this);
    }
    if (!mRepeats)
        invalidate();
    release();
}

NSRunLoop& NSRunLoop::mainRunLoop()
{
    static NSRunLoop loop;
    return loop;
}

double NSRunLoop::Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void NSRunLoop::add(NSTimer* timer)
{
    mTimers.push_back(timer);
}

void NSRunLoop::remove(NSTimer* timer)
{
    auto it = std::find(mTimers.begin(), mTimers.end(), timer);
    // A timer that is not in the list is left alone, so the loop's reference is released once
    // only.
    if (it == mTimers.end())
        return;
    mTimers.erase(it);
    timer->release();
}

int NSRunLoop::fireDueTimers()
{
    const double now = Now();
    // Blocks may add or remove timers, which would upset a walk over mTimers. The due ones are
    // therefore copied and retained first, and timers added by a block wait for the next pass.
    std::vector<NSTimer*> due;
    for (NSTimer* timer : mTimers)
        if (timer->mFireDate <= now)
        {
            timer->retain();
            due.push_back(timer);
        }
    for (NSTimer* timer : due)
    {
        // An earlier block in this pass may have invalidated this timer. The next date is set
        // before firing: due at 10 with interval 1, it becomes 11 when now is 10.2, but 13.5 when
        // now is 13.5.
        if (timer->isValid())
        {
            // Late timers skip the ticks they missed rather than firing in a burst.
            timer->mFireDate = std::max(timer->mFireDate + timer->mInterval, now);
            timer->fire();
        }
        timer->release();
    }
    return static_cast<int>(due.size());
}

void NSRunLoop::runForInterval(double seconds)
{
    // A negative time counts as 0, and due timers are still fired once before the function
    // returns.
    const double end = Now() + std::max(seconds, 0.0);
    for (;;)
    {
        fireDueTimers();
        const double now = Now();
        if (now >= end)
            return;
        // Sleeps until the earliest fire date or the end, whichever is sooner. A date already past
        // skips the sleep and goes straight to another pass.
        double next = end;
        for (NSTimer* timer : mTimers)
            next = std::min(next, timer->mFireDate);
        if (next > now)
            std::this_thread::sleep_for(std::chrono::duration<double>(next - now));
    }
}
