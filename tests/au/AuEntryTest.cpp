// The bundle's entry points: the factory block and its lookup, both roads of open and close, and the
// Component Manager entry's own rows.
#include "AuSupport.h"

#include <gtest/gtest.h>

namespace
{
using au::Road;
using au::Unit;

class AuEntry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        component = au::FindQuarnel();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use
        // component without checking it again.
        ASSERT_NE(component, nullptr) << "Quarnel.component not found in " << QUARNEL_COMPONENTS_DIR;
    }

    AudioComponent component = nullptr;
};

TEST_F(AuEntry, TheBundleNamesItselfAsItsInfoPlistSays)
{
    CFStringRef name = nullptr;
    ASSERT_EQ(AudioComponentCopyName(component, &name), noErr);
    EXPECT_TRUE(CFEqual(name, CFSTR("Velmora: Quarnel")));
    // The name came from a Copy function, so this test owns the reference and must release it.
    CFRelease(name);
    UInt32 version = 0;
    ASSERT_EQ(AudioComponentGetVersion(component, &version), noErr);
    // Version 1.0.4 packed as 0x00010004: 65536 + 4.
    EXPECT_EQ(version, 65540u);
}

TEST_F(AuEntry, TheFactoryBlockLooksUpOnlyTheServedSelectors)
{
    using Factory = AudioComponentPlugInInterface* (*)(const AudioComponentDescription*);
    auto factory = reinterpret_cast<Factory>(QuarnelAudioComponentGetSymbol(component, "Quarnel_Factory"));
    ASSERT_NE(factory, nullptr);
    AudioComponentPlugInInterface* block = factory(&au::kQuarnelDescription);
    ASSERT_NE(block, nullptr);

    // Reads the block as plain pointers: words 0 to 3 are the interface (open, close, lookup,
    // reserved), and words 4 to 7 are the factory's own fields, whose order the static_asserts
    // beside FactoryInstance pin down.
    void* const* words = reinterpret_cast<void* const*>(block);
    EXPECT_EQ(words[3], nullptr) << "the reserved word";
    EXPECT_NE(words[4], nullptr) << "construct";
    EXPECT_NE(words[5], nullptr) << "destruct";
    EXPECT_EQ(words[6], nullptr);
    EXPECT_EQ(words[7], nullptr);

    for (SInt16 selector : {0, 8, 12, 13, 19, 20, 21, 0x101, 0x102, 0x103, 0x106, -1, -2, 999})
        EXPECT_EQ(block->Lookup(selector), nullptr) << selector;
    for (SInt16 selector : {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 14, 15, 16, 17, 18})
        EXPECT_NE(block->Lookup(selector), nullptr) << selector;

    // Open builds the plug-in in the block's own storage, here with a null component instance.
    // Close has to be the last use of block, because it frees that memory.
    ASSERT_EQ(block->Open(block, nullptr), noErr);
    EXPECT_EQ(block->Close(block), noErr); // releases the block; the sanitizer run checks for leaks
}

TEST_F(AuEntry, BothRoadsOpenRenderAlikeAndClose)
{
    Unit factoryUnit(Road::kFactory);
    Unit entryUnit(Road::kEntry);
    ASSERT_EQ(factoryUnit.openStatus, noErr);
    ASSERT_EQ(entryUnit.openStatus, noErr);
    for (Unit* unit : {&factoryUnit, &entryUnit})
    {
        // Both units get the same rate, parameter value and sequence of blocks, so a difference in
        // the output points to the road by which they were opened. The second render continues
        // from the state the first one left.
        unit->Connect(44100.0, 2);
        ASSERT_EQ(unit->SetParam(kModeIn, 2.0f), noErr);
        ASSERT_EQ(unit->Initialize(), noErr);
        ASSERT_EQ(unit->Render(256), noErr);
        ASSERT_EQ(unit->Render(256), noErr);
    }
    EXPECT_TRUE(au::SameSamples(entryUnit.out, factoryUnit.out, 4));
}

TEST_F(AuEntry, TheEntryAnswersVersionRefusesWhatItDoesNotServe)
{
    Unit unit(Road::kEntry);
    ASSERT_EQ(unit.openStatus, noErr);
    auto entry = reinterpret_cast<QuarnelComponentEntryProc>(
        QuarnelAudioComponentGetSymbol(component, "Quarnel_Entry"));
    ASSERT_NE(entry, nullptr);
    // The direct calls below pass the plug-in object as the entry's second argument, so its
    // pointer is first read back from the open unit through a property.
    void* storage = nullptr;
    UInt32 size = sizeof storage;
    ASSERT_EQ(
        AudioUnitGetProperty(unit.unit, au::kPlugObjectProperty, kAudioUnitScope_Global, 0, &storage, &size),
        noErr);
    ASSERT_NE(storage, nullptr);

    // For this selector the result carries the packed version itself, not a status code.
    EXPECT_EQ(quarnel::CallComponentEntry(entry, storage, kComponentVersionSelect, unit.unit), 65540);
    for (SInt16 selector : {8, 12, 13, 19, 20, 21, 0x101, 0x102, 0x7777})
        EXPECT_EQ(quarnel::CallComponentEntry(entry, storage, selector, unit.unit), badComponentSelector)
            << selector;
    // The entry answers these itself: Lookup returns null for 0x103 and 0x106, yet the entry gives
    // noErr.
    for (SInt16 selector : {0x103, 0x104, 0x105, 0x106})
        EXPECT_EQ(quarnel::CallComponentEntry(entry, storage, selector, unit.unit), noErr) << selector;

    // A handler row through the entry: GetParameter of Freq.
    AudioUnitParameterValue value = 0.0f;
    // Checks that the arguments after the selector reach the handler: value starts at 0, so
    // reading 1000 shows that the call wrote through the pointer. Nothing in this test sets Freq,
    // so 1000 is the value it has after opening.
    EXPECT_EQ(quarnel::CallComponentEntry(entry, storage, kAudioUnitGetParameterSelect, unit.unit,
                                          AudioUnitParameterID{2}, AudioUnitScope{kAudioUnitScope_Global},
                                          AudioUnitElement{0}, &value),
              noErr);
    EXPECT_EQ(value, 1000.0f);
}
} // namespace
