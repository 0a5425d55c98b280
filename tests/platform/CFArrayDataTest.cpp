// Arrays (of CF objects and of plain records) and byte data.
#include <AudioToolbox/AudioUnitProperties.h>
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

namespace
{
TEST(CFArray, TypeCallbacksRetainValuesAndOutOfRangeGivesNull)
{
    CFStringRef texts[] = {CFStringCreateWithCString(nullptr, "C&S", kCFStringEncodingUTF8),
                           CFStringCreateWithCString(nullptr, "L&H", kCFStringEncodingUTF8)};
    const void* values[] = {texts[0], texts[1]};
    CFArrayRef array = CFArrayCreate(nullptr, values, 2, &kCFTypeArrayCallBacks);
    EXPECT_EQ(CFArrayGetCount(array), 2);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 1), texts[1]);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 2), nullptr);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, -1), nullptr);
    // One reference belongs to the test and one to the array, so the count falls back to 1 once
    // the array is released.
    EXPECT_EQ(CFGetRetainCount(texts[0]), 2);
    CFRelease(array);
    EXPECT_EQ(CFGetRetainCount(texts[0]), 1);
    CFRelease(texts[0]);
    CFRelease(texts[1]);
}

TEST(CFArray, NullCallbacksHoldRecordsSuchAsPresets)
{
    AUPreset presets[2] = {{0, CFSTR("Default")}, {1, CFSTR("Wide")}};
    // With null callbacks the array holds bare addresses and retains nothing, so the presets must
    // outlive it.
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 2, nullptr);
    // The loop variable must be a reference: with a copy, the address of a short-lived local would
    // be stored instead of the element's.
    for (AUPreset& preset : presets)
        CFArrayAppendValue(array, &preset);
    ASSERT_EQ(CFArrayGetCount(array), 2);
    const auto* second = static_cast<const AUPreset*>(CFArrayGetValueAtIndex(array, 1));
    EXPECT_EQ(second->presetNumber, 1);
    EXPECT_EQ(second->presetName, CFSTR("Wide"));
    CFRelease(array);
}

TEST(CFData, CopiesTheBytesAndComparesByContent)
{
    UInt8 bytes[] = {0x00, 0x40, 0x8f, 0x40};
    CFDataRef data = CFDataCreate(nullptr, bytes, 4);
    // Changing the source after creation shows that the data object holds its own bytes, since
    // byte 0 still reads 0x00.
    bytes[0] = 0xFF;
    ASSERT_EQ(CFDataGetLength(data), 4);
    EXPECT_EQ(CFDataGetBytePtr(data)[0], 0x00);
    UInt8 part[2] = {};
    // The range is a start and a length, so (2, 2) picks bytes 2 and 3.
    CFDataGetBytes(data, CFRangeMake(2, 2), part);
    EXPECT_EQ(part[0], 0x8f);
    EXPECT_EQ(part[1], 0x40);

    const UInt8 same[] = {0x00, 0x40, 0x8f, 0x40};
    CFDataRef other = CFDataCreate(nullptr, same, 4);
    EXPECT_TRUE(CFEqual(data, other));
    EXPECT_EQ(CFHash(data), CFHash(other));
    CFDataRef empty = CFDataCreate(nullptr, nullptr, 0);
    EXPECT_EQ(CFDataGetLength(empty), 0);
    // Null bytes are accepted with length 0 just above, but refused when the length promises
    // three.
    EXPECT_EQ(CFDataCreate(nullptr, nullptr, 3), nullptr);
    for (CFTypeRef object : {CFTypeRef(data), CFTypeRef(other), CFTypeRef(empty)})
        CFRelease(object);
}
} // namespace
