// The saved state through the class-information property: the default dictionary and its bytes, the
// round trip, an older version, a foreign subtype, and a "data" with more than 72 bytes.
#include "AuSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using au::Unit;

// Reports a missing or wrongly typed entry as a non-fatal failure and returns -1, so the caller's
// remaining checks still run. The type is tested before the cast, because CFNumberGetValue must
// only be given a CFNumber.
SInt32 NumberAt(CFDictionaryRef state, CFStringRef key)
{
    const void* value = CFDictionaryGetValue(state, key);
    SInt32 number = -1;
    if (value == nullptr || CFGetTypeID(value) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &number))
        ADD_FAILURE() << "no number";
    return number;
}

class AuState : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(unit.openStatus, noErr); }

    Unit unit;
};

TEST_F(AuState, AFreshInstanceWritesTheSixKeysAndTheDefaultValues)
{
    CFDictionaryRef state = unit.CopyState();
    ASSERT_NE(state, nullptr);
    // The five keys checked below plus "data".
    EXPECT_EQ(CFDictionaryGetCount(state), 6);
    EXPECT_EQ(NumberAt(state, CFSTR("version")), 65540);
    EXPECT_EQ(NumberAt(state, CFSTR("type")), 0x61756678);
    EXPECT_EQ(NumberAt(state, CFSTR("subtype")), 0x516b376e);
    EXPECT_EQ(NumberAt(state, CFSTR("manufacturer")), 0x566d7261);
    const void* name = CFDictionaryGetValue(state, CFSTR("name"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(CFEqual(name, CFSTR("")));

    // Compared exactly, which works because each of these defaults is a whole number and has an
    // exact double.
    EXPECT_EQ(au::StateValues(state),
              (std::vector<double>{0.0, 0.0, 1000.0, 4.0, 30.0, 36.0, -30.0, 30.0, 0.0}));
    const auto* data = static_cast<CFDataRef>(CFDictionaryGetValue(state, CFSTR("data")));
    // Nine parameters of 8 bytes each.
    ASSERT_EQ(CFDataGetLength(data), 72);
    const unsigned char freq[8] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x8f, 0x40};
    // Offset 16 is the third double, index 2, which holds Freq. Comparing raw bytes pins the
    // stored byte order, which StateValues can't show because it copies in the order of the
    // machine.
    EXPECT_EQ(std::memcmp(CFDataGetBytePtr(data) + 16, freq, 8), 0);
    CFRelease(state);
}

TEST_F(AuState, ASavedStateRestoresBitForBitIntoANewInstance)
{
    // Several of these have no exact binary form, such as 1234.567f, so a detour through text or a
    // coarser type on the way would change bits.
    const float values[9] = {2.0f, 1.0f, 1234.567f, 10.7f, 87.25f, 12.3f, -41.9f, 612.5f, 33.3f};
    for (int k = 0; k < 9; ++k)
        ASSERT_EQ(unit.SetParam(static_cast<AudioUnitParameterID>(k), values[k]), noErr);
    CFDictionaryRef saved = unit.CopyState();
    ASSERT_NE(saved, nullptr);

    Unit other;
    ASSERT_EQ(other.Restore(saved), noErr);
    CFDictionaryRef again = other.CopyState();
    ASSERT_NE(again, nullptr);
    // The second state is compared with the first, not with the array above, so any stepping the
    // unit applies when a value is set doesn't count as a difference. memcmp is stricter than ==,
    // which takes 0.0 and -0.0 as equal.
    const std::vector<double> want = au::StateValues(saved);
    const std::vector<double> got = au::StateValues(again);
    ASSERT_EQ(got.size(), 9u);
    EXPECT_EQ(std::memcmp(got.data(), want.data(), 72), 0);
    CFRelease(again);
    CFRelease(saved);
}

TEST_F(AuState, AnOlderVersionRestoresAndAForeignSubtypeChangesNothing)
{
    Unit source;
    ASSERT_EQ(source.SetParam(kFrequencyIn, 250.0f), noErr);
    CFDictionaryRef saved = source.CopyState();
    ASSERT_NE(saved, nullptr);

    // The foreign state comes first, while `unit` still holds the default 1000. Had any of it been
    // taken over, Freq would read 250.
    CFMutableDictionaryRef foreign = au::WithNumber(saved, "subtype", 0x41424344);
    EXPECT_EQ(unit.Restore(foreign), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(unit.GetParam(kFrequencyIn), 1000.0f);

    // Comes from the same saved dictionary and is accepted, which shows that the subtype alone
    // caused the refusal above. WithNumber returns a new dictionary each time, so all three are
    // released.
    CFMutableDictionaryRef older = au::WithNumber(saved, "version", 1);
    EXPECT_EQ(unit.Restore(older), noErr);
    EXPECT_EQ(unit.GetParam(kFrequencyIn), 250.0f);
    CFRelease(older);
    CFRelease(foreign);
    CFRelease(saved);
}

TEST_F(AuState, EightyBytesRestoreTheFirst72SteppedAndClamped)
{
    CFDictionaryRef saved = unit.CopyState();
    ASSERT_NE(saved, nullptr);
    // Ten doubles, 80 bytes. The tenth, 1e300, lies past the first 72 bytes and must have no
    // effect.
    const std::vector<double> values{2.5, 0.4, 30000.0, 10.7, 100.0, 20.0, -60.0, 500.0, 50.0, 1e300};
    CFMutableDictionaryRef state = au::WithData(saved, au::BytesOf(values));
    ASSERT_EQ(unit.Restore(state), noErr);

    // 2.5 steps up to 3 and 0.4 down to 0, 30000 is clamped to 20000 and -60 to -50. The rest lie
    // in range and come back as floats, 10.7 among them.
    const float want[9] = {3.0f, 0.0f, 20000.0f, 10.7f, 100.0f, 20.0f, -50.0f, 500.0f, 50.0f};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(unit.GetParam(static_cast<AudioUnitParameterID>(k)), want[k]) << k;
    CFRelease(state);
    CFRelease(saved);
}
} // namespace
