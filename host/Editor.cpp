// auhost editor: opens the unit's editor as a host does (the Cocoa view property, then an object of the
// view class it names, asked for a view of the unit), sends it mouse events in view points and writes
// the view as a PNG.
#include "Commands.h"

#include "CfUtil.h"
#include "Preset.h"
#include "SafeFile.h"
#include "StatusText.h"
#include "Unit.h"

#include <AudioUnit/AUCocoaUIView.h>
#include <Cocoa/Cocoa.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unistd.h>

namespace auhost
{
namespace
{
// One step from the command line. `kind` decides which of the other fields count: kSet uses only
// `setting`, the mouse kinds use only the numbers, and `amount` stays 0 for clicks.
struct EditorAction
{
    enum Kind
    {
        kSet,
        kClick,
        kDrag,
        kWheel,
        kDoubleClick
    } kind;
    std::string setting;             // kSet
    double x = 0, y = 0, amount = 0; // a point; the drag's DY or the wheel's steps
};

// The parsed command line. An empty statePath means no --state was given, and unset codes leave
// the choice of unit to OpenChosenUnit.
struct EditorArgs
{
    std::string pngPath;
    std::string statePath;
    std::optional<AudioComponentDescription> codes;
    double scale = 1.0;
    std::vector<EditorAction> actions; // in command-line order
};

// "X,Y" or "X,Y,Z": `count` finite numbers separated by commas.
std::vector<double> ParseNumbers(const std::string& option, const std::string& text, const char* form,
                                 size_t count)
{
    // A bad part empties the list, which ends the loop and makes the final size check fail, so bad
    // numbers and a wrong count share one error. With count 2, "10,20" gives {10, 20}; "10,20,"
    // ends in an empty part and "10,20,5" gives three numbers, so both are refused.
    std::vector<double> numbers;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = text.find(',', start);
        const std::string part =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        const double v = std::strtod(part.c_str(), &end);
        // The empty test is needed because strtod leaves `end` at the terminator for "" as well,
        // which would pass as 0. strtod also accepts "inf" and "nan", so isfinite has to reject
        // them.
        if (part.empty() || *end != '\0' || !std::isfinite(v))
            numbers.clear();
        else
            numbers.push_back(v);
        if (numbers.empty() || comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (numbers.size() != count)
        throw UsageError(option + " takes " + form + " in view points, not '" + text + "'");
    return numbers;
}

// Writes the bitmap as a PNG file that appears only when complete.
void WritePng(const NSBitmapImageRep& bitmap, const std::string& target)
{
    // Commit comes last: when writePNG fails, the throw leaves before it and the target name is
    // never given the partial image.
    SafeFile file(target, SafeFile::Temp::kNamed);
    ::close(file.ReleaseFd()); // the PNG writer opens the temporary file by its name
    if (!bitmap.writePNG(file.temp().c_str()))
        throw Failure("cannot write " + target);
    file.Commit();
}

// Walks the arguments once, left to right. An option's value is taken as it stands, so it may
// begin with '-', as in --drag 10,20,-5. A lone "-" counts as the output name, not as an option. A
// repeated --state, --scale or --unit replaces the earlier one, while actions accumulate.
EditorArgs ParseEditorArgs(const std::vector<std::string>& args)
{
    EditorArgs r;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        // Advances the loop's own index, so the value isn't looked at again as an option. `a`
        // stays bound to the option itself and can still be named in the error.
        auto value = [&]() -> const std::string&
        {
            if (i + 1 >= args.size())
                throw UsageError(a + " needs a value");
            return args[++i];
        };
        auto pointAction = [&](EditorAction::Kind kind, const char* form, size_t count)
        {
            const std::string option = a;
            const std::vector<double> n = ParseNumbers(option, value(), form, count);
            // n[2] exists only for the three-number forms; ParseNumbers has already guaranteed
            // exactly `count` entries.
            EditorAction action{kind, "", n[0], n[1], count > 2 ? n[2] : 0.0};
            r.actions.push_back(action);
        };
        if (a == "--set")
            r.actions.push_back({EditorAction::kSet, value()});
        else if (a == "--state")
            r.statePath = value();
        else if (a == "--scale")
        {
            const std::string& text = value();
            char* end = nullptr;
            r.scale = std::strtod(text.c_str(), &end);
            // The range is written as a negated "inside" test so that NaN, for which both
            // comparisons are false, is refused too.
            if (text.empty() || *end != '\0' || !(r.scale >= 0.25 && r.scale <= 8.0))
                throw UsageError("--scale takes a screen scale from 0.25 to 8, not '" + text + "'");
        }
        else if (a == "--click")
            pointAction(EditorAction::kClick, "X,Y", 2);
        else if (a == "--dblclick")
            pointAction(EditorAction::kDoubleClick, "X,Y", 2);
        else if (a == "--drag")
            pointAction(EditorAction::kDrag, "X,Y,DY", 3);
        else if (a == "--wheel")
            pointAction(EditorAction::kWheel, "X,Y,STEPS", 3);
        else if (a == "--unit")
        {
            // The last code sits at i + 3, which must be a valid index: with --unit at 0, four
            // arguments pass (3 < 4) and three are refused.
            if (i + 3 >= args.size())
                throw UsageError("--unit takes TYPE SUBTYPE MANU");
            r.codes = ParseCodes(args[i + 1], args[i + 2], args[i + 3]);
            i += 3;
        }
        else if (a.size() > 1 && a[0] == '-')
            throw UsageError("unknown option " + a);
        else if (r.pngPath.empty())
            r.pngPath = a;
        else
            throw UsageError("editor takes one OUT.png");
    }
    if (r.pngPath.empty())
        throw UsageError("editor takes OUT.png");
    return r;
}

NSEvent MouseEvent(NSEventType type, double x, double y, long clicks = 1)
{
    return {.type = type, .locationInView = {x, y}, .clickCount = clicks};
}

// Calls the view's handlers directly and in the order a real gesture has them, each press closed
// by a release.
void Send(NSView* view, const EditorAction& action)
{
    switch (action.kind)
    {
    case EditorAction::kClick:
        view->mouseDown(MouseEvent(NSEventTypeLeftMouseDown, action.x, action.y));
        view->mouseUp(MouseEvent(NSEventTypeLeftMouseUp, action.x, action.y));
        break;
    case EditorAction::kDoubleClick:
        view->mouseDown(MouseEvent(NSEventTypeLeftMouseDown, action.x, action.y));
        view->mouseUp(MouseEvent(NSEventTypeLeftMouseUp, action.x, action.y));
        // The second press and release carry click count 2, which is how a view tells a double
        // click from two single ones.
        view->mouseDown(MouseEvent(NSEventTypeLeftMouseDown, action.x, action.y, 2));
        view->mouseUp(MouseEvent(NSEventTypeLeftMouseUp, action.x, action.y, 2));
        break;
    case EditorAction::kDrag:
        view->mouseDown(MouseEvent(NSEventTypeLeftMouseDown, action.x, action.y));
        // The whole distance arrives in one dragged event, and x doesn't change. A drag of
        // 10,20,-5 presses at y 20, then moves and releases at y 15.
        view->mouseDragged(MouseEvent(NSEventTypeLeftMouseDragged, action.x, action.y + action.amount));
        view->mouseUp(MouseEvent(NSEventTypeLeftMouseUp, action.x, action.y + action.amount));
        break;
    case EditorAction::kWheel:
    {
        NSEvent e = MouseEvent(NSEventTypeScrollWheel, action.x, action.y);
        e.deltaY = action.amount;
        view->scrollWheel(e);
        break;
    }
    // Settings need the unit, not the view; RunEditor applies them itself and doesn't pass them
    // here.
    case EditorAction::kSet:
        break;
    }
}

// The view factory named by the unit's Cocoa view property.
std::unique_ptr<AUCocoaUIBase> MakeViewFactory(Unit& unit)
{
    AudioUnitCocoaViewInfo info{};
    const OSStatus status =
        unit.TryGet(kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, sizeof info);
    if (status != noErr)
        throw Failure(unit.entry().name + " has no Cocoa editor view: " + StatusText(status));
    // Both references are owned before anything below can throw, so each exit releases them.
    const CFOwned<CFURLRef> location(info.mCocoaAUViewBundleLocation);
    const CFOwned<CFStringRef> viewClass(info.mCocoaAUViewClass[0]);
    // The name must fit in 256 bytes with its terminator; a longer one makes CFStringGetCString
    // return false and is reported as no view class.
    char className[256] = {};
    const bool named =
        viewClass && CFStringGetCString(viewClass.get(), className, sizeof className, kCFStringEncodingUTF8);
    if (!named)
        throw Failure(unit.entry().name + " names no view class");
    std::unique_ptr<AUCocoaUIBase> factory = NSCreateObjectOfClass(className);
    if (!factory)
        throw Failure(unit.entry().name + "'s bundle holds no view class '" + className + "'");
    return factory;
}

// The host's window content; the editor view lives in it while it is open.
struct Window
{
    Window() : content(new NSView({{0, 0}, {2000, 400}})) {}
    ~Window()
    {
        // Loops over a copy, because removeFromSuperview changes the list of subviews being
        // walked.
        for (NSView* view : std::vector<NSView*>(content->subviews()))
            view->removeFromSuperview();
        content->release();
    }
    // A copy would release the same content view twice.
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    NSView* content;
};
} // namespace

// Paths are checked and the state file is read before the unit is opened, so a mistake there fails
// early. The state is restored ahead of the actions, so a --set overrides the value it holds.
int RunEditor(const std::vector<std::string>& args)
{
    const EditorArgs r = ParseEditorArgs(args);
    RefuseSameFiles({{"--state", r.statePath, false}, {"OUT.png", r.pngPath, true}});
    CFOwned<CFPropertyListRef> state;
    if (!r.statePath.empty())
        state = ReadPresetFile(r.statePath);

    const std::unique_ptr<Unit> opened = OpenChosenUnit(r.codes);
    Unit& unit = *opened;
    if (state.get() != nullptr)
        RestoreState(unit, state.get(), r.statePath);
    // Filled at the first --set and reused by later ones.
    std::vector<ParameterDescription> params;
    const auto setParameter = [&](const std::string& setting)
    {
        if (params.empty())
            params = unit.Parameters();
        ApplySetting(unit, params, setting);
    };

    // Set before the view is created, so the view and its bitmap are made at this scale.
    NSScreen::mainScreen()->setBackingScaleFactor(r.scale);
    std::unique_ptr<AUCocoaUIBase> factory = MakeViewFactory(unit);
    // Declared after the unit and the factory, so it is destroyed first: the view leaves the
    // window while both still exist.
    Window window;
    NSView* view = nullptr;
    // Opens the view on the first call and does nothing on later ones, so each event can ask for
    // it.
    const auto open = [&]
    {
        if (view)
            return;
        view = factory->uiViewForAudioUnit(unit.get(), {400, 300});
        if (!view)
            throw Failure("the view class " + factory->description() + " gave no view for " +
                          unit.entry().name);
        window.content->addSubview(view);
    };

    // Settings before the first event are made before the editor opens; later ones while it is open.
    for (const EditorAction& action : r.actions)
    {
        // For --set A=1 --click 10,20 --set B=2, A is set with no view, the click opens the
        // editor, and B changes under the open view.
        if (action.kind == EditorAction::kSet)
        {
            setParameter(action.setting);
            continue;
        }
        open();
        Send(view, action);
    }
    // Covers a run with no mouse events, where the loop above has not opened the view.
    open();
    // One frame of the run loop, then whatever is still pending.
    NSRunLoop::mainRunLoop().runForInterval(1.0 / 60.0);
    view->displayIfNeeded();
    const auto bitmap = view->bitmapImageRepForCachingDisplay();
    view->cacheDisplay(*bitmap);
    WritePng(*bitmap, r.pngPath);
    return 0;
}
} // namespace auhost
