// Descriptions of objects for CFCopyDescription and CFShow, made through the public calls of each type.
#include "CFRuntime.h"

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Containers deeper than this are described as "...", so a container that holds itself still ends.
constexpr int kMaxDepth = 64;

std::string Address(CFTypeRef cf)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", cf);
    return text;
}

std::string Header(const char* type, CFTypeRef cf)
{
    return std::string("<") + type + " " + Address(cf) + ">";
}

std::string Indent(int depth)
{
    return std::string(static_cast<std::size_t>(depth) + 1, '\t');
}

std::string Describe(CFTypeRef cf, int depth);

std::string DescribeNumber(CFNumberRef number)
{
    char text[64];
    if (CFNumberIsFloatType(number))
    {
        double value = 0.0;
        CFNumberGetValue(number, kCFNumberFloat64Type, &value);
        std::snprintf(text, sizeof text, "%.17g", value);
    }
    else
    {
        long long value = 0;
        CFNumberGetValue(number, kCFNumberSInt64Type, &value);
        std::snprintf(text, sizeof text, "%lld", value);
    }
    return Header("CFNumber", number) + "{value = " + text + "}";
}

std::string DescribeData(CFDataRef data)
{
    const CFIndex length = CFDataGetLength(data);
    std::string hex;
    const UInt8* bytes = CFDataGetBytePtr(data);
    // As the real platform does, only the first bytes of long data are shown.
    const CFIndex shown = length < 24 ? length : 24;
    for (CFIndex i = 0; i < shown; ++i)
    {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        hex += pair;
    }
    return Header("CFData", data) + "{length = " + std::to_string(length) + ", bytes = 0x" + hex +
           (shown < length ? "...}" : "}");
}

std::string DescribeArray(CFArrayRef array, int depth)
{
    const CFIndex count = CFArrayGetCount(array);
    std::string text = Header("CFArray", array) + "{count = " + std::to_string(count) + ", values = (\n";
    for (CFIndex i = 0; i < count; ++i)
        text += Indent(depth) + std::to_string(i) + " : " +
                Describe(CFArrayGetValueAtIndex(array, i), depth + 1) + "\n";
    return text + Indent(depth - 1) + ")}";
}

std::string DescribeDictionary(CFDictionaryRef dict, int depth)
{
    const CFIndex count = CFDictionaryGetCount(dict);
    std::vector<const void*> keys(static_cast<std::size_t>(count)), values(static_cast<std::size_t>(count));
    CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    std::string text = Header("CFDictionary", dict) + "{count = " + std::to_string(count) + ", entries =>\n";
    for (std::size_t i = 0; i < keys.size(); ++i)
        text += Indent(depth) + std::to_string(i) + " : " + Describe(keys[i], depth + 1) + " = " +
                Describe(values[i], depth + 1) + "\n";
    return text + Indent(depth - 1) + "}";
}

std::string Describe(CFTypeRef cf, int depth)
{
    if (cf == nullptr)
        return "(null)";
    if (depth > kMaxDepth)
        return "...";
    const CFTypeID type = CFGetTypeID(cf);
    if (type == CFStringGetTypeID())
        return "\"" + quarnel::cf::StringText(static_cast<CFStringRef>(cf)) + "\"";
    if (type == CFNumberGetTypeID())
        return DescribeNumber(static_cast<CFNumberRef>(cf));
    if (type == CFBooleanGetTypeID())
        return Header("CFBoolean", cf) +
               "{value = " + (CFBooleanGetValue(static_cast<CFBooleanRef>(cf)) ? "true" : "false") + "}";
    if (type == CFDataGetTypeID())
        return DescribeData(static_cast<CFDataRef>(cf));
    if (type == CFDateGetTypeID())
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", CFDateGetAbsoluteTime(static_cast<CFDateRef>(cf)));
        return Header("CFDate", cf) + "{time = " + text + "}";
    }
    if (type == CFArrayGetTypeID())
        return DescribeArray(static_cast<CFArrayRef>(cf), depth);
    if (type == CFDictionaryGetTypeID())
        return DescribeDictionary(static_cast<CFDictionaryRef>(cf), depth);
    if (type == CFErrorGetTypeID())
    {
        CFStringRef description = CFErrorCopyDescription(static_cast<CFErrorRef>(cf));
        const std::string text = Header("CFError", cf) + "{domain = NSCocoaErrorDomain, code = " +
                                 std::to_string(CFErrorGetCode(static_cast<CFErrorRef>(cf))) +
                                 ", description = \"" + quarnel::cf::StringText(description) + "\"}";
        CFRelease(description);
        return text;
    }
    if (type == CFURLGetTypeID())
    {
        UInt8 path[PATH_MAX + 1] = {};
        CFURLGetFileSystemRepresentation(static_cast<CFURLRef>(cf), true, path, sizeof path);
        return Header("CFURL", cf) + "{path = " + reinterpret_cast<const char*>(path) + "}";
    }
    if (type == CFBundleGetTypeID())
        return Header("CFBundle", cf) + "{identifier = " +
               quarnel::cf::StringText(
                   CFBundleGetIdentifier(static_cast<CFBundleRef>(const_cast<void*>(cf)))) +
               "}";
    return Header("CFType", cf);
}
} // namespace

extern "C"
{
    CFStringRef CFCopyDescription(CFTypeRef cf)
    {
        if (cf == nullptr)
            return nullptr;
        const CFTypeID type = CFGetTypeID(cf);
        if (type == CFStringGetTypeID())
            return quarnel::cf::MakeString(Header("CFString", cf) + "{contents = " + Describe(cf, 1) + "}");
        return quarnel::cf::MakeString(Describe(cf, 1));
    }

    void CFShow(CFTypeRef obj)
    {
        std::string text;
        if (obj != nullptr && CFGetTypeID(obj) == CFStringGetTypeID())
            text = quarnel::cf::StringText(static_cast<CFStringRef>(obj));
        else
            text = Describe(obj, 1);
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}
