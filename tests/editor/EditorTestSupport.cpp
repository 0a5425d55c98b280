/*
 * Plays the host for the editor tests: registers Quarnel inside the test process, opens units and
 * their views, and feeds those views mouse events. Before the first unit is made, a temporary
 * bundle with font and drawings is laid out and registered, and HOME is moved into the same
 * folder. Instance then yields the unit and its plug-in object, OpenEditor leads from the unit to
 * a view in the given window, and the event and bitmap helpers work on that view. Folders and
 * registration are made once and shared by the whole process.
 */
#include "EditorTestSupport.h"

#include "Quarnel_View.h"

#include <QuarnelPlatform/CFBundleRegistry.h>

#include <cstdlib>
#include <filesystem>

extern "C" AudioComponentPlugInInterface* Quarnel_Factory(const AudioComponentDescription*);

namespace editor_test
{
namespace
{
namespace fs = std::filesystem;

constexpr AudioComponentDescription kDescription{kAudioUnitType_Effect, 0x516b376e /* Qk7n */,
                                                 0x566d7261 /* Vmra */, 0, 0};

// If no folder can be made, root stays empty, which FolderOwner takes as nothing to remove.
Folders MakeFolders()
{
    char pattern[] = "/tmp/quarnel-editor-XXXXXX";
    Folders folders;
    if (!::mkdtemp(pattern))
        return folders;
    folders.root = pattern;
    const std::string bundle = folders.root + "/Quarnel.component";
    folders.resources = bundle + "/Contents/Resources";
    // Lies under root/home, the folder HOME is set to below.
    folders.shared = folders.root + "/home/Music/Quarnel/Resources";
    fs::create_directories(folders.resources);
    fs::create_directories(folders.shared);
    fs::copy_file(QUARNEL_TEST_FONT, folders.resources + "/Roboto-Regular.ttf");
    for (const char* file : {"knob.svg", "knobD.svg"})
        fs::copy_file(std::string(QUARNEL_RESOURCES_DIR) + "/" + file, folders.resources + "/" + file);
    QuarnelCFBundleRegister("com.velmora.audiounit.Quarnel", bundle.c_str(), folders.resources.c_str());
    ::setenv("HOME", (folders.root + "/home").c_str(), 1);
    return folders;
}

// Removes the folders when the process ends.
struct FolderOwner
{
    Folders folders = MakeFolders();
    ~FolderOwner()
    {
        // The error code overload keeps a failed removal from throwing out of a destructor.
        std::error_code ignored;
        if (!folders.root.empty())
            fs::remove_all(folders.root, ignored);
    }
};

AudioComponent QuarnelComponent()
{
    // A static local, so the component is registered on the first call and later calls return the
    // same one.
    static AudioComponent component = []
    {
        CFStringRef name = CFStringCreateWithCString(nullptr, "Velmora: Quarnel", kCFStringEncodingUTF8);
        AudioComponent c = AudioComponentRegister(&kDescription, name, 0x00010004, Quarnel_Factory);
        CFRelease(name);
        return c;
    }();
    return component;
}
} // namespace

const Folders& TestFolders()
{
    static FolderOwner owner;
    return owner.folders;
}

Instance::Instance()
{
    // Has to come first: bundle and HOME must be in place before the plug-in is constructed.
    TestFolders();
    if (AudioComponentInstanceNew(QuarnelComponent(), &unit) != noErr)
        return;
    void* object = nullptr;
    UInt32 size = sizeof(object);
    // The property hands out an untyped pointer to the IPlugAU part. It is cast back to that type
    // first and then down to Quarnel, so that the compiler can adjust the address. The object
    // belongs to the unit.
    if (AudioUnitGetProperty(unit, iplug::IPlugAU::kPlugObjectPropertyID, kAudioUnitScope_Global, 0, &object,
                             &size) == noErr)
        plug = static_cast<Quarnel*>(static_cast<iplug::IPlugAU*>(object));
}

Instance::~Instance()
{
    if (unit)
        AudioComponentInstanceDispose(unit);
}

// Returns null if a step fails, leaving the window unchanged.
NSView* OpenEditor(AudioUnit unit, HostWindow& window, NSSize preferred)
{
    AudioUnitCocoaViewInfo info{};
    UInt32 size = sizeof(info);
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size) !=
        noErr)
        return nullptr;
    char className[256] = {};
    const bool named =
        CFStringGetCString(info.mCocoaAUViewClass[0], className, sizeof className, kCFStringEncodingUTF8);
    // Released before the name is checked, so the early returns leak nothing; className already
    // holds its own copy.
    CFRelease(info.mCocoaAUViewBundleLocation);
    CFRelease(info.mCocoaAUViewClass[0]);
    if (!named)
        return nullptr;
    std::unique_ptr<AUCocoaUIBase> factory = NSCreateObjectOfClass(className);
    if (!factory)
        return nullptr;
    NSView* view = factory->uiViewForAudioUnit(unit, preferred);
    if (view)
        window.content->addSubview(view);
    return view;
}

NSEvent Event(NSEventType type, double x, double y, long clicks, std::uint64_t flags)
{
    return {.type = type, .locationInView = {x, y}, .clickCount = clicks, .modifierFlags = flags};
}

void Click(NSView* view, double x, double y)
{
    view->mouseDown(Event(NSEventTypeLeftMouseDown, x, y));
    view->mouseUp(Event(NSEventTypeLeftMouseUp, x, y));
}

// A full single click comes first, then a second press and release with click count 2, as a real
// double-click arrives.
void DoubleClick(NSView* view, double x, double y)
{
    Click(view, x, y);
    view->mouseDown(Event(NSEventTypeLeftMouseDown, x, y, 2));
    view->mouseUp(Event(NSEventTypeLeftMouseUp, x, y, 2));
}

// The whole distance arrives in one drag event; a positive dy moves down.
void Drag(NSView* view, double x, double y, double dy)
{
    view->mouseDown(Event(NSEventTypeLeftMouseDown, x, y));
    view->mouseDragged(Event(NSEventTypeLeftMouseDragged, x, y + dy));
    view->mouseUp(Event(NSEventTypeLeftMouseUp, x, y + dy));
}

void Wheel(NSView* view, double x, double y, double notches)
{
    NSEvent e = Event(NSEventTypeScrollWheel, x, y);
    e.deltaY = notches;
    view->scrollWheel(e);
}

::testing::AssertionResult GroupHidden(IGraphics* g, int paramIdx, bool hidden)
{
    // The three are label, caption and knob, at 1 + 3p onwards. The first one in the wrong state
    // ends the check, and the message names the state it was found in.
    for (int k = 0; k < 3; ++k)
    {
        const IControl* c = g->GetControl(1 + 3 * paramIdx + k);
        if (c->IsHidden() != hidden)
            return ::testing::AssertionFailure()
                   << "control " << k << " of parameter " << paramIdx << (hidden ? " shown" : " hidden");
    }
    return ::testing::AssertionSuccess();
}

std::unique_ptr<NSBitmapImageRep> Snapshot(NSView* view)
{
    auto bitmap = view->bitmapImageRepForCachingDisplay();
    view->cacheDisplay(*bitmap);
    return bitmap;
}

// The area is in bitmap pixels, which match units only at scale 1. Its right and bottom edges are
// excluded and clipped to the bitmap.
int NonWhitePixels(const NSBitmapImageRep& bitmap, const IRECT& area)
{
    int n = 0;
    for (int y = static_cast<int>(area.T); y < static_cast<int>(area.B) && y < bitmap.pixelsHigh(); ++y)
        for (int x = static_cast<int>(area.L); x < static_cast<int>(area.R) && x < bitmap.pixelsWide(); ++x)
            n += bitmap.pixelAt(x, y) != 0xFFFFFFFFu;
    return n;
}
} // namespace editor_test
