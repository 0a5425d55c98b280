/*
 * Unpacks a 32-bit code from its top byte down, replacing bytes outside printable ASCII with '?'.
 */
#include "FourCC.h"

namespace auhost
{

std::string FourCCText(uint32_t code)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
    {
        const auto c = static_cast<char>((code >> (24 - 8 * i)) & 0xff);
        text[static_cast<size_t>(i)] = (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return text;
}

} // namespace auhost
