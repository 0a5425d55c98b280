/*
 * Converts property lists between CoreFoundation objects and libplist nodes and moves them to and
 * from files. Writing sends the object tree through ToPlist, turns it into XML and passes the text
 * to WriteFileSafely. Reading collects the whole file in memory, lets libplist parse it and
 * rebuilds the tree through FromPlist. Both converters call themselves for nested containers and
 * end in a Failure at a type they do not handle. What they return belongs to the caller.
 */
#include "Preset.h"

#include "Failure.h"
#include "SafeFile.h"

#include <plist/plist.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <unistd.h>
#include <vector>

namespace auhost
{
namespace
{

// A plist_t is a plain void pointer, so unique_ptr<void> can own one. plist_free also frees the
// child nodes, so only the root of a tree needs an owner.
struct PlistDeleter
{
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// CoreFoundation -> libplist. Throws Failure for a type without a property-list form.
plist_t ToPlist(CFTypeRef value)
{
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFDictionaryGetTypeID())
    {
        const auto dict = static_cast<CFDictionaryRef>(value);
        const CFIndex count = CFDictionaryGetCount(dict);
        std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
        CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
        // Owned while the children are converted, because a nested value without a property-list
        // form throws from inside the loop.
        PlistPtr node(plist_new_dict());
        for (CFIndex i = 0; i < count; ++i)
        {
            const auto key = static_cast<CFTypeRef>(keys[static_cast<size_t>(i)]);
            if (CFGetTypeID(key) != CFStringGetTypeID())
                throw Failure("the unit's state has a dictionary key that is not a text");
            plist_t item = ToPlist(values[static_cast<size_t>(i)]);
            // The dictionary node takes over item, which must not be freed separately.
            plist_dict_set_item(node.get(), ToStdString(static_cast<CFStringRef>(key)).c_str(), item);
        }
        return node.release();
    }
    if (type == CFArrayGetTypeID())
    {
        const auto array = static_cast<CFArrayRef>(value);
        PlistPtr node(plist_new_array());
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
            plist_array_append_item(node.get(), ToPlist(CFArrayGetValueAtIndex(array, i)));
        return node.release();
    }
    if (type == CFStringGetTypeID())
        return plist_new_string(ToStdString(static_cast<CFStringRef>(value)).c_str());
    if (type == CFDataGetTypeID())
    {
        const auto data = static_cast<CFDataRef>(value);
        return plist_new_data(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                              static_cast<uint64_t>(CFDataGetLength(data)));
    }
    if (type == CFNumberGetTypeID())
    {
        const auto number = static_cast<CFNumberRef>(value);
        // Floating-point and integer numbers stay apart, so 1.0 is written as a real and does not
        // come back as an integer.
        if (CFNumberIsFloatType(number))
        {
            double real = 0.0;
            CFNumberGetValue(number, kCFNumberFloat64Type, &real);
            return plist_new_real(real);
        }
        int64_t integer = 0;
        CFNumberGetValue(number, kCFNumberSInt64Type, &integer);
        // libplist keeps integers as 64 bits and writes them signed.
        return plist_new_uint(static_cast<uint64_t>(integer));
    }
    throw Failure("the unit's state holds a value that has no property-list form");
}

// libplist -> CoreFoundation. Throws Failure (with `path`) for a type CoreFoundation here cannot carry.
CFTypeRef FromPlist(plist_t node, const std::string& path)
{
    switch (plist_get_node_type(node))
    {
    case PLIST_DICT:
    {
        CfRef<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
            kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        // libplist allocates the iterator and leaves freeing it to the caller; the guard also does
        // so when a nested FromPlist throws.
        std::unique_ptr<void, decltype(&free)> iterGuard(it, &free);
        for (;;)
        {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            // A null item marks the end of the dictionary; free accepts the key even when it is
            // null.
            if (item == nullptr)
            {
                free(key);
                break;
            }
            CfRef<CFStringRef> cfKey(
                CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8));
            // Freed before the nested conversion, which may throw. cfKey has its own copy of the
            // text.
            free(key);
            CfRef<CFTypeRef> cfValue(FromPlist(item, path));
            if (cfKey.get() == nullptr)
                throw Failure(path + " is not a valid preset: a key is not UTF-8 text");
            // The dictionary's callbacks retain key and value, so both CfRefs can drop their own
            // references at the end of each round.
            CFDictionarySetValue(dict.get(), cfKey.get(), cfValue.get());
        }
        return dict.release();
    }
    case PLIST_ARRAY:
    {
        CfRef<CFMutableArrayRef> array(CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
        for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
        {
            CfRef<CFTypeRef> item(FromPlist(plist_array_get_item(node, i), path));
            // The array retains the item as well; the CfRef gives up only the reference made by
            // FromPlist.
            CFArrayAppendValue(array.get(), item.get());
        }
        return array.release();
    }
    case PLIST_STRING:
    {
        char* text = nullptr;
        plist_get_string_val(node, &text);
        CFStringRef string =
            CFStringCreateWithCString(kCFAllocatorDefault, text ? text : "", kCFStringEncodingUTF8);
        // Freed before the null check, so the throw for invalid UTF-8 does not leak it.
        free(text);
        if (string == nullptr)
            throw Failure(path + " is not a valid preset: a text is not UTF-8");
        return string;
    }
    case PLIST_DATA:
    {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        // CFDataCreate copies the bytes, which is why libplist's buffer can be freed right after.
        CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes),
                                      static_cast<CFIndex>(length));
        free(bytes);
        return data;
    }
    case PLIST_UINT:
    {
        uint64_t raw = 0;
        plist_get_uint_val(node, &raw);
        // Reverses the cast made in ToPlist: -1 is stored there as the largest unsigned 64-bit
        // value and becomes -1 again here.
        const auto value = static_cast<int64_t>(raw);
        // Integers that fit are made as 32-bit numbers, the others as 64-bit ones: 2147483647 is
        // still 32-bit, 2147483648 is not.
        if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())
        {
            const auto small = static_cast<int32_t>(value);
            return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &small);
        }
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &value);
    }
    case PLIST_REAL:
    {
        double value = 0.0;
        plist_get_real_val(node, &value);
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat64Type, &value);
    }
    default:
        throw Failure(path + " is not a valid preset: it holds a value type auhost cannot pass on "
                             "(only dictionaries, arrays, texts, numbers and data)");
    }
}

} // namespace

std::string PresetToXml(CFPropertyListRef classInfo)
{
    // Owns the tree, so it is freed on the throw below as well as on return.
    PlistPtr root(ToPlist(classInfo));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (xml == nullptr)
        throw Failure("the unit's state could not be written as a property list");
    // Copied by length; the buffer is libplist's and goes back through its own free function.
    std::string text(xml, length);
    plist_to_xml_free(xml);
    return text;
}

CfRef<CFPropertyListRef> PresetFromBytes(const std::string& bytes, const std::string& path)
{
    plist_t raw = nullptr;
    // libplist takes a 32-bit length. Empty or larger input is not parsed, so raw stays null and
    // the input is reported as not a property list.
    if (!bytes.empty() && bytes.size() <= std::numeric_limits<uint32_t>::max())
        plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
    PlistPtr root(raw);
    if (root == nullptr)
        throw Failure(path + " is not a property list");
    if (plist_get_node_type(root.get()) != PLIST_DICT)
        throw Failure(path + " is not a valid preset: its top level is not a dictionary");
    return CfRef<CFPropertyListRef>(FromPlist(root.get(), path));
}

void WritePresetFile(const std::string& path, CFPropertyListRef classInfo)
{
    WriteFileSafely(path, PresetToXml(classInfo));
}

CfRef<CFPropertyListRef> ReadPresetFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        throw Failure("cannot read " + path + ": " + std::strerror(errno));
    std::string bytes;
    char chunk[65536];
    for (;;)
    {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        // A signal can interrupt the read before any data arrives; the same read is then tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            // Saved first, because close may change errno before the message is built.
            const int error = errno;
            close(fd);
            throw Failure("cannot read " + path + ": " + std::strerror(error));
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    return PresetFromBytes(bytes, path);
}

} // namespace auhost
