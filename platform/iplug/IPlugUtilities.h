// Small helpers for identity codes.
#pragma once

#include <cstdint>

namespace iplug
{
// Packs a four-character code with the first character in the most significant byte.
constexpr int32_t FourCC(const char (&code)[5])
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}

// major << 16 | minor << 8 | revision
constexpr int32_t PackVersion(int major, int minor, int revision)
{
    return (major << 16) | (minor << 8) | revision;
}
} // namespace iplug
