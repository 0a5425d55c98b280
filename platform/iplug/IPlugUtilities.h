// Small helpers for identity codes.
#pragma once

#include <QuarnelPlatform/FourCharCode.h>

#include <cstdint>
#include <string_view>

namespace iplug
{
// Packs a four-character code with the first character in the most significant byte.
constexpr int32_t FourCC(const char (&code)[5])
{
    return static_cast<int32_t>(quarnel::ParseFourCharCode(std::string_view(code, 4)).value());
}

// major << 16 | minor << 8 | revision
constexpr int32_t PackVersion(int major, int minor, int revision)
{
    return (major << 16) | (minor << 8) | revision;
}
} // namespace iplug
