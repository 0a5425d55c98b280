// The 8-bit encodings: every byte of Mac OS Roman and ISO Latin-1 to its character and back, and text
// that an 8-bit encoding cannot hold.
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// One encoding under test: the name becomes the suffix of the test's name, and the eight points
// pin chosen bytes to characters.
struct EightBit
{
    const char* name;
    CFStringEncoding encoding;
    // UTF-8 of the characters of some bytes, from the published tables.
    struct Point
    {
        unsigned char byte;
        const char* utf8;
    } points[8];
};

class EightBitEncoding : public testing::TestWithParam<EightBit>
{
};

// A round trip alone cannot tell a right table from a wrong but reversible one; the next test
// compares with known characters.
TEST_P(EightBitEncoding, EveryByteRoundTrips)
{
    const CFStringEncoding encoding = GetParam().encoding;
    // Starts at 1 because a zero byte would end the C string and give an empty one.
    for (int b = 1; b < 256; ++b)
    {
        const char in[2] = {static_cast<char>(b), '\0'};
        CFStringRef s = CFStringCreateWithCString(nullptr, in, encoding);
        ASSERT_NE(s, nullptr) << b;
        // Each byte is one character, also above 0x7F, where UTF-8 would need several bytes.
        EXPECT_EQ(CFStringGetLength(s), 1) << b;
        char out[4] = {};
        ASSERT_TRUE(CFStringGetCString(s, out, sizeof out, encoding)) << b;
        // char may be signed, so 0x80 could read as -128; the cast restores 128 before the
        // comparison with b.
        EXPECT_EQ(static_cast<unsigned char>(out[0]), b);
        EXPECT_EQ(out[1], '\0');
        CFRelease(s);
    }
}

TEST_P(EightBitEncoding, BytesAreTheTablesCharacters)
{
    for (const auto& p : GetParam().points)
    {
        const char in[2] = {static_cast<char>(p.byte), '\0'};
        CFStringRef s = CFStringCreateWithCString(nullptr, in, GetParam().encoding);
        // The longest character in the tables takes three UTF-8 bytes, so eight leave room for the
        // terminator.
        char utf8[8] = {};
        ASSERT_TRUE(CFStringGetCString(s, utf8, sizeof utf8, kCFStringEncodingUTF8));
        EXPECT_STREQ(utf8, p.utf8) << static_cast<int>(p.byte);
        CFRelease(s);

        // Now the other direction, from UTF-8 to the single byte, since decoding and encoding
        // could use different tables.
        CFStringRef back = CFStringCreateWithCString(nullptr, p.utf8, kCFStringEncodingUTF8);
        char byte[4] = {};
        ASSERT_TRUE(CFStringGetCString(back, byte, sizeof byte, GetParam().encoding)) << p.utf8;
        EXPECT_EQ(static_cast<unsigned char>(byte[0]), p.byte);
        CFRelease(back);
    }
}

TEST_P(EightBitEncoding, AsciiTextIsItsOwnStorageAndOtherTextIsRefused)
{
    CFStringRef plain = CFStringCreateWithCString(nullptr, "Quarnel 1.0", GetParam().encoding);
    // ASCII bytes are the same in both encodings, so the string can hand out its stored text
    // without converting it.
    EXPECT_STREQ(CFStringGetCStringPtr(plain, GetParam().encoding), "Quarnel 1.0");
    // One byte per character at most: 11 characters need 11 bytes, and the terminator is not
    // counted.
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(11, GetParam().encoding), 11);
    CFRelease(plain);
    CFStringRef wide = CFStringCreateWithCString(nullptr, "日本", kCFStringEncodingUTF8);
    // Sixteen bytes are more than two characters could need here, so the failure below comes from
    // the characters and not from lack of room.
    char buffer[16];
    EXPECT_FALSE(CFStringGetCString(wide, buffer, sizeof buffer, GetParam().encoding));
    // There is no stored text in this encoding to point to, so the caller gets null and has to
    // handle it.
    EXPECT_EQ(CFStringGetCStringPtr(wide, GetParam().encoding), nullptr);
    CFRelease(wide);
}

// The rows include bytes whose meaning differs: 0x80 is Ä in Mac OS Roman but the control
// character U+0080 in ISO Latin-1, while Ä sits at 0xC4 there.
INSTANTIATE_TEST_SUITE_P(Encodings, EightBitEncoding,
                         testing::Values(EightBit{"MacRoman",
                                                  kCFStringEncodingMacRoman,
                                                  {{0x41, "A"},
                                                   {0x80, "Ä"},
                                                   {0xA5, "•"},
                                                   {0xCA, "\u00A0"},
                                                   {0xDB, "€"},
                                                   {0xDE, "ﬁ"},
                                                   {0xF0, "\uF8FF"},
                                                   {0xFF, "ˇ"}}},
                                         EightBit{"ISOLatin1",
                                                  kCFStringEncodingISOLatin1,
                                                  {{0x41, "A"},
                                                   {0x80, "\u0080"},
                                                   {0xA0, "\u00A0"},
                                                   {0xA9, "©"},
                                                   {0xC4, "Ä"},
                                                   {0xDF, "ß"},
                                                   {0xE9, "é"},
                                                   {0xFF, "ÿ"}}}),
                         [](const auto& p) { return std::string(p.param.name); });

// Guards against both encodings being served by one table. The euro sign has byte 0xDB in Mac OS
// Roman but no place in ISO Latin-1, and é is 0x8E in one and 0xE9 in the other.
TEST(EightBitEncoding, TheTablesDiffer)
{
    CFStringRef euro = CFStringCreateWithCString(nullptr, "€", kCFStringEncodingUTF8);
    char byte[4];
    EXPECT_FALSE(CFStringGetCString(euro, byte, sizeof byte, kCFStringEncodingISOLatin1));
    CFRelease(euro);
    CFStringRef e = CFStringCreateWithCString(nullptr, "é", kCFStringEncodingUTF8);
    ASSERT_TRUE(CFStringGetCString(e, byte, sizeof byte, kCFStringEncodingMacRoman));
    EXPECT_EQ(static_cast<unsigned char>(byte[0]), 0x8E);
    ASSERT_TRUE(CFStringGetCString(e, byte, sizeof byte, kCFStringEncodingISOLatin1));
    EXPECT_EQ(static_cast<unsigned char>(byte[0]), 0xE9);
    CFRelease(e);
}
} // namespace
