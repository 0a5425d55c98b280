// The part of Cocoa that an editor view and a host need: reference-counted objects, views with a frame in
// points that can be drawn into a bitmap and sent mouse events, the main screen's backing scale, and
// timers on the main run loop. All of it is used on the main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct NSPoint
{
    double x = 0.0;
    double y = 0.0;
};

struct NSSize
{
    double width = 0.0;
    double height = 0.0;
};

struct NSRect
{
    NSPoint origin;
    NSSize size;
};

// Reference counted: made with a count of one, deleted by the release that brings it to zero.
class NSObject
{
public:
    NSObject* retain();
    void release();
    long retainCount() const { return mRetainCount.load(); }

protected:
    NSObject() = default;
    virtual ~NSObject();
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;

private:
    std::atomic<long> mRetainCount{1};
};

enum NSEventType
{
    NSEventTypeLeftMouseDown = 1,
    NSEventTypeLeftMouseUp = 2,
    NSEventTypeRightMouseDown = 3,
    NSEventTypeRightMouseUp = 4,
    NSEventTypeMouseMoved = 5,
    NSEventTypeLeftMouseDragged = 6,
    NSEventTypeMouseExited = 9,
    NSEventTypeScrollWheel = 22
};

enum : std::uint64_t
{
    NSEventModifierFlagShift = 1u << 17,
    NSEventModifierFlagControl = 1u << 18,
    NSEventModifierFlagOption = 1u << 19,
    NSEventModifierFlagCommand = 1u << 20
};

// A mouse event. The location is in the receiving view's own coordinates, in points, origin at its top
// left (the views here are flipped).
struct NSEvent
{
    NSEventType type = NSEventTypeLeftMouseDown;
    NSPoint locationInView;
    long clickCount = 1;
    std::uint64_t modifierFlags = 0;
    double deltaY = 0.0;
};

// Pixels in premultiplied ARGB, one native 32-bit word each, rows of bytesPerRow bytes.
class NSBitmapImageRep
{
public:
    NSBitmapImageRep(int pixelsWide, int pixelsHigh);

    int pixelsWide() const { return mWidth; }
    int pixelsHigh() const { return mHeight; }
    int bytesPerRow() const { return mWidth * 4; }
    std::uint32_t* bitmapData() { return mPixels.data(); }
    const std::uint32_t* bitmapData() const { return mPixels.data(); }
    std::uint32_t pixelAt(int x, int y) const
    {
        return mPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) +
                       static_cast<std::size_t>(x)];
    }
    bool writePNG(const char* path) const;

private:
    int mWidth;
    int mHeight;
    std::vector<std::uint32_t> mPixels;
};

class NSView : public NSObject
{
public:
    explicit NSView(NSRect frame = {});

    NSRect frame() const { return mFrame; }
    NSRect bounds() const { return {{0.0, 0.0}, mFrame.size}; }
    void setFrame(NSRect frame) { mFrame = frame; }
    virtual void setFrameSize(NSSize size) { mFrame.size = size; }
    virtual bool isFlipped() const { return false; }

    NSView* superview() const { return mSuperview; }
    const std::vector<NSView*>& subviews() const { return mSubviews; }
    // Retains the view; takes it out of any superview it had first.
    void addSubview(NSView* view);
    // Tells the view it is leaving (viewWillMoveToSuperview(nullptr)) and releases the superview's hold.
    void removeFromSuperview();
    virtual void viewWillMoveToSuperview(NSView* newSuperview);

    virtual void mouseDown(const NSEvent& event);
    virtual void mouseUp(const NSEvent& event);
    virtual void mouseDragged(const NSEvent& event);
    virtual void rightMouseDown(const NSEvent& event);
    virtual void rightMouseUp(const NSEvent& event);
    virtual void mouseMoved(const NSEvent& event);
    virtual void mouseExited(const NSEvent& event);
    virtual void scrollWheel(const NSEvent& event);

    // Brings pending drawing up to date.
    virtual void displayIfNeeded();
    // A bitmap of the frame's size in backing pixels of the main screen.
    std::unique_ptr<NSBitmapImageRep> bitmapImageRepForCachingDisplay() const;
    // Draws the view into the bitmap; the base view is transparent.
    virtual void cacheDisplay(NSBitmapImageRep& bitmap);

protected:
    ~NSView() override;

private:
    NSRect mFrame;
    NSView* mSuperview = nullptr;
    std::vector<NSView*> mSubviews;
};

class NSScreen
{
public:
    static NSScreen* mainScreen();
    double backingScaleFactor() const { return mBackingScaleFactor; }
    // Stand-in only: the host or a test chooses the display it runs on. Values <= 0 are ignored.
    void setBackingScaleFactor(double factor)
    {
        if (factor > 0.0)
            mBackingScaleFactor = factor;
    }

private:
    double mBackingScaleFactor = 1.0;
};

class NSTimer : public NSObject
{
public:
    using Block = std::function<void(NSTimer*)>;

    // Scheduled on the main run loop, which holds it until it is invalidated (or, not repeating, fired).
    static NSTimer* scheduledTimer(double interval, bool repeats, Block block);

    double timeInterval() const { return mInterval; }
    bool isValid() const { return mValid; }
    void invalidate();
    // Runs the block now; a timer that does not repeat is then invalidated.
    void fire();

private:
    friend class NSRunLoop;
    NSTimer(double interval, bool repeats, Block block);
    ~NSTimer() override;

    double mInterval;
    bool mRepeats;
    bool mValid = true;
    double mFireDate = 0.0;
    Block mBlock;
};

// The main thread's run loop. A host with an event loop runs it; a headless host need not.
class NSRunLoop
{
public:
    static NSRunLoop& mainRunLoop();

    // Fires timers as they come due until seconds have passed, sleeping in between.
    void runForInterval(double seconds);
    // Fires each timer that is due now once; returns how many fired.
    int fireDueTimers();
    int numberOfTimers() const { return static_cast<int>(mTimers.size()); }

private:
    friend class NSTimer;
    static double Now();
    void add(NSTimer* timer);
    void remove(NSTimer* timer);

    std::vector<NSTimer*> mTimers;
};
