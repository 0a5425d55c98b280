// A host written from the public API against the built Quarnel.component: it registers an event listener
// for every parameter event of every parameter, opens the editor as auhost does (the Cocoa view property,
// then an object of the class it names), turns knobs through the view, and hears each edit as a
// begin-gesture, the stored values, an end-gesture; its own AudioUnitSetParameter calls it never hears.
#include <AudioToolbox/AudioToolbox.h>
#include <AudioUnit/AUCocoaUIView.h>
#include <Cocoa/Cocoa.h>

#include "ParamTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
const bool kSearchPathSet = ::setenv("AU_COMPONENT_PATH", QUARNEL_COMPONENTS_DIR, 1) == 0;

constexpr AudioComponentDescription kQuarnel{kAudioUnitType_Effect, 0x516b376e /* Qk7n */,
                                             0x566d7261 /* Vmra */, 0, 0};

struct Heard
{
    AudioUnitEventType type;
    AudioUnitParameterID id;
    AudioUnitParameterValue value;
};

void Record(void* refCon, void*, const AudioUnitEvent* event, UInt64, AudioUnitParameterValue value)
{
    static_cast<std::vector<Heard>*>(refCon)->push_back(
        {event->mEventType, event->mArgument.mParameter.mParameterID, value});
}

NSEvent Mouse(NSEventType type, double x, double y, long clicks = 1)
{
    return {.type = type, .locationInView = {x, y}, .clickCount = clicks};
}

class ListenerHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kSearchPathSet);
        AudioComponent component = AudioComponentFindNext(nullptr, &kQuarnel);
        ASSERT_NE(component, nullptr) << "Quarnel.component not built in " << QUARNEL_COMPONENTS_DIR;
        ASSERT_EQ(AudioComponentInstanceNew(component, &unit), noErr);
        ASSERT_EQ(AUEventListenerCreate(Record, &heard, nullptr, nullptr, 0.05f, 0.0f, &listener), noErr);
        for (AudioUnitParameterID id = 0; id < static_cast<AudioUnitParameterID>(kParamCount); ++id)
            for (AudioUnitEventType type :
                 {kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_BeginParameterChangeGesture,
                  kAudioUnitEvent_EndParameterChangeGesture})
            {
                AudioUnitEvent event{};
                event.mEventType = type;
                event.mArgument.mParameter = {unit, id, kAudioUnitScope_Global, 0};
                ASSERT_EQ(AUEventListenerAddEventType(listener, this, &event), noErr);
            }
    }

    void TearDown() override
    {
        if (view != nullptr)
            view->removeFromSuperview();
        content->release();
        AUListenerDispose(listener);
        if (unit != nullptr)
        {
            EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
        }
    }

    void Set(AudioUnitParameterID id, AudioUnitParameterValue value)
    {
        ASSERT_EQ(AudioUnitSetParameter(unit, id, kAudioUnitScope_Global, 0, value, 0), noErr);
    }

    AudioUnitParameterValue Value(AudioUnitParameterID id)
    {
        AudioUnitParameterValue value = 0;
        EXPECT_EQ(AudioUnitGetParameter(unit, id, kAudioUnitScope_Global, 0, &value), noErr);
        return value;
    }

    // As auhost does: the Cocoa view property, an object of the class it names, a view of the unit.
    void OpenEditor()
    {
        AudioUnitCocoaViewInfo info{};
        UInt32 size = sizeof info;
        ASSERT_EQ(
            AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size),
            noErr);
        char className[64] = {};
        ASSERT_TRUE(CFStringGetCString(info.mCocoaAUViewClass[0], className, sizeof className,
                                       kCFStringEncodingUTF8));
        CFRelease(info.mCocoaAUViewBundleLocation);
        CFRelease(info.mCocoaAUViewClass[0]);
        factory = NSCreateObjectOfClass(className);
        ASSERT_NE(factory, nullptr);
        view = factory->uiViewForAudioUnit(unit, {400, 300});
        ASSERT_NE(view, nullptr);
        content->addSubview(view);
    }

    // One edit of `id`: a begin-gesture, at least one value change, an end-gesture, nothing else; each
    // value as the unit stored it (the last one is the parameter's value now).
    void ExpectOneEdit(AudioUnitParameterID id, const std::vector<Heard>& events)
    {
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events.front().type, kAudioUnitEvent_BeginParameterChangeGesture);
        EXPECT_EQ(events.back().type, kAudioUnitEvent_EndParameterChangeGesture);
        for (std::size_t i = 1; i + 1 < events.size(); ++i)
            EXPECT_EQ(events[i].type, kAudioUnitEvent_ParameterValueChange) << i;
        for (const Heard& e : events)
            EXPECT_EQ(e.id, id);
        EXPECT_EQ(events[events.size() - 2].value, Value(id));
        EXPECT_EQ(events.back().value, Value(id));
    }

    AudioUnit unit = nullptr;
    AUEventListenerRef listener = nullptr;
    std::vector<Heard> heard;
    std::unique_ptr<AUCocoaUIBase> factory;
    NSView* content = new NSView({{0, 0}, {2000, 400}});
    NSView* view = nullptr;
};

TEST_F(ListenerHost, ADragIsOneGestureWithItsValues)
{
    Set(kModeIn, 1); // L&H: the Freq knob is shown
    Set(kFrequencyIn, 1000);
    OpenEditor();
    ASSERT_TRUE(heard.empty()) << "the host's own calls";
    view->mouseDown(Mouse(NSEventTypeLeftMouseDown, 500, 100));
    view->mouseDragged(Mouse(NSEventTypeLeftMouseDragged, 500, 90));
    view->mouseDragged(Mouse(NSEventTypeLeftMouseDragged, 500, 70));
    view->mouseUp(Mouse(NSEventTypeLeftMouseUp, 500, 70));
    ExpectOneEdit(kFrequencyIn, heard);
    EXPECT_EQ(heard.size(), 4u) << "two drag steps, two values";
    EXPECT_GT(heard[1].value, 1000.f);
    EXPECT_GT(heard[2].value, heard[1].value);
}

TEST_F(ListenerHost, AWheelIsOneGesture)
{
    Set(kModeIn, 3); // L&S: the Thresh knob is shown
    Set(kThresholdIn, -30);
    OpenEditor();
    NSEvent wheel = Mouse(NSEventTypeScrollWheel, 500, 100);
    wheel.deltaY = 3;
    view->scrollWheel(wheel);
    ExpectOneEdit(kThresholdIn, heard);
    EXPECT_NE(heard.back().value, -30.f);
}

TEST_F(ListenerHost, ADoubleClickResetsInOneGesture)
{
    Set(kModeIn, 1);
    Set(kFrequencyIn, 5000);
    OpenEditor();
    view->mouseDown(Mouse(NSEventTypeLeftMouseDown, 500, 100));
    view->mouseUp(Mouse(NSEventTypeLeftMouseUp, 500, 100));
    heard.clear(); // the first click of the two: a gesture without a change
    view->mouseDown(Mouse(NSEventTypeLeftMouseDown, 500, 100, 2));
    view->mouseUp(Mouse(NSEventTypeLeftMouseUp, 500, 100, 2));
    ExpectOneEdit(kFrequencyIn, heard);
    EXPECT_EQ(Value(kFrequencyIn), 1000.f) << "the default";
}

TEST_F(ListenerHost, TheHostsOwnCallsWhileTheEditorIsOpenAreNotHeard)
{
    Set(kModeIn, 1);
    OpenEditor();
    Set(kFrequencyIn, 2000);
    Set(kModeIn, 2);
    AudioUnitParameterEvent event{};
    event.parameter = kThresholdIn;
    event.eventType = kParameterEvent_Immediate;
    event.eventValues.immediate.value = -20;
    ASSERT_EQ(AudioUnitScheduleParameters(unit, &event, 1), noErr);
    NSRunLoop::mainRunLoop().runForInterval(1.0 / 30.0);
    EXPECT_TRUE(heard.empty());
}
} // namespace
