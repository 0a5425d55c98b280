/*
 * Pins the parameter table that other layers read by index. One test walks all rows for the rules
 * they share, and the other fixes single texts and limits. A change to the order, an identifier or
 * a pinned value fails here and has to be carried through to whatever relies on it.
 */
#include "ParamTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(ParamTable, RowsDescribeTheNineParametersInIndexOrder)
{
    // The position in this list is the parameter index, so swapping two rows of the table fails
    // even if both are intact.
    const char* identifiers[kParamCount] = {"modeIn",      "flipIn",    "frequencyIn",
                                            "attackIn",    "sustainIn", "sensitivityIn",
                                            "thresholdIn", "releaseIn", "stereoLinkLsIn"};
    for (int k = 0; k < kParamCount; ++k)
    {
        const ParamSpec& row = ParamSpecTable[static_cast<size_t>(k)];
        SCOPED_TRACE(identifiers[k]);
        EXPECT_STREQ(row.identifier, identifiers[k]);
        EXPECT_TRUE(row.automatable);
        EXPECT_FALSE(row.toggle);
        EXPECT_FALSE(row.hidden);
        EXPECT_EQ(row.step, 1.0f);
        EXPECT_LE(row.rangeMin, row.defaultValue);
        EXPECT_LE(row.defaultValue, row.rangeMax);
        // Texts are never null, and every number is a whole number, exact in float.
        ASSERT_NE(row.name, nullptr);
        ASSERT_NE(row.unit, nullptr);
        ASSERT_NE(row.group, nullptr);
        ASSERT_NE(row.valueTexts, nullptr);
        for (const float v : {row.rangeMin, row.rangeMax, row.defaultValue})
        {
            // The limits and the default must equal their own floor; a default of 0.5 would fail.
            EXPECT_EQ(v, std::floor(v));
        }
    }
}

TEST(ParamTable, ValuesThatOtherLayersDependOn)
{
    EXPECT_STREQ(ParamSpecTable[kModeIn].valueTexts, "C&S|L&H|A&S|L&S");
    EXPECT_STREQ(ParamSpecTable[kModeIn].group, "GroupSelect");
    EXPECT_STREQ(ParamSpecTable[kFlipIn].valueTexts, "Off|On");
    EXPECT_STREQ(ParamSpecTable[kFlipIn].group, "");
    // Starts at the third row because the two before it, mode and flip, are the ones with named
    // values, separated by bars.
    for (int k = kFrequencyIn; k < kParamCount; ++k)
    {
        EXPECT_STREQ(ParamSpecTable[static_cast<size_t>(k)].valueTexts, "");
    }
    EXPECT_EQ(ParamSpecTable[kReleaseIn].rangeMax, 999.0f); // Release stops at 999, not 1000
    EXPECT_EQ(ParamSpecTable[kThresholdIn].rangeMin, -50.0f);
    EXPECT_EQ(ParamSpecTable[kThresholdIn].defaultValue, -30.0f);
    EXPECT_STREQ(ParamSpecTable[kFrequencyIn].unit, "Hz");
    EXPECT_STREQ(ParamSpecTable[kSensitivityIn].unit, "dB");
    EXPECT_STREQ(ParamSpecTable[kStereoLinkLsIn].unit, "%");
}
