/*
 * Pins down how WDL_String limits text: a positive maximum cuts what a call writes or appends, and
 * a zero passed to SetFormatted leaves the length unlimited. A table of rows drives one
 * parameterised test, and plain tests cover appending, null input and long output.
 */
#include "WDL_String.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct FormatCase
{
    // Zero means no limit: with 0 all of "123456 Hz" is expected, while 7 cuts "10000 Hz" to
    // "10000 H".
    int maxLength;
    double value;
    const char* expected;
};

class WDLStringFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(WDLStringFormat, CutsTheResultToMaxLength)
{
    const FormatCase& c = GetParam();
    WDL_String text("previous");
    text.SetFormatted(c.maxLength, "%.0f Hz", c.value);
    EXPECT_STREQ(text.Get(), c.expected);
    EXPECT_EQ(text.GetLength(), static_cast<int>(std::string(c.expected).size()));
}

INSTANTIATE_TEST_SUITE_P(Lengths, WDLStringFormat,
                         ::testing::Values(FormatCase{7, 20.0, "20 Hz"}, FormatCase{7, 1000.0, "1000 Hz"},
                                           FormatCase{7, 10000.0, "10000 H"}, FormatCase{3, 20.0, "20 "},
                                           FormatCase{1, 20.0, "2"}, FormatCase{0, 123456.0, "123456 Hz"}));

TEST(WDLString, AppendFormattedCutsOnlyTheAppendedPart)
{
    WDL_String text("ab");
    // The limit counts appended characters only: three digits join the two letters already there,
    // giving five.
    text.AppendFormatted(3, "%d", 123456);
    EXPECT_STREQ(text.Get(), "ab123");
}

TEST(WDLString, SetAndAppendHonourMaxLength)
{
    WDL_String text;
    EXPECT_STREQ(text.Get(), "");
    text.Set("abcdef", 4);
    EXPECT_STREQ(text.Get(), "abcd");
    text.Append("xyz", 1);
    EXPECT_STREQ(text.Get(), "abcdx");
    text.Set(nullptr);
    EXPECT_STREQ(text.Get(), "");
    EXPECT_EQ(text.GetLength(), 0);
}

TEST(WDLString, LongFormattedTextIsNotTruncatedWithoutLimit)
{
    const std::string longText(300, 'q');
    WDL_String text;
    text.SetFormatted(0, "%s!", longText.c_str());
    EXPECT_EQ(text.GetLength(), 301);
    EXPECT_EQ(text.Get()[300], '!');
}
} // namespace
