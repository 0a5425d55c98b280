// Dispatch of the unit calls: each looks up its own selector and calls the handler with the interface
// block; unserved selectors give badComponentSelector; the Component Manager block is packed as documented.
#include <AudioToolbox/AudioUnit.h>
#include <QuarnelPlatform/ComponentEntry.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
// A component whose Lookup records every selector asked for and serves only what `served` holds.
struct Spy
{
    // The callbacks are plain functions with no context argument, so everything they record or
    // obey is static and shared by all tests in the process. A test that doesn't use the fixture
    // has to set what it relies on itself.
    static inline std::vector<SInt16> looked;
    static inline std::vector<void*> selves;
    static inline AudioComponentMethod served = nullptr;
    static inline SInt16 servedSelector = 0;
    static inline int closes = 0;
    static inline OSStatus openStatus = noErr;
    // The one interface block handed out by Factory. Its address is what the handlers receive as
    // self, which lets tests compare against &Spy::block.
    static inline AudioComponentPlugInInterface block{};

    static AudioComponentMethod Lookup(SInt16 selector)
    {
        looked.push_back(selector);
        // With served left null, even a matching selector gets nullptr, so the defaults serve
        // nothing at all.
        return selector == servedSelector ? served : nullptr;
    }
    // A self other than the shared block makes the open fail with -1, so a wrong pointer already
    // shows up when an instance is created.
    static OSStatus Open(void* self, AudioComponentInstance) { return self == &block ? openStatus : -1; }
    static OSStatus Close(void*)
    {
        ++closes;
        return noErr;
    }
    static AudioComponentPlugInInterface* Factory(const AudioComponentDescription*)
    {
        // The block is refilled on each call but keeps its address, so instances made from this
        // factory share it.
        block = {Open, Close, Lookup, nullptr};
        return &block;
    }
    static AudioComponentPlugInInterface* NullFactory(const AudioComponentDescription*) { return nullptr; }
};

// Converts through the generic function pointer type, since the handlers have different
// signatures. Whoever calls the result must first cast it back to the exact signature of proc.
template <typename Proc> AudioComponentMethod AsMethod(Proc proc)
{
    return reinterpret_cast<AudioComponentMethod>(reinterpret_cast<void (*)()>(proc));
}

class Dispatch : public testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes before the instance is created, because a failing openStatus left by
        // another test would make that step fail.
        Spy::looked.clear();
        Spy::selves.clear();
        Spy::served = nullptr;
        Spy::servedSelector = 0;
        Spy::closes = 0;
        Spy::openStatus = noErr;
        // A static local runs its initialiser once, so the component is registered for the first
        // test of this fixture and reused by the later ones.
        static AudioComponent registered = []
        {
            const AudioComponentDescription description{kAudioUnitType_Effect, 0x73707930, 0x51747374, 0, 0};
            return AudioComponentRegister(&description, CFSTR("Tests: Spy"), 3, Spy::Factory);
        }();
        component = registered;
        ASSERT_NE(component, nullptr);
        ASSERT_EQ(AudioComponentInstanceNew(component, &unit), noErr);
        // Drops any lookups made while opening, so a test sees only those caused by its own calls.
        Spy::looked.clear();
    }
    void TearDown() override { EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr); }
    AudioComponent component = nullptr;
    AudioUnit unit = nullptr;
};

struct Call
{
    const char* name;
    // The number expected in Spy::looked, written as a literal in the table so that the check
    // doesn't depend on the header's constants.
    SInt16 selector;
    std::function<OSStatus(AudioUnit)> call;
};

TEST_F(Dispatch, EveryCallLooksUpItsSelectorAndAnUnservedOneGivesBadComponentSelector)
{
    // Matches sizeof(Float32), the size of value, which the property calls use as their buffer.
    UInt32 size = 4;
    Float32 value = 0;
    AudioUnitParameterEvent event{};
    AudioBufferList list{};
    const std::vector<Call> calls = {
        {"Initialize", 1, [](AudioUnit u) { return AudioUnitInitialize(u); }},
        {"Uninitialize", 2, [](AudioUnit u) { return AudioUnitUninitialize(u); }},
        {"GetPropertyInfo", 3,
         [&](AudioUnit u) { return AudioUnitGetPropertyInfo(u, 0, 0, 0, &size, nullptr); }},
        {"GetProperty", 4, [&](AudioUnit u) { return AudioUnitGetProperty(u, 0, 0, 0, &value, &size); }},
        {"SetProperty", 5, [&](AudioUnit u) { return AudioUnitSetProperty(u, 0, 0, 0, &value, size); }},
        {"GetParameter", 6, [&](AudioUnit u) { return AudioUnitGetParameter(u, 0, 0, 0, &value); }},
        {"SetParameter", 7, [](AudioUnit u) { return AudioUnitSetParameter(u, 0, 0, 0, 1.0f, 0); }},
        {"Reset", 9, [](AudioUnit u) { return AudioUnitReset(u, 0, 0); }},
        {"AddPropertyListener", 10,
         [](AudioUnit u) { return AudioUnitAddPropertyListener(u, 0, nullptr, nullptr); }},
        {"RemovePropertyListener", 11,
         [](AudioUnit u) { return AudioUnitRemovePropertyListener(u, 0, nullptr); }},
        {"Render", 14, [&](AudioUnit u) { return AudioUnitRender(u, nullptr, nullptr, 0, 0, &list); }},
        {"ScheduleParameters", 17, [&](AudioUnit u) { return AudioUnitScheduleParameters(u, &event, 1); }},
        {"RemovePropertyListenerWithUserData", 18,
         [](AudioUnit u) { return AudioUnitRemovePropertyListenerWithUserData(u, 0, nullptr, nullptr); }},
    };
    for (const Call& c : calls)
    {
        // Cleared for each call, so the comparison below demands exactly one lookup: none, a
        // repeated one or a different selector all fail.
        Spy::looked.clear();
        EXPECT_EQ(c.call(unit), badComponentSelector) << c.name;
        EXPECT_EQ(Spy::looked, std::vector<SInt16>{c.selector}) << c.name;
        // A null unit is rejected with a different code from an unserved selector, so callers can
        // tell the two apart.
        EXPECT_EQ(c.call(nullptr), kAudio_ParamError) << c.name;
    }
}

TEST_F(Dispatch, HandlerReceivesTheInterfaceBlockAndTheArgumentsUnchanged)
{
    struct Seen
    {
        void* self;
        AudioUnitParameterID id;
        AudioUnitScope scope;
        AudioUnitElement element;
        Float32 value;
        UInt32 offset;
    };
    // Static storage lets the lambda below write to it without a capture; a capturing lambda
    // couldn't convert to a function pointer.
    static Seen seen{};
    Spy::servedSelector = kAudioUnitSetParameterSelect;
    // The cast turns the lambda into a function pointer of the exact handler type. Without it
    // AsMethod would deduce the closure type, which reinterpret_cast can't convert.
    Spy::served = AsMethod(static_cast<AudioUnitSetParameterProc>(
        [](void* self, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, Float32 value,
           UInt32 offset) -> OSStatus
        {
            seen = {self, id, scope, element, value, offset};
            return 1234;
        }));
    // The arguments all differ, so two swapped ones would be noticed. -0.375 is exact in binary,
    // which makes the plain equality check on the float valid. The 1234 has to come back from the
    // handler unaltered.
    EXPECT_EQ(AudioUnitSetParameter(unit, 8, kAudioUnitScope_Global, 3, -0.375f, 99), 1234);
    EXPECT_EQ(seen.self, &Spy::block);
    EXPECT_EQ(seen.id, 8u);
    EXPECT_EQ(seen.scope, 0u);
    EXPECT_EQ(seen.element, 3u);
    EXPECT_EQ(seen.value, -0.375f);
    EXPECT_EQ(seen.offset, 99u);
    EXPECT_EQ(AudioComponentInstanceGetComponent(unit), component);
}

TEST(DispatchOpen, FailedOpenClosesTheBlockAndNullFactoryFails)
{
    const AudioComponentDescription description{kAudioUnitType_Effect, 0x73707931, 0x51747374, 0, 0};
    AudioComponent component = AudioComponentRegister(&description, CFSTR("Tests: Spy 2"), 1, Spy::Factory);
    Spy::closes = 0;
    Spy::openStatus = kAudioUnitErr_FailedInitialization;
    // Starts as a non-null junk value, so the null check below proves that a failed open
    // overwrites the output.
    AudioUnit unit = reinterpret_cast<AudioUnit>(1);
    EXPECT_EQ(AudioComponentInstanceNew(component, &unit), kAudioUnitErr_FailedInitialization);
    EXPECT_EQ(unit, nullptr);
    // The factory had already supplied a block when Open failed, so Close must still run on it,
    // and just once.
    EXPECT_EQ(Spy::closes, 1);
    // Restores the shared status, which would otherwise make later opens of a Spy component fail.
    Spy::openStatus = noErr;

    const AudioComponentDescription nullDescription{kAudioUnitType_Effect, 0x73707932, 0x51747374, 0, 0};
    AudioComponent nullComponent = AudioComponentRegister(&nullDescription, nullptr, 1, Spy::NullFactory);
    // A factory that returns no block gives the same error as the failed open above, while a null
    // component is a parameter error.
    EXPECT_EQ(AudioComponentInstanceNew(nullComponent, &unit), kAudioUnitErr_FailedInitialization);
    EXPECT_EQ(AudioComponentInstanceNew(nullptr, &unit), kAudio_ParamError);
}

TEST(DispatchRegister, RegisteredComponentIsFoundWithItsIdentity)
{
    const AudioComponentDescription description{kAudioUnitType_Effect, 0x73707933, 0x51747374, 0, 0};
    AudioComponent component =
        AudioComponentRegister(&description, CFSTR("Tests: Registered"), 0x00010004, Spy::Factory);
    // Zero fields act as wildcards, so only the subtype narrows this search.
    const AudioComponentDescription bySubtype{0, 0x73707933, 0, 0, 0};
    EXPECT_EQ(AudioComponentFindNext(nullptr, &bySubtype), component);
    // The search resumes after the given component, so null here means there is no second match.
    // The subtype must therefore stay unique among the registered components.
    EXPECT_EQ(AudioComponentFindNext(component, &bySubtype), nullptr);
    UInt32 version = 0;
    EXPECT_EQ(AudioComponentGetVersion(component, &version), noErr);
    EXPECT_EQ(version, 0x00010004u);
    CFStringRef name = nullptr;
    EXPECT_EQ(AudioComponentCopyName(component, &name), noErr);
    EXPECT_TRUE(CFEqual(name, CFSTR("Tests: Registered")));
    // The name came from a Copy function, so the caller owns the reference and releases it.
    CFRelease(name);
    AudioComponentDescription got{};
    EXPECT_EQ(AudioComponentGetDescription(component, &got), noErr);
    EXPECT_EQ(std::memcmp(&got, &description, sizeof got), 0);

    // The mask selects bit 0 and asks for it to be set. The component was registered with flags 0,
    // so it doesn't match although the subtype does.
    const AudioComponentDescription flagged{0, 0x73707933, 0, 1, 1};
    EXPECT_EQ(AudioComponentFindNext(nullptr, &flagged), nullptr) << "flags compared under the mask";
}

// The Component Manager block as an entry function receives it.
struct Packed
{
    SInt16 what = 0;
    UInt8 paramSize = 0;
    std::vector<long> params;
    void* storage = nullptr;
};
Packed gPacked;

ComponentResult RecordingEntry(ComponentParameters* p, void* storage)
{
    gPacked.what = p->what;
    gPacked.paramSize = p->paramSize;
    // paramSize is in bytes and leaves out the instance, hence the extra slot copied below. With
    // 8-byte longs, five arguments give 40 / 8 = 5, and six slots are copied.
    const std::size_t n = p->paramSize / sizeof(long);
    gPacked.params.assign(p->params, p->params + n + 1);
    gPacked.storage = storage;
    return 77;
}

TEST(ComponentEntryBlock, ArgumentsAreStoredLastFirstWithTheInstanceAfterThem)
{
    // A made-up address that is only compared as a value; RecordingEntry doesn't dereference it.
    auto instance = reinterpret_cast<ComponentInstance>(0x1000);
    int storage = 0;
    UInt32 size = 0;
    EXPECT_EQ(quarnel::CallComponentEntry(RecordingEntry, &storage, kAudioUnitSetParameterSelect, instance,
                                          AudioUnitParameterID{5}, AudioUnitScope{0}, AudioUnitElement{2},
                                          0.25f, UInt32{64}),
              77);
    EXPECT_EQ(gPacked.what, kAudioUnitSetParameterSelect);
    EXPECT_EQ(gPacked.paramSize, 5 * sizeof(long));
    EXPECT_EQ(gPacked.storage, &storage);
    ASSERT_EQ(gPacked.params.size(), 6u);
    // Argument i of n lands in params[n - 1 - i], so with five arguments the first is in slot 4
    // and the last in slot 0.
    EXPECT_EQ(gPacked.params[4], 5); // argument 0
    EXPECT_EQ(gPacked.params[3], 0); // argument 1
    EXPECT_EQ(gPacked.params[2], 2); // argument 2
    Float32 value = 0;
    // Copies the raw bytes, because converting the long to a float would turn the bit pattern into
    // a number instead of giving back 0.25.
    std::memcpy(&value, &gPacked.params[1], sizeof value);
    EXPECT_EQ(value, 0.25f);              // argument 3, its bits at the start of the slot
    EXPECT_EQ(gPacked.params[0], 64);     // argument 4
    EXPECT_EQ(gPacked.params[5], 0x1000); // the instance

    EXPECT_EQ(quarnel::CallComponentEntry(RecordingEntry, nullptr, kComponentOpenSelect, instance), 77);
    // Without arguments paramSize is 0, so the instance slot is the only one copied.
    ASSERT_EQ(gPacked.params.size(), 1u);
    EXPECT_EQ(gPacked.params[0], 0x1000) << "open: the instance is params[0]";

    EXPECT_EQ(quarnel::CallComponentEntry(RecordingEntry, nullptr, kAudioUnitGetPropertySelect, instance,
                                          AudioUnitPropertyID{0xFFFFFF9B}, AudioUnitScope{0},
                                          AudioUnitElement{0}, static_cast<void*>(&storage), &size),
              77);
    // The ID has its top bit set. Narrowing to 32 bits compares just those bits, whatever fills
    // the rest of a wider slot.
    EXPECT_EQ(static_cast<UInt32>(gPacked.params[4]), 0xFFFFFF9Bu);
    // Pointers take one whole slot each: data is argument 3 of five, so slot 1, and the size
    // pointer comes last, in slot 0.
    EXPECT_EQ(gPacked.params[1], reinterpret_cast<long>(&storage));
    EXPECT_EQ(gPacked.params[0], reinterpret_cast<long>(&size));
}
} // namespace
