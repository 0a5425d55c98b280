// The editor as a host sees it, in this process: Quarnel's factory registered as a component, a bundle
// folder with the three resources under the plug-in's bundle identifier, a home folder of its own, and
// the editor opened through the Cocoa view property and the view class.
#pragma once

#include "IControls.h"
#include "IGraphics.h"
#include "Quarnel.h"
#include "QuarnelEditor.h"

#include <AudioToolbox/AudioToolbox.h>
#include <AudioUnit/AUCocoaUIView.h>
#include <Cocoa/Cocoa.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace editor_test
{
using namespace iplug::igraphics;

// The temporary bundle and home folders, made once per process.
struct Folders
{
    std::string root;
    std::string resources; // the bundle's resource folder
    std::string shared;    // <home>/Music/Quarnel/Resources, empty at first
};
const Folders& TestFolders();

// One Quarnel instance opened through the component's factory, with the plug-in object behind it.
class Instance
{
public:
    Instance();
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    AudioUnit unit = nullptr;
    Quarnel* plug = nullptr;
};

// The host's window content: owns the editor view once it is added.
struct HostWindow
{
    HostWindow() : content(new NSView({{0, 0}, {2000, 400}})) {}
    ~HostWindow() { content->release(); }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    NSView* content;
};

// As a host does it: property 31, an object of the class it names, a view of the unit, added to the
// window. Null when any step fails.
NSView* OpenEditor(AudioUnit unit, HostWindow& window, NSSize preferred = {400, 300});

NSEvent Event(NSEventType type, double x, double y, long clicks = 1, std::uint64_t flags = 0);
void Click(NSView* view, double x, double y);
void DoubleClick(NSView* view, double x, double y);
// A press at (x, y), one drag step to (x, y + dy) and the release there.
void Drag(NSView* view, double x, double y, double dy);

// A wheel event of the given notches (up when positive).
void Wheel(NSView* view, double x, double y, double notches);

// Every control of the group of a parameter (label, caption, knob) hidden, or every one shown.
::testing::AssertionResult GroupHidden(IGraphics* g, int paramIdx, bool hidden);

// The view drawn into a bitmap, as a host caches it.
std::unique_ptr<NSBitmapImageRep> Snapshot(NSView* view);
// Pixels of the bitmap in a rectangle of points (scale 1) that are not opaque white.
int NonWhitePixels(const NSBitmapImageRep& bitmap, const IRECT& area);
} // namespace editor_test
