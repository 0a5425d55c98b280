// Four-character codes (OSType): first character in the most significant byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace auhost
{

std::string FourCCText(uint32_t code);                        // 0x61756678 -> "aufx"
std::optional<uint32_t> ParseFourCC(const std::string& text); // exactly four characters

} // namespace auhost
