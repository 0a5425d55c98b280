/*
 * Checks the texts that FormatFrequency and FormatAttack write. The string starts as "stale" in
 * each test, so old content left in it fails the comparison.
 */
#include "ParamDisplay.h"

#include <gtest/gtest.h>

namespace
{
struct TextCase
{
    double value;
    const char* text;
};

class FormatFrequencyTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(FormatFrequencyTest, WholeHertzThenWholeKilohertz)
{
    WDL_String text("stale");
    FormatFrequency(GetParam().value, text);
    EXPECT_STREQ(text.Get(), GetParam().text);
}

// The unit is chosen before rounding: 999.5 gives 1000 Hz, 1000.0 gives 1 kHz. Halves go to the
// even number, so 1500 and 2500 both show 2 kHz. The last text ends after seven characters.
INSTANTIATE_TEST_SUITE_P(Values, FormatFrequencyTest,
                         ::testing::Values(TextCase{20.0, "20 Hz"}, TextCase{999.4, "999 Hz"},
                                           TextCase{999.5, "1000 Hz"}, TextCase{1000.0, "1 kHz"},
                                           TextCase{1499.0, "1 kHz"}, TextCase{1500.0, "2 kHz"},
                                           TextCase{2500.0, "2 kHz"}, TextCase{14500.0, "14 kHz"},
                                           TextCase{20000.0, "20 kHz"}, TextCase{123456789.0, "123457 "}));

class FormatAttackTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(FormatAttackTest, ValuePlusFourAsWholeNumber)
{
    WDL_String text("stale");
    FormatAttack(GetParam().value, text);
    EXPECT_STREQ(text.Get(), GetParam().text);
}

// 10.5 + 4 = 14.5 shows 14 and 11.5 + 4 = 15.5 shows 16, halves to even; 2004 is cut to three
// characters.
INSTANTIATE_TEST_SUITE_P(Values, FormatAttackTest,
                         ::testing::Values(TextCase{4.0, "8"}, TextCase{10.5, "14"}, TextCase{11.5, "16"},
                                           TextCase{26.0, "30"}, TextCase{2000.0, "200"}));
} // namespace
