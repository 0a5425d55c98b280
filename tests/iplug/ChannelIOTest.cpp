/*
 * Checks how a channel layout text is parsed into bus lists, and the counts computed from them.
 * Layouts are separated by blanks, a dash parts inputs from outputs, and dots part the buses of
 * one side. One table holds texts that must parse and another holds texts that must be refused; a
 * last test queries parsed layouts by bus and in total.
 */
#include "IPlugChannelIO.h"

#include <gtest/gtest.h>

#include <vector>

using iplug::IOConfig;
using iplug::kInput;
using iplug::kOutput;

namespace
{
struct ParseCase
{
    const char* text;
    // Both lists need one entry per layout: the loop indexes outBuses by the layout count that was
    // checked against inBuses alone.
    std::vector<std::vector<int>> inBuses;  // per layout
    std::vector<std::vector<int>> outBuses; // per layout
};

class ParseChannelIO : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseChannelIO, GivesTheBusesOfEveryLayout)
{
    const ParseCase& c = GetParam();
    std::vector<IOConfig> configs;
    ASSERT_TRUE(iplug::ParseChannelIOStr(c.text, configs));
    ASSERT_EQ(configs.size(), c.inBuses.size());
    for (std::size_t i = 0; i < configs.size(); ++i)
    {
        EXPECT_EQ(configs[i].mInBuses, c.inBuses[i]) << i;
        EXPECT_EQ(configs[i].mOutBuses, c.outBuses[i]) << i;
    }
}

// "2-2.2 2-2" gives two layouts: one input bus of 2 with two output buses of 2, then a plain 2 in,
// 2 out. The third text shows that extra blanks are ignored and that 0 is a valid channel count.
INSTANTIATE_TEST_SUITE_P(Texts, ParseChannelIO,
                         ::testing::Values(ParseCase{"2-2.2 2-2", {{2}, {2}}, {{2, 2}, {2}}},
                                           ParseCase{"1-1", {{1}}, {{1}}},
                                           ParseCase{" 0-2  2.1-6.2.2 ", {{0}, {2, 1}}, {{2}, {6, 2, 2}}},
                                           ParseCase{"12-16", {{12}}, {{16}}}));

class ParseChannelIOMalformed : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ParseChannelIOMalformed, IsRefusedAndLeavesNoLayout)
{
    // Starts with three layouts, so an empty result proves that a refusal clears what was there.
    std::vector<IOConfig> configs(3);
    EXPECT_FALSE(iplug::ParseChannelIOStr(GetParam(), configs));
    EXPECT_TRUE(configs.empty());
}

// One bad layout spoils the whole text: "2-2 x" is refused although its first layout is well
// formed.
INSTANTIATE_TEST_SUITE_P(Texts, ParseChannelIOMalformed,
                         ::testing::Values(nullptr, "", "   ", "2", "2-", "-2", "2-2.", "2-.2", "a-b",
                                           "2-2-2", "2-2 x", "2-2,2", "1000-2"));

TEST(IOConfig, ChannelCountsPerBusAndInTotal)
{
    std::vector<IOConfig> configs;
    ASSERT_TRUE(iplug::ParseChannelIOStr("2-2.2 2-2", configs));
    EXPECT_EQ(configs[0].NBuses(kInput), 1);
    EXPECT_EQ(configs[0].NBuses(kOutput), 2);
    EXPECT_EQ(configs[0].NChansOnBus(kOutput, 1), 2);
    // The second layout has a single output bus, so bus 1 is out of range and counts as 0
    // channels, as does a negative index.
    EXPECT_EQ(configs[1].NChansOnBus(kOutput, 1), 0);
    EXPECT_EQ(configs[1].NChansOnBus(kOutput, -1), 0);
    EXPECT_EQ(configs[0].GetTotalNChannels(kInput), 2);
    EXPECT_EQ(configs[0].GetTotalNChannels(kOutput), 4);
    EXPECT_EQ(configs[1].GetTotalNChannels(kOutput), 2);
}
} // namespace
