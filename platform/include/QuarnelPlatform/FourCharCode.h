// Four-character codes (OSType) from text, for the stand-in's libraries, hosts and tests (C++ only).
#pragma once

#include <MacTypes.h>

#include <optional>
#include <string_view>

namespace quarnel
{
// The code of exactly four bytes, the first in the most significant byte; none for any other length.
constexpr std::optional<OSType> ParseFourCharCode(std::string_view text)
{
    if (text.size() != 4)
        return std::nullopt;
    OSType code = 0;
    for (const char c : text)
        code = (code << 8) | static_cast<unsigned char>(c);
    return code;
}
} // namespace quarnel
