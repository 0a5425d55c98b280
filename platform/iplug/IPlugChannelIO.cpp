/*
 * Turns a channel-configuration text into layout records and answers channel counts from them.
 * ParseChannelIOStr cuts the text at blanks, ParseConfig splits each piece at its dash, and
 * ParseBuses reads the counts on either side. A failure in one layout travels up as false and
 * empties the whole list.
 */
#include "IPlugChannelIO.h"

#include <cctype>
#include <string_view>

namespace iplug
{
int IOConfig::NChansOnBus(ERoute route, int bus) const
{
    const std::vector<int>& buses = Buses(route);
    if (bus < 0 || bus >= static_cast<int>(buses.size()))
        return 0;
    return buses[static_cast<std::size_t>(bus)];
}

int IOConfig::GetTotalNChannels(ERoute route) const
{
    int total = 0;
    for (int channels : Buses(route))
        total += channels;
    return total;
}

namespace
{
constexpr int kMaxChannelsPerBus = 64;

// "2.2" -> {2, 2}. Every bus needs at least one digit.
bool ParseBuses(std::string_view text, std::vector<int>& buses)
{
    buses.clear();
    std::size_t pos = 0;
    while (true)
    {
        int channels = 0;
        std::size_t digits = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
        {
            channels = channels * 10 + (text[pos] - '0');
            // Tested after each digit, so a long run of digits stops before channels can overflow:
            // "999" fails at 99.
            if (channels > kMaxChannelsPerBus)
                return false;
            ++pos;
            ++digits;
        }
        if (digits == 0)
            return false;
        buses.push_back(channels);
        if (pos == text.size())
            return true;
        if (text[pos] != '.')
            return false;
        // Another count must follow the dot: "2." comes round with no digits left and is refused.
        ++pos;
    }
}

bool ParseConfig(std::string_view token, IOConfig& config)
{
    // Only the first dash splits. In "2-2-2" the second one lands in the output part, where
    // ParseBuses refuses it.
    const std::size_t dash = token.find('-');
    if (dash == std::string_view::npos)
        return false;
    return ParseBuses(token.substr(0, dash), config.mInBuses) &&
           ParseBuses(token.substr(dash + 1), config.mOutBuses);
}
} // namespace

bool ParseChannelIOStr(const char* text, std::vector<IOConfig>& configs)
{
    configs.clear();
    if (!text)
        return false;
    const std::string_view all(text);
    std::size_t pos = 0;
    while (pos < all.size())
    {
        if (all[pos] == ' ')
        {
            ++pos;
            continue;
        }
        std::size_t end = all.find(' ', pos);
        if (end == std::string_view::npos)
            end = all.size();
        IOConfig config;
        if (!ParseConfig(all.substr(pos, end - pos), config))
        {
            configs.clear();
            return false;
        }
        configs.push_back(std::move(config));
        pos = end;
    }
    return !configs.empty();
}
} // namespace iplug
