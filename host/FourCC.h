// Four-character codes (OSType): first character in the most significant byte.
#pragma once

#include <cstdint>
#include <string>

namespace auhost
{

std::string FourCCText(uint32_t code); // 0x61756678 -> "aufx"

} // namespace auhost
