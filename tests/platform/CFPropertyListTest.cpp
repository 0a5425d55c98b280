// Property lists through CFPropertyListCreateData and CFPropertyListCreateWithData: every type in both
// formats, the format reported, the limits, and the errors; and the booleans, dates and errors themselves.
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// The deleter needs no null check, because unique_ptr does not call it for a null pointer. A
// Create call that failed can therefore go straight into an Owned.
struct Released
{
    void operator()(CFTypeRef cf) const { CFRelease(cf); }
};
using Owned = std::unique_ptr<const void, Released>;

// Returns a reference the caller must release, so each result goes into an Owned or to put, which
// releases it.
CFStringRef Str(const char* text)
{
    return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

// A dictionary of every property-list type.
Owned EveryType()
{
    CFMutableDictionaryRef dict = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    // Takes over the caller's reference. The kCFType callbacks make the dictionary retain the
    // value, so the release here leaves the dictionary as its owner.
    auto put = [&](const char* key, CFTypeRef value)
    {
        Owned k(Str(key));
        CFDictionarySetValue(dict, k.get(), value);
        CFRelease(value);
    };
    const SInt32 small = -5;
    // 2^40 is 1099511627776, too large for 32 bits, so a writer or reader that narrowed integers
    // would fail the comparison.
    const SInt64 wide = SInt64{1} << 40;
    // 0.1 has no exact binary form, so the XML text must carry enough digits to read back as the
    // same double.
    const double real = 0.1;
    const UInt8 bytes[] = {0, 1, 2, 255};
    put("int", CFNumberCreate(nullptr, kCFNumberSInt32Type, &small));
    put("wide", CFNumberCreate(nullptr, kCFNumberSInt64Type, &wide));
    put("real", CFNumberCreate(nullptr, kCFNumberFloat64Type, &real));
    // Mixes letters outside ASCII with characters that are markup in XML, which have to be escaped
    // and restored.
    put("text", Str("Größe <&>"));
    put("data", CFDataCreate(nullptr, bytes, sizeof bytes));
    // put releases what it is given, so the constant is retained first to keep the calls balanced.
    put("yes", CFRetain(kCFBooleanTrue));
    put("no", CFRetain(kCFBooleanFalse));
    put("date", CFDateCreate(nullptr, 820270800.0)); // XML keeps whole seconds
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(array, kCFBooleanTrue);
    // The array takes its own reference below; this one is dropped when the function returns.
    Owned inner(Str("inner"));
    CFArrayAppendValue(array, inner.get());
    put("array", array);
    return Owned(dict);
}

class PropertyListFormat : public testing::TestWithParam<CFPropertyListFormat>
{
};

TEST_P(PropertyListFormat, EveryTypeRoundTripsAndTheFormatIsReported)
{
    const Owned original = EveryType();
    CFErrorRef error = nullptr;
    const Owned data(CFPropertyListCreateData(nullptr, original.get(), GetParam(), 0, &error));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(error, nullptr);
    // Zero is neither of the formats under test, so a call that reported nothing would fail the
    // check below.
    CFPropertyListFormat format = 0;
    const Owned back(CFPropertyListCreateWithData(nullptr, static_cast<CFDataRef>(data.get()),
                                                  kCFPropertyListImmutable, &format, &error));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(format, GetParam());
    const auto dict = static_cast<CFDictionaryRef>(back.get());
    // Eight scalar keys and the array.
    EXPECT_EQ(CFDictionaryGetCount(dict), 9);
    // The array is left out here and checked element by element below.
    for (const char* key : {"int", "wide", "real", "text", "data", "yes", "no", "date"})
    {
        const Owned k(Str(key));
        EXPECT_TRUE(CFEqual(CFDictionaryGetValue(dict, k.get()),
                            CFDictionaryGetValue(static_cast<CFDictionaryRef>(original.get()), k.get())))
            << key;
    }
    const auto array = static_cast<CFArrayRef>(CFDictionaryGetValue(dict, CFSTR("array")));
    ASSERT_EQ(CFArrayGetCount(array), 2);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 0), kCFBooleanTrue);
    EXPECT_TRUE(CFEqual(CFArrayGetValueAtIndex(array, 1), CFSTR("inner")));
    // Compares pointers, not values: a boolean that was read must be the shared constant itself.
    EXPECT_EQ(CFDictionaryGetValue(dict, CFSTR("yes")), kCFBooleanTrue);
    EXPECT_EQ(CFDictionaryGetValue(dict, CFSTR("no")), kCFBooleanFalse);
    const auto real = static_cast<CFNumberRef>(CFDictionaryGetValue(dict, CFSTR("real")));
    EXPECT_TRUE(CFNumberIsFloatType(real));
    const auto date = static_cast<CFDateRef>(CFDictionaryGetValue(dict, CFSTR("date")));
    // Stops the test before a value of another type is read as a date.
    ASSERT_EQ(CFGetTypeID(date), CFDateGetTypeID());
    EXPECT_EQ(CFDateGetAbsoluteTime(date), 820270800.0);
}

INSTANTIATE_TEST_SUITE_P(Formats, PropertyListFormat,
                         testing::Values(kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0));

// Copies by length, not up to a terminator, so text without any characters gives a data object of
// length 0.
Owned Bytes(const std::string& text)
{
    return Owned(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                              static_cast<CFIndex>(text.size())));
}

// Arrays(2) gives two opening and two closing array tags inside one plist element. That outer
// element does not count as a level: 64 arrays are accepted and 65 refused.
std::string Arrays(int levels)
{
    std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < levels; ++i)
        text += "<array>";
    for (int i = 0; i < levels; ++i)
        text += "</array>";
    return text + "</plist>";
}

struct BadBytes
{
    const char* name;
    std::string bytes;
    // A part of the error's description, not the whole of it.
    const char* why;
};

class UnreadableBytes : public testing::TestWithParam<BadBytes>
{
};

TEST_P(UnreadableBytes, GiveReadCorruptInTheCocoaDomain)
{
    const Owned data = Bytes(GetParam().bytes);
    CFErrorRef error = nullptr;
    // Must still be zero after the failed call.
    CFPropertyListFormat format = 0;
    EXPECT_EQ(CFPropertyListCreateWithData(nullptr, static_cast<CFDataRef>(data.get()), 0, &format, &error),
              nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(CFErrorGetCode(error), kCFPropertyListReadCorruptError);
    EXPECT_TRUE(CFEqual(CFErrorGetDomain(error), kCFErrorDomainCocoa));
    const Owned description(CFErrorCopyDescription(error));
    // The conversion fails if the description and its terminator do not fit, which ends the test.
    char text[256] = {};
    ASSERT_TRUE(CFStringGetCString(static_cast<CFStringRef>(description.get()), text, sizeof text,
                                   kCFStringEncodingUTF8));
    EXPECT_NE(std::string(text).find(GetParam().why), std::string::npos) << text;
    EXPECT_EQ(format, 0) << "no format for what was not read";
    CFRelease(error);
}

// TooLarge holds 1048576 letters, exactly 1 MiB, and the 32 bytes of tags around them take it over
// the limit. The first field becomes part of the test's name, so it may hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Bytes, UnreadableBytes,
    testing::Values(BadBytes{"Garbage", "not a property list", "neither"}, BadBytes{"Empty", "", "neither"},
                    BadBytes{"Truncated", "<?xml version=\"1.0\"?><plist><dict><key>a</key>", "neither"},
                    BadBytes{"Nested65", Arrays(65), "deeper than 64 levels"},
                    BadBytes{"TooLarge", "<plist><string>" + std::string(1 << 20, 'x') + "</string></plist>",
                             "larger than 1 MiB"}),
    [](const auto& p) { return std::string(p.param.name); });

// The accepting side of the limit that Nested65 exceeds by one. It also passes null for the format
// and the error, so both must be optional.
TEST(PropertyListLimits, SixtyFourLevelsAreRead)
{
    const Owned data = Bytes(Arrays(64));
    const Owned list(
        CFPropertyListCreateWithData(nullptr, static_cast<CFDataRef>(data.get()), 0, nullptr, nullptr));
    EXPECT_NE(list, nullptr);
}

// 65 arrays each in the one before.
Owned DeepArrays(int levels)
{
    // The empty array is level one, so the loop adds levels - 1 wrappers: 64 of them for
    // DeepArrays(65).
    Owned inner(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks));
    for (int i = 1; i < levels; ++i)
    {
        const void* value = inner.get();
        // The new array retains the old one before reset releases it, so the chain stays alive
        // through the swap.
        inner.reset(CFArrayCreate(nullptr, &value, 1, &kCFTypeArrayCallBacks));
    }
    return inner;
}

TEST(PropertyListWriting, RefusedWithWriteStreamError)
{
    Owned url(CFURLCreateWithFileSystemPath(nullptr, CFSTR("/tmp"), kCFURLPOSIXPathStyle, true));
    CFMutableDictionaryRef numberKey = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks);
    const SInt32 one = 1;
    Owned key(CFNumberCreate(nullptr, kCFNumberSInt32Type, &one));
    CFDictionarySetValue(numberKey, key.get(), kCFBooleanTrue);
    const Owned keyed(numberKey);
    const Owned deep = DeepArrays(65);
    // 1e12 seconds is some 31700 years past the 2001 reference date.
    const Owned farDate(CFDateCreate(nullptr, 1e12));
    const Owned fine = DeepArrays(64);
    // Each case has its own ground for refusal: a type outside property lists, a key that is not a
    // string, 65 levels, a far date, the OpenStep format and a null list. The pointers are
    // borrowed from the Owned objects above, which outlive the loop.
    const struct
    {
        CFTypeRef list;
        CFPropertyListFormat format;
    } cases[] = {
        {url.get(), kCFPropertyListXMLFormat_v1_0},  {keyed.get(), kCFPropertyListBinaryFormat_v1_0},
        {deep.get(), kCFPropertyListXMLFormat_v1_0}, {farDate.get(), kCFPropertyListBinaryFormat_v1_0},
        {fine.get(), kCFPropertyListOpenStepFormat}, {nullptr, kCFPropertyListXMLFormat_v1_0}};
    for (const auto& c : cases)
    {
        CFErrorRef error = nullptr;
        EXPECT_EQ(CFPropertyListCreateData(nullptr, c.list, c.format, 0, &error), nullptr);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(CFErrorGetCode(error), kCFPropertyListWriteStreamError);
        CFRelease(error);
        // Without an error pointer the call must fail in the same way.
        EXPECT_EQ(CFPropertyListCreateData(nullptr, c.list, c.format, 0, nullptr), nullptr);
    }
    // The same list was refused above in the OpenStep format, so that refusal was due to the
    // format and not to the depth.
    const Owned written(
        CFPropertyListCreateData(nullptr, fine.get(), kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
    EXPECT_NE(written, nullptr) << "64 levels are written";
}

TEST(CFBoolean, TwoConstantsThatCountingLeavesAlone)
{
    EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
    EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
    EXPECT_EQ(CFGetTypeID(kCFBooleanTrue), CFBooleanGetTypeID());
    EXPECT_NE(CFBooleanGetTypeID(), CFNumberGetTypeID());
    EXPECT_FALSE(CFEqual(kCFBooleanTrue, kCFBooleanFalse));
    // These releases match no retain; an ordinary object would be destroyed by them.
    for (int i = 0; i < 3; ++i)
        CFRelease(kCFBooleanTrue);
    EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
}

TEST(CFDate, KeepsItsTime)
{
    // -0.5 lies before the reference date and is exact in binary, so it can be compared without a
    // tolerance.
    const Owned a(CFDateCreate(nullptr, -0.5)), b(CFDateCreate(nullptr, -0.5)), c(CFDateCreate(nullptr, 0));
    EXPECT_EQ(CFDateGetAbsoluteTime(static_cast<CFDateRef>(a.get())), -0.5);
    EXPECT_TRUE(CFEqual(a.get(), b.get()));
    // Equal objects must hash alike, or dictionaries and sets could not find them.
    EXPECT_EQ(CFHash(a.get()), CFHash(b.get()));
    EXPECT_FALSE(CFEqual(a.get(), c.get()));
}

TEST(CFBaseNames, ConstantsOfTheCHeaders)
{
    EXPECT_EQ(kCFNotFound, -1);
    EXPECT_EQ(TRUE, 1);
    EXPECT_EQ(FALSE, 0);
}

TEST(CFDescriptions, NameTheTypeAndContents)
{
    const Owned list = EveryType();
    const Owned description(CFCopyDescription(list.get()));
    char text[4096] = {};
    ASSERT_TRUE(CFStringGetCString(static_cast<CFStringRef>(description.get()), text, sizeof text,
                                   kCFStringEncodingUTF8));
    const std::string s = text;
    // Looks for parts in any position, so the test does not depend on the order in which the
    // dictionary lists its entries.
    for (const char* part :
         {"<CFDictionary", "count = 9", "\"Größe <&>\"", "<CFNumber", "value = -5", "<CFBoolean",
          "value = true", "<CFData", "bytes = 0x000102ff", "<CFDate", "<CFArray"})
        EXPECT_NE(s.find(part), std::string::npos) << part << " in " << s;
    EXPECT_EQ(CFCopyDescription(nullptr), nullptr);

    testing::internal::CaptureStderr();
    CFShow(CFSTR("plain text"));
    CFShow(kCFBooleanFalse);
    const std::string shown = testing::internal::GetCapturedStderr();
    // Ten characters and the newline: a string is shown bare, without a type name around it.
    EXPECT_EQ(shown.substr(0, 11), "plain text\n");
    EXPECT_NE(shown.find("value = false"), std::string::npos) << shown;
}

TEST(CFDescriptions, AContainerThatHoldsItselfEnds)
{
    // With null callbacks the array does not retain its elements, so holding itself makes no
    // reference cycle and the one release below can free it.
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, nullptr);
    CFArrayAppendValue(array, array);
    const Owned description(CFCopyDescription(array));
    // The length hardly matters; the point is that the call above returned instead of recursing
    // without end.
    EXPECT_GT(CFStringGetLength(static_cast<CFStringRef>(description.get())), 0);
    CFRelease(array);
}
} // namespace
