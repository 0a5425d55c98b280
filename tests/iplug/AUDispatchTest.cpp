/*
 * Calls the plug-in's Component Manager entry as a host would, by selector number with packed
 * arguments, and checks the status and the object behind it. The fixture opens an instance, keeps
 * the storage handle that the open leaves on the instance record and passes it to each later call,
 * then closes it. Tests outside the fixture cover the selector lookup alone, failed construction,
 * and exceptions met through the AudioComponent calls. Counters and failure switches are statics
 * of TestAUPlug, so a test that sets a switch clears it before checking results.
 */
#include "AUTestPlug.h"

#include "ComponentRecords.h"

#include <QuarnelPlatform/ComponentEntry.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr AudioUnitScope kGlobal = kAudioUnitScope_Global;

ComponentResult Entry(ComponentParameters* params, void* storage)
{
    return iplug::IPlugAU::IPlugAUEntry(params, storage);
}

TEST(AUMethodLookup, HandlersForTheServedSelectorsOnly)
{
    const SInt16 served[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 14, 15, 16, 17, 18};
    // Negative selectors, the gaps between served numbers and both neighbours of the served range.
    // Open, close, can-do and version (-1 to -4) have no handler here, yet the entry answers them,
    // so it must treat them apart from this lookup.
    const SInt16 refused[] = {-4, -3, -2, -1,    0,     8,     12,    13,    19,
                              20, 21, 22, 0x101, 0x102, 0x103, 0x106, 0x7fff};
    for (const SInt16 selector : served)
        EXPECT_NE(iplug::IPlugAU::AUMethodLookup(selector), nullptr) << selector;
    for (const SInt16 selector : refused)
        EXPECT_EQ(iplug::IPlugAU::AUMethodLookup(selector), nullptr) << selector;
}

// The Component Manager road: open, calls, close on an instance record of the host side.
class ComponentEntry : public testing::Test
{
protected:
    void SetUp() override
    {
        // The counters are static and run on across tests, so tests compare against these starting
        // values and not against fixed totals.
        constructed = TestAUPlug::sConstructed;
        destroyed = TestAUPlug::sDestroyed;
        ASSERT_EQ(quarnel::CallComponentEntry(Entry, nullptr, kComponentOpenSelect, &instance), noErr);
        storage = GetComponentInstanceStorage(&instance);
        ASSERT_NE(storage, nullptr);
    }
    void TearDown() override
    {
        // Null when the open failed or when the test closed the instance itself; googletest runs
        // TearDown in both cases.
        if (storage)
        {
            EXPECT_EQ(quarnel::CallComponentEntry(Entry, storage, kComponentCloseSelect, &instance), noErr);
        }
    }
    TestAUPlug* Plug()
    {
        // The handle is taken as a pointer to the IPlugAU part, so the cast names that type first;
        // going from void* straight to TestAUPlug would skip any base offset adjustment.
        return static_cast<TestAUPlug*>(static_cast<iplug::IPlugAU*>(static_cast<void*>(storage)));
    }

    // Argument types are deduced, so callers spell them out, as in UInt32{0}; a bare 0 would be
    // passed on as int.
    template <typename... Args> ComponentResult Call(SInt16 selector, Args... args)
    {
        return quarnel::CallComponentEntry(Entry, storage, selector, &instance, args...);
    }

    ComponentInstanceRecord instance;
    Handle storage = nullptr;
    int constructed = 0;
    int destroyed = 0;
};

TEST_F(ComponentEntry, OpenBuildsOnTheHeapAndCloseDeletes)
{
    EXPECT_EQ(TestAUPlug::sConstructed, constructed + 1);
    EXPECT_EQ(Plug()->GetComponentInstance(), &instance);
    EXPECT_EQ(Plug()->NPresets(), 0) << "uninitialised presets removed";
    const AudioStreamBasicDescription format = FloatFormat(2, 44100);
    // Element 1 is the second output bus; giving it a stereo format is what marks it connected
    // below.
    ASSERT_EQ(Call(kAudioUnitSetPropertySelect, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output,
                   AudioUnitElement{1}, static_cast<const void*>(&format), UInt32{sizeof format}),
              noErr);
    EXPECT_TRUE(Plug()->GetBuses(iplug::kOutput)[1].mConnected);
    ASSERT_EQ(Call(kComponentCloseSelect), noErr);
    EXPECT_EQ(TestAUPlug::sDestroyed, destroyed + 1);
    EXPECT_EQ(GetComponentInstanceStorage(&instance), nullptr);
    // Keeps TearDown from closing the deleted object a second time.
    storage = nullptr;
}

TEST_F(ComponentEntry, HandlerRowsReachTheObject)
{
    ASSERT_EQ(Call(kAudioUnitInitializeSelect), noErr);
    // Initialising reports each of the nine parameters once, in index order.
    EXPECT_EQ(Plug()->changes, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(Call(kAudioUnitSetParameterSelect, AudioUnitParameterID{2}, kGlobal, AudioUnitElement{0},
                   AudioUnitParameterValue{1234.5f}, UInt32{0}),
              noErr);
    AudioUnitParameterValue value = 0;
    ASSERT_EQ(
        Call(kAudioUnitGetParameterSelect, AudioUnitParameterID{2}, kGlobal, AudioUnitElement{0}, &value),
        noErr);
    // 1234.5 has an exact binary form, so no rounding tolerance is needed.
    EXPECT_EQ(value, 1234.5f);
    // Valid ids are 0 to 8, so 9 is the first one past the end.
    EXPECT_EQ(Call(kAudioUnitSetParameterSelect, AudioUnitParameterID{9}, kGlobal, AudioUnitElement{0},
                   AudioUnitParameterValue{1}, UInt32{0}),
              kAudioUnitErr_InvalidParameter);

    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    ASSERT_EQ(Call(kAudioUnitGetPropertySelect, kAudioUnitProperty_ClassInfo, kGlobal, AudioUnitElement{0},
                   static_cast<void*>(&state), &size),
              noErr);
    ASSERT_NE(state, nullptr);
    // The caller owns the property list it gets and has to release it.
    CFRelease(state);
    UInt32 infoSize = 0;
    Boolean writable = 0;
    ASSERT_EQ(Call(kAudioUnitGetPropertyInfoSelect, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input,
                   AudioUnitElement{0}, &infoSize, &writable),
              noErr);
    // An AudioStreamBasicDescription is one 8-byte sample rate plus eight 4-byte fields: 8 + 32 =
    // 40.
    EXPECT_EQ(infoSize, 40u);
    EXPECT_TRUE(writable);
    ASSERT_EQ(Call(kAudioUnitResetSelect, kGlobal, AudioUnitElement{0}), noErr);
    EXPECT_EQ(Plug()->calls, std::vector<std::string>{"reset"});
}

TEST_F(ComponentEntry, RefusedAndAnsweredRows)
{
    for (const SInt16 selector : {SInt16{8}, SInt16{12}, SInt16{13}, SInt16{19}, SInt16{20}, SInt16{21},
                                  SInt16{0x101}, SInt16{0x102}, SInt16{0}, SInt16{0x200}, SInt16{-5}})
        EXPECT_EQ(Call(selector), badComponentSelector) << selector;
    // 0x103 and 0x106 are refused by the lookup above but still succeed here, so the entry answers
    // them without a handler.
    for (const SInt16 selector : {SInt16{0x103}, SInt16{0x104}, SInt16{0x105}, SInt16{0x106}})
        EXPECT_EQ(Call(selector), noErr) << selector;
    // The result carries the version itself and not a status: 65540 is 0x10004.
    EXPECT_EQ(Call(kComponentVersionSelect), 65540);
    for (const SInt16 asked :
         {SInt16{-1}, SInt16{-2}, SInt16{-3}, SInt16{-4}, SInt16{1}, SInt16{14}, SInt16{18}})
        EXPECT_EQ(Call(kComponentCanDoSelect, asked), 1) << asked;
    for (const SInt16 asked : {SInt16{8}, SInt16{19}, SInt16{0x101}, SInt16{-5}})
        EXPECT_EQ(Call(kComponentCanDoSelect, asked), 0) << asked;
}

TEST(ComponentEntryOpen, AFailedConstructionAnswersAnErrorAndKeepsNothing)
{
    ComponentInstanceRecord instance;
    TestAUPlug::sFailConstruction = true;
    const ComponentResult status =
        quarnel::CallComponentEntry(Entry, nullptr, kComponentOpenSelect, &instance);
    TestAUPlug::sFailConstruction = false;
    EXPECT_EQ(status, kAudioUnitErr_FailedInitialization);
    EXPECT_EQ(GetComponentInstanceStorage(&instance), nullptr);
    EXPECT_EQ(quarnel::CallComponentEntry(Entry, nullptr, kComponentCloseSelect, &instance), noErr)
        << "a close after a failed open finds nothing to end";
    EXPECT_EQ(quarnel::CallComponentEntry(Entry, nullptr, kAudioUnitInitializeSelect, &instance),
              badComponentInstance);
}

TEST(FactoryRoad, AFailedConstructionAnswersAnError)
{
    AudioUnit unit = nullptr;
    TestAUPlug::sFailConstruction = true;
    const OSStatus status = AudioComponentInstanceNew(TestComponent(), &unit);
    TestAUPlug::sFailConstruction = false;
    EXPECT_EQ(status, kAudioUnitErr_FailedInitialization);
    EXPECT_EQ(unit, nullptr);
}

TEST(FactoryRoad, AnExceptionInsideAHandlerBecomesAStatus)
{
    TestUnit u;
    // Set only after TestUnit is built, so construction is not affected. Both calls below reach
    // the throwing change callback, since initialising reports the parameters too.
    TestAUPlug::sThrowOnChange = true;
    const OSStatus set = AudioUnitSetParameter(u.unit, kFrequencyIn, kGlobal, 0, 500, 0);
    const OSStatus init = AudioUnitInitialize(u.unit);
    TestAUPlug::sThrowOnChange = false;
    EXPECT_EQ(set, kAudioUnitErr_CannotDoInCurrentContext);
    EXPECT_EQ(init, kAudioUnitErr_CannotDoInCurrentContext);
}
} // namespace
