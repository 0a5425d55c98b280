#include "CfUtil.h"

#include <vector>

namespace auhost
{

std::string ToStdString(CFStringRef text)
{
    if (text == nullptr)
        return {};
    // UTF-16 units to UTF-8 bytes: at most 3 bytes per unit, plus the terminator.
    const CFIndex size = CFStringGetLength(text) * 3 + 1;
    std::vector<char> buffer(static_cast<size_t>(size));
    if (!CFStringGetCString(text, buffer.data(), size, kCFStringEncodingUTF8))
        return {};
    return std::string(buffer.data());
}

CFOwned<CFStringRef> MakeCfString(const std::string& text)
{
    return CFOwned<CFStringRef>(
        CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8));
}

} // namespace auhost
