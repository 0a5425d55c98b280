// Parameter and event listeners against the test component: who hears what, in which order, with which
// value; the sending listener left out; registrations added and removed, also from a callback.
#include "TestGainSearch.h"

#include <AudioToolbox/AudioToolbox.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// One callback as it arrived. The defaulted comparison covers all five fields, so comparing two
// vectors checks receiver, object, type, ID, value and order at once.
struct Heard
{
    std::string who;
    void* object;
    AudioUnitEventType type;
    AudioUnitParameterID id;
    AudioUnitParameterValue value;
    bool operator==(const Heard&) const = default;
};

// Shared by both listeners of the fixture, which makes the order between them visible and not just
// the order within each.
struct Log
{
    std::vector<Heard> heard;
};

// Passed as a listener's user data, so one callback function can serve several listeners and still
// say which of them heard. It does not own the log.
struct Ear
{
    Log* log;
    std::string name;
};

void OnParameter(void* refCon, void* object, const AudioUnitParameter* p, AudioUnitParameterValue value)
{
    auto* ear = static_cast<Ear*>(refCon);
    // A parameter callback is given no event type. Recording it as a value change lets its entries
    // stand in one expected list with those of OnEvent.
    ear->log->heard.push_back(
        {ear->name, object, kAudioUnitEvent_ParameterValueChange, p->mParameterID, value});
}

void OnEvent(void* refCon, void* object, const AudioUnitEvent* e, UInt64, AudioUnitParameterValue value)
{
    auto* ear = static_cast<Ear*>(refCon);
    // The argument is a union, so the event type decides which member may be read. Gestures and
    // value changes both carry a parameter.
    const AudioUnitParameterID id = e->mEventType == kAudioUnitEvent_PropertyChange
                                        ? e->mArgument.mProperty.mPropertyID
                                        : e->mArgument.mParameter.mParameterID;
    ear->log->heard.push_back({ear->name, object, e->mEventType, id, value});
}

// One unit with two listeners: A of the parameter kind, B of the event kind. SetUp registers
// neither for anything, so each test hears only what it adds.
class Listeners : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kSearchPathSet);
        AudioComponent component = AudioComponentFindNext(nullptr, &kTestGain);
        ASSERT_NE(component, nullptr);
        ASSERT_EQ(AudioComponentInstanceNew(component, &unit), noErr);
        // No run loop is given, and the tests read the log right after a call without running one.
        // They count on callbacks arriving inside the notifying call, whatever the interval says.
        ASSERT_EQ(AUListenerCreate(OnParameter, &a, nullptr, nullptr, 0.1f, &listenerA), noErr);
        ASSERT_EQ(AUEventListenerCreate(OnEvent, &b, nullptr, nullptr, 0.1f, 0.01f, &listenerB), noErr);
    }
    void TearDown() override
    {
        // The listeners go before the unit that their registrations name. The results are not
        // checked, because a test may have disposed of one already and set it to null.
        AUListenerDispose(listenerA);
        AUListenerDispose(listenerB);
        if (unit != nullptr)
            AudioComponentInstanceDispose(unit);
    }
    AudioUnitParameter Gain() const { return {unit, 0, kAudioUnitScope_Global, 0}; }
    // Fits the three parameter event types only. A property event has to fill the union's other
    // member itself.
    AudioUnitEvent Event(AudioUnitEventType type) const
    {
        AudioUnitEvent event{};
        event.mEventType = type;
        event.mArgument.mParameter = Gain();
        return event;
    }

    AudioUnit unit = nullptr;
    Log log;
    Ear a{&log, "A"}, b{&log, "B"};
    AUParameterListenerRef listenerA = nullptr;
    AUEventListenerRef listenerB = nullptr;
    // Only the addresses matter, as the objects registrations are made for. The values are never
    // read.
    int objectA = 0, objectB = 0;
};

TEST_F(Listeners, AParameterSetReachesEveryoneButTheSender)
{
    const AudioUnitParameter gain = Gain();
    ASSERT_EQ(AUListenerAddParameter(listenerA, &objectA, &gain), noErr);
    const AudioUnitEvent change = Event(kAudioUnitEvent_ParameterValueChange);
    ASSERT_EQ(AUEventListenerAddEventType(listenerB, &objectB, &change), noErr);

    // A sends this one for the object it registered, so only B hears 0.25. The next set has no
    // sender and reaches both, A first, which makes three entries.
    ASSERT_EQ(AUParameterSet(listenerA, &objectA, &gain, 0.25f, 0), noErr);
    ASSERT_EQ(AUParameterSet(nullptr, nullptr, &gain, 0.5f, 0), noErr);
    const std::vector<Heard> expected = {
        {"B", &objectB, kAudioUnitEvent_ParameterValueChange, 0, 0.25f},
        {"A", &objectA, kAudioUnitEvent_ParameterValueChange, 0, 0.5f},
        {"B", &objectB, kAudioUnitEvent_ParameterValueChange, 0, 0.5f},
    };
    EXPECT_EQ(log.heard, expected);
    // The set also has to change the unit itself, not just tell the listeners.
    AudioUnitParameterValue value = 0;
    ASSERT_EQ(AudioUnitGetParameter(unit, 0, kAudioUnitScope_Global, 0, &value), noErr);
    EXPECT_EQ(value, 0.5f);
}

TEST_F(Listeners, AudioUnitSetParameterNotifiesNobody)
{
    const AudioUnitParameter gain = Gain();
    ASSERT_EQ(AUListenerAddParameter(listenerA, &objectA, &gain), noErr);
    ASSERT_EQ(AudioUnitSetParameter(unit, 0, kAudioUnitScope_Global, 0, 0.75f, 0), noErr);
    EXPECT_TRUE(log.heard.empty());
    // A notification carries no value of its own. The 0.75 in the log was read from the unit at
    // this moment, left there by the silent set above.
    ASSERT_EQ(AUParameterListenerNotify(nullptr, nullptr, &gain), noErr);
    EXPECT_EQ(log.heard,
              (std::vector<Heard>{{"A", &objectA, kAudioUnitEvent_ParameterValueChange, 0, 0.75f}}));
}

TEST_F(Listeners, GesturesAndPropertiesReachOnlyTheirRegistrations)
{
    // Each event type needs a registration of its own.
    for (AudioUnitEventType type :
         {kAudioUnitEvent_BeginParameterChangeGesture, kAudioUnitEvent_ParameterValueChange,
          kAudioUnitEvent_EndParameterChangeGesture})
    {
        const AudioUnitEvent event = Event(type);
        ASSERT_EQ(AUEventListenerAddEventType(listenerB, &objectB, &event), noErr);
    }
    AudioUnitEvent property{};
    property.mEventType = kAudioUnitEvent_PropertyChange;
    property.mArgument.mProperty = {unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0};
    ASSERT_EQ(AUEventListenerAddEventType(listenerB, &objectB, &property), noErr);

    // Silent, but it decides the value that all three parameter events report below. The property
    // event reports 0.
    ASSERT_EQ(AudioUnitSetParameter(unit, 0, kAudioUnitScope_Global, 0, 0.5f, 0), noErr);
    for (AudioUnitEventType type :
         {kAudioUnitEvent_BeginParameterChangeGesture, kAudioUnitEvent_ParameterValueChange,
          kAudioUnitEvent_EndParameterChangeGesture})
    {
        const AudioUnitEvent event = Event(type);
        ASSERT_EQ(AUEventListenerNotify(nullptr, nullptr, &event), noErr);
    }
    ASSERT_EQ(AUEventListenerNotify(nullptr, nullptr, &property), noErr);
    // The same property in another scope, and after it a parameter nobody registered. Both calls
    // succeed and leave no entry.
    AudioUnitEvent otherScope = property;
    otherScope.mArgument.mProperty.mScope = kAudioUnitScope_Output;
    ASSERT_EQ(AUEventListenerNotify(nullptr, nullptr, &otherScope), noErr);
    AudioUnitEvent otherParameter = Event(kAudioUnitEvent_ParameterValueChange);
    otherParameter.mArgument.mParameter.mParameterID = 7;
    ASSERT_EQ(AUEventListenerNotify(nullptr, nullptr, &otherParameter), noErr);

    const std::vector<Heard> expected = {
        {"B", &objectB, kAudioUnitEvent_BeginParameterChangeGesture, 0, 0.5f},
        {"B", &objectB, kAudioUnitEvent_ParameterValueChange, 0, 0.5f},
        {"B", &objectB, kAudioUnitEvent_EndParameterChangeGesture, 0, 0.5f},
        {"B", &objectB, kAudioUnitEvent_PropertyChange, kAudioUnitProperty_StreamFormat, 0.0f},
    };
    EXPECT_EQ(log.heard, expected);
}

TEST_F(Listeners, AnyParameterReachesEveryRegistrationOfTheUnit)
{
    const AudioUnitParameter gain = Gain();
    ASSERT_EQ(AUListenerAddParameter(listenerA, &objectA, &gain), noErr);
    AudioUnitParameter other = gain;
    // An address that differs from the real unit's is all this registration needs. It must not
    // match, so nothing is delivered for it.
    other.mAudioUnit = reinterpret_cast<AudioUnit>(&objectB);
    ASSERT_EQ(AUListenerAddParameter(listenerA, &objectB, &other), noErr);
    AudioUnitParameter all = gain;
    all.mParameterID = kAUParameterListener_AnyParameter;
    ASSERT_EQ(AUParameterListenerNotify(nullptr, nullptr, &all), noErr);
    ASSERT_EQ(log.heard.size(), 1u);
    EXPECT_EQ(log.heard[0].object, &objectA);
    // The callback gets the ID it was registered with, here 0, and not the wildcard that was sent.
    EXPECT_EQ(log.heard[0].id, 0u) << "the registration's own parameter";
}

TEST_F(Listeners, RemovedAndDisposedHearNothing)
{
    const AudioUnitParameter gain = Gain();
    ASSERT_EQ(AUListenerAddParameter(listenerA, &objectA, &gain), noErr);
    // The same parameter under a second object is a separate registration, so removing the one for
    // objectA leaves this one in place.
    ASSERT_EQ(AUListenerAddParameter(listenerA, &objectB, &gain), noErr);
    ASSERT_EQ(AUListenerRemoveParameter(listenerA, &objectA, &gain), noErr);
    const AudioUnitEvent change = Event(kAudioUnitEvent_ParameterValueChange);
    ASSERT_EQ(AUEventListenerAddEventType(listenerB, &objectB, &change), noErr);
    ASSERT_EQ(AUListenerDispose(listenerB), noErr);
    // Keeps TearDown from using the stale reference, and gives the checks below their null
    // listener.
    listenerB = nullptr;
    ASSERT_EQ(AUParameterListenerNotify(nullptr, nullptr, &gain), noErr);
    ASSERT_EQ(log.heard.size(), 1u);
    EXPECT_EQ(log.heard[0].object, &objectB);
    EXPECT_EQ(AUListenerDispose(listenerB), kAudio_ParamError) << "null, or disposed already";
    EXPECT_EQ(AUListenerAddParameter(listenerB, nullptr, &gain), kAudio_ParamError);
}

// Needs no unit, because every refusal here is decided from the arguments alone.
TEST(ListenerArguments, AreChecked)
{
    AUParameterListenerRef listener = nullptr;
    EXPECT_EQ(AUListenerCreate(nullptr, nullptr, nullptr, nullptr, 0, &listener), kAudio_ParamError);
    EXPECT_EQ(AUListenerCreate(OnParameter, nullptr, nullptr, nullptr, 0, nullptr), kAudio_ParamError);
    ASSERT_EQ(AUEventListenerCreate(OnEvent, nullptr, nullptr, nullptr, 0, 0, &listener), noErr);
    AudioUnitEvent bad{};
    // One past the last event type, the property change. It has to be refused both when
    // registering and when notifying.
    bad.mEventType = 4;
    EXPECT_EQ(AUEventListenerAddEventType(listener, nullptr, &bad), kAudio_ParamError);
    EXPECT_EQ(AUEventListenerNotify(nullptr, nullptr, &bad), kAudio_ParamError);
    EXPECT_EQ(AUEventListenerNotify(nullptr, nullptr, nullptr), kAudio_ParamError);
    EXPECT_EQ(AUParameterSet(nullptr, nullptr, nullptr, 0, 0), kAudio_ParamError);
    // The refused calls must leave the listener intact, so it can still be disposed of normally.
    EXPECT_EQ(AUListenerDispose(listener), noErr);
}

// A callback that disposes of its own listener and of the next one: the next one is not called.
struct SelfDisposing
{
    // Both listeners share this one object, so calls counts the two together.
    AUParameterListenerRef self = nullptr;
    AUParameterListenerRef next = nullptr;
    int calls = 0;
};

void DisposeBoth(void* refCon, void*, const AudioUnitParameter*, AudioUnitParameterValue)
{
    auto* s = static_cast<SelfDisposing*>(refCon);
    ++s->calls;
    // Disposes of the listener whose callback is running, then of one that the notification under
    // way has not reached yet.
    AUListenerDispose(s->self);
    AUListenerDispose(s->next);
}

TEST_F(Listeners, ACallbackMayDisposeListeners)
{
    SelfDisposing s;
    ASSERT_EQ(AUListenerCreate(DisposeBoth, &s, nullptr, nullptr, 0, &s.self), noErr);
    // Created and registered second, so its turn comes after self. If the notification still
    // called it, the count would be 2.
    ASSERT_EQ(AUListenerCreate(DisposeBoth, &s, nullptr, nullptr, 0, &s.next), noErr);
    const AudioUnitParameter gain = Gain();
    ASSERT_EQ(AUListenerAddParameter(s.self, nullptr, &gain), noErr);
    ASSERT_EQ(AUListenerAddParameter(s.next, nullptr, &gain), noErr);
    ASSERT_EQ(AUParameterListenerNotify(nullptr, nullptr, &gain), noErr);
    EXPECT_EQ(s.calls, 1);
}

TEST(AudioComponentCount, CountsWhatFindNextFinds)
{
    ASSERT_TRUE(kSearchPathSet);
    UInt32 found = 0;
    for (AudioComponent c = AudioComponentFindNext(nullptr, nullptr); c != nullptr;
         c = AudioComponentFindNext(c, nullptr))
        ++found;
    // Only a lower bound, since other components may be known to the process. The exact number is
    // checked against the count made by the walk.
    EXPECT_GE(found, 1u);
    EXPECT_EQ(AudioComponentCount(nullptr), found);
    EXPECT_EQ(AudioComponentCount(&kTestGain), 1u);
    const AudioComponentDescription none{kAudioUnitType_MusicDevice, 0x6E6F6E65, 0, 0, 0};
    EXPECT_EQ(AudioComponentCount(&none), 0u);
}
} // namespace
