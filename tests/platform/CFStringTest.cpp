// Strings: UTF-8 round trips, UTF-16 lengths, buffer sizes, invalid input, ASCII.
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
struct RoundTrip
{
    const char* text;
    // Counts UTF-16 code units, not bytes or characters: the knob emoji needs a surrogate pair, so
    // its row is 2 + 1 + 4 = 7.
    CFIndex utf16Length;
};

// GoogleTest picks this up by argument-dependent lookup, so failures show the text instead of raw
// bytes.
void PrintTo(const RoundTrip& c, std::ostream* os)
{
    *os << c.text;
}

class CFStringRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

TEST_P(CFStringRoundTrip, TextComesBackUnchangedAndLengthCountsUtf16Units)
{
    const RoundTrip& c = GetParam();
    CFStringRef s = CFStringCreateWithCString(nullptr, c.text, kCFStringEncodingUTF8);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(CFStringGetLength(s), c.utf16Length);

    const std::size_t bytes = std::string(c.text).size();
    // The buffer has exactly one byte more than the text. Filling it with a nonzero byte makes a
    // missing terminator visible as an extra character in the comparison.
    std::string buffer(bytes + 1, '\xAA');
    ASSERT_TRUE(CFStringGetCString(s, buffer.data(), static_cast<CFIndex>(bytes + 1), kCFStringEncodingUTF8));
    EXPECT_STREQ(buffer.c_str(), c.text);
    EXPECT_FALSE(CFStringGetCString(s, buffer.data(), static_cast<CFIndex>(bytes), kCFStringEncodingUTF8))
        << "no room for the terminator";
    // The maximum leaves out the terminator, hence the + 1. It is worked out from the UTF-16
    // length alone and must still cover the real byte count.
    EXPECT_GE(CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8) + 1,
              static_cast<CFIndex>(bytes + 1));
    // The direct pointer belongs to the string, so it is used before the release and not freed.
    EXPECT_STREQ(CFStringGetCStringPtr(s, kCFStringEncodingUTF8), c.text);
    CFRelease(s);
}

INSTANTIATE_TEST_SUITE_P(Texts, CFStringRoundTrip,
                         testing::Values(RoundTrip{"", 0}, RoundTrip{"Quarnel", 7}, RoundTrip{"Größe", 5},
                                         RoundTrip{"日本語のテキスト", 8}, RoundTrip{"€ 20", 4},
                                         RoundTrip{"🎛 knob", 7}));

TEST(CFString, InvalidUtf8IsRefused)
{
    // One bad byte is enough to refuse the whole string, even after good text as in the case
    // starting with abc. A null pointer is refused too.
    for (const char* bad : {"\xFF", "\xC0\x80", "\xED\xA0\x80", "\xE2\x82", "abc\x80", "\xF4\x90\x80\x80"})
        EXPECT_EQ(CFStringCreateWithCString(nullptr, bad, kCFStringEncodingUTF8), nullptr) << bad;
    EXPECT_EQ(CFStringCreateWithCString(nullptr, nullptr, kCFStringEncodingUTF8), nullptr);
}

TEST(CFString, AsciiEncodingRefusesTextOutsideAscii)
{
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "é", kCFStringEncodingASCII), nullptr);
    // The text is acceptable as UTF-8, so creation works and the refusal has to come when it is
    // asked for as ASCII.
    CFStringRef s = CFStringCreateWithCString(nullptr, "naïve", kCFStringEncodingUTF8);
    char buffer[16];
    EXPECT_FALSE(CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingASCII));
    EXPECT_EQ(CFStringGetCStringPtr(s, kCFStringEncodingASCII), nullptr);
    CFRelease(s);

    CFStringRef plain = CFStringCreateWithCString(nullptr, "plain", kCFStringEncodingASCII);
    ASSERT_TRUE(CFStringGetCString(plain, buffer, sizeof buffer, kCFStringEncodingASCII));
    EXPECT_STREQ(buffer, "plain");
    CFRelease(plain);
}

TEST(CFString, CreateWithBytesTakesExactlyTheGivenBytes)
{
    const UInt8 bytes[] = {'a', 'b', 'c', 'd'};
    // The array has no terminator, so the length alone ends the text: 3 of the 4 bytes give "abc".
    CFStringRef s = CFStringCreateWithBytes(nullptr, bytes, 3, kCFStringEncodingUTF8, false);
    char buffer[8];
    ASSERT_TRUE(CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8));
    EXPECT_STREQ(buffer, "abc");
    CFRelease(s);
}
} // namespace
