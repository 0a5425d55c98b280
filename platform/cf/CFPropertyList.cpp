// Property lists to and from XML or binary bytes, through libplist and within the process's limits.
#include "CFRuntime.h"
#include "PropertyListReader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using quarnel::cf::kMaxPropertyListNesting;

// Frees a node with everything below it, so an early return drops a half-built tree. A node that
// has been added to a parent belongs to the parent and must not be held by a PlistPtr as well.
struct PlistDeleter
{
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Gives back one reference. unique_ptr does not call its deleter for null, so CFRelease is not
// reached with a null pointer from here.
struct CFDeleter
{
    void operator()(const void* cf) const { CFRelease(cf); }
};
using CFPtr = std::unique_ptr<const void, CFDeleter>;

// CoreFoundation -> libplist; null with `problem` set when the tree has no form in a property list.
plist_t ToPlist(CFTypeRef value, int depth, std::string& problem)
{
    const CFTypeID type = CFGetTypeID(value);
    const bool container = type == CFDictionaryGetTypeID() || type == CFArrayGetTypeID();
    // The root has depth 0, so exactly kMaxPropertyListNesting containers may lie inside one
    // another. Scalars are not counted. The check also bounds the recursion, and it ends the
    // descent if a container holds itself.
    if (container && depth >= kMaxPropertyListNesting)
    {
        problem = "the property list nests arrays and dictionaries deeper than " +
                  std::to_string(kMaxPropertyListNesting) + " levels";
        return nullptr;
    }
    if (type == CFDictionaryGetTypeID())
    {
        const auto dict = static_cast<CFDictionaryRef>(value);
        const auto count = static_cast<std::size_t>(CFDictionaryGetCount(dict));
        // The arrays are sized from the count beforehand, as CFDictionaryGetKeysAndValues writes
        // that many entries. The pointers are borrowed, and the dictionary must not change while
        // they are in use.
        std::vector<const void*> keys(count), values(count);
        CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
        PlistPtr node(plist_new_dict());
        for (std::size_t i = 0; i < count; ++i)
        {
            if (CFGetTypeID(keys[i]) != CFStringGetTypeID())
            {
                problem = "a dictionary key is not a string";
                return nullptr;
            }
            // The child is complete before it is attached. If it fails, problem is already set and
            // node frees the siblings added so far. Once attached, item belongs to node, so it is
            // held as a plain pointer.
            plist_t item = ToPlist(values[i], depth + 1, problem);
            if (item == nullptr)
                return nullptr;
            plist_dict_set_item(node.get(),
                                quarnel::cf::StringText(static_cast<CFStringRef>(keys[i])).c_str(), item);
        }
        return node.release();
    }
    if (type == CFArrayGetTypeID())
    {
        const auto array = static_cast<CFArrayRef>(value);
        PlistPtr node(plist_new_array());
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
        {
            plist_t item = ToPlist(CFArrayGetValueAtIndex(array, i), depth + 1, problem);
            if (item == nullptr)
                return nullptr;
            plist_array_append_item(node.get(), item);
        }
        return node.release();
    }
    if (type == CFStringGetTypeID())
        return plist_new_string(quarnel::cf::StringText(static_cast<CFStringRef>(value)).c_str());
    if (type == CFDataGetTypeID())
    {
        const auto data = static_cast<CFDataRef>(value);
        return plist_new_data(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                              static_cast<uint64_t>(CFDataGetLength(data)));
    }
    if (type == CFNumberGetTypeID())
    {
        const auto number = static_cast<CFNumberRef>(value);
        // The result depends on the number's kind, not on its value: a double 5.0 is written as a
        // real, an integer 5 as an integer.
        if (CFNumberIsFloatType(number))
        {
            double real = 0.0;
            CFNumberGetValue(number, kCFNumberFloat64Type, &real);
            return plist_new_real(real);
        }
        int64_t integer = 0;
        CFNumberGetValue(number, kCFNumberSInt64Type, &integer);
        // libplist keeps every integer in 64 bits and writes a negative one signed.
        return plist_new_uint(static_cast<uint64_t>(integer));
    }
    if (type == CFBooleanGetTypeID())
        return plist_new_bool(CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? 1 : 0);
    if (type == CFDateGetTypeID())
    {
        // libplist keeps a date as whole seconds (32 bits) and microseconds since 2001.
        const double time = CFDateGetAbsoluteTime(static_cast<CFDateRef>(value));
        // Floor, not truncation, keeps the microseconds non-negative for times before 2001: -0.25
        // gives -1 seconds and 750000 microseconds.
        const double seconds = std::floor(time);
        if (!std::isfinite(time) || seconds < std::numeric_limits<int32_t>::min() ||
            seconds > std::numeric_limits<int32_t>::max())
        {
            problem = "a date lies outside the years 1933 to 2069";
            return nullptr;
        }
        const auto micro = static_cast<int32_t>(std::lround((time - seconds) * 1e6));
        // Rounding can carry into the next second: 1.9999999 gives 1 second and 1000000
        // microseconds, which is written as 2 seconds and 0 microseconds.
        return micro >= 1000000 ? plist_new_date(static_cast<int32_t>(seconds) + 1, micro - 1000000)
                                : plist_new_date(static_cast<int32_t>(seconds), micro);
    }
    problem = "an object of a type that has no property-list form";
    return nullptr;
}

// libplist -> CoreFoundation; null with `problem` set for a node of a type outside property lists.
CFTypeRef FromPlist(plist_t node, std::string& problem)
{
    // The result is a reference the caller owns. This function has no depth check of its own, so
    // the tree must come from ReadPlistBytes, which refuses deep nesting before the recursion
    // starts.
    switch (plist_get_node_type(node))
    {
    case PLIST_DICT:
    {
        CFPtr dict(CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                             &kCFTypeDictionaryValueCallBacks));
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        // The iterator is memory from libplist that the caller has to free; the guard covers the
        // early returns inside the loop too.
        const std::unique_ptr<void, decltype(&std::free)> iterGuard(it, &std::free);
        for (;;)
        {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            const std::unique_ptr<char, decltype(&std::free)> keyGuard(key, &std::free);
            // A null item marks the end of the dictionary. The guard for the key is set up before
            // this test and frees the copied text in each round.
            if (item == nullptr)
                break;
            CFPtr cfKey(CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8));
            if (cfKey == nullptr)
            {
                problem = "a key is not UTF-8 text";
                return nullptr;
            }
            CFPtr cfValue(FromPlist(item, problem));
            if (cfValue == nullptr)
                return nullptr;
            // The dictionary takes its own references through the type callbacks, and the two
            // CFPtr objects then drop the ones from creation, leaving the dictionary as the
            // holder. The const_cast is needed because CFPtr stores a pointer to const.
            CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(dict.get())),
                                 cfKey.get(), cfValue.get());
        }
        return dict.release();
    }
    case PLIST_ARRAY:
    {
        CFPtr array(CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
        for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
        {
            CFPtr item(FromPlist(plist_array_get_item(node, i), problem));
            if (item == nullptr)
                return nullptr;
            // The array retains the item for itself, so the reference in the CFPtr is released at
            // the end of the round.
            CFArrayAppendValue(static_cast<CFMutableArrayRef>(const_cast<void*>(array.get())), item.get());
        }
        return array.release();
    }
    case PLIST_STRING:
    {
        char* text = nullptr;
        plist_get_string_val(node, &text);
        const std::unique_ptr<char, decltype(&std::free)> textGuard(text, &std::free);
        CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, text != nullptr ? text : "",
                                                       kCFStringEncodingUTF8);
        if (string == nullptr)
            problem = "a string is not UTF-8 text";
        return string;
    }
    case PLIST_DATA:
    {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        const std::unique_ptr<char, decltype(&std::free)> bytesGuard(bytes, &std::free);
        return CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes),
                            static_cast<CFIndex>(length));
    }
    case PLIST_UINT:
    {
        uint64_t raw = 0;
        plist_get_uint_val(node, &raw);
        // The cast brings back the sign of a negative integer, which libplist hands over as an
        // unsigned 64-bit pattern: 18446744073709551615 becomes -1.
        const auto value = static_cast<int64_t>(raw);
        // The narrowest of two widths is chosen by value: 2147483647 becomes an SInt32 number,
        // 2147483648 an SInt64 one. CFNumberGetType shows the difference, while equality and hash
        // do not.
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
    case PLIST_BOOLEAN:
    {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        // Shared immortal constants, so they are returned without a retain even though callers
        // release the result like any other.
        return value != 0 ? kCFBooleanTrue : kCFBooleanFalse;
    }
    case PLIST_DATE:
    {
        int32_t seconds = 0, micro = 0;
        plist_get_date_val(node, &seconds, &micro);
        // Undoes the split made in ToPlist: -1 seconds and 750000 microseconds give -0.25. The
        // division is done in double, so the fraction is kept.
        return CFDateCreate(kCFAllocatorDefault, static_cast<double>(seconds) + micro / 1e6);
    }
    default:
        problem = "it holds a value of a type outside property lists";
        return nullptr;
    }
}
} // namespace

extern "C"
{
    CFDataRef CFPropertyListCreateData(CFAllocatorRef, CFPropertyListRef propertyList,
                                       CFPropertyListFormat format, CFOptionFlags, CFErrorRef* error)
    {
        // Cleared at the start, so that after success the caller finds null and not an old
        // pointer.
        if (error != nullptr)
            *error = nullptr;
        if (format != kCFPropertyListXMLFormat_v1_0 && format != kCFPropertyListBinaryFormat_v1_0)
        {
            quarnel::cf::SetError(error, kCFPropertyListWriteStreamError,
                                  "Property lists are written in the XML and binary formats only.");
            return nullptr;
        }
        std::string problem;
        PlistPtr root(propertyList != nullptr ? ToPlist(propertyList, 0, problem) : nullptr);
        if (root == nullptr)
        {
            quarnel::cf::SetError(error, kCFPropertyListWriteStreamError,
                                  "The property list cannot be written: " +
                                      (problem.empty() ? std::string("it is null") : problem) + ".");
            // An empty problem text is how a null property list is recognised, since ToPlist is
            // not called for it.
            return nullptr;
        }
        char* bytes = nullptr;
        uint32_t length = 0;
        if (format == kCFPropertyListXMLFormat_v1_0)
            plist_to_xml(root.get(), &bytes, &length);
        else
            plist_to_bin(root.get(), &bytes, &length);
        if (bytes == nullptr)
        {
            quarnel::cf::SetError(error, kCFPropertyListWriteStreamError,
                                  "The property list cannot be written.");
            return nullptr;
        }
        CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes), length);
        // CFDataCreate has copied the bytes, so the buffer can go. It is returned through the
        // libplist function that matches the writer used above.
        if (format == kCFPropertyListXMLFormat_v1_0)
            plist_to_xml_free(bytes);
        else
            plist_to_bin_free(bytes);
        return data;
    }

    CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data, CFOptionFlags,
                                                   CFPropertyListFormat* format, CFErrorRef* error)
    {
        if (error != nullptr)
            *error = nullptr;
        // Every failure leaves through here, with the same error code. The lambda adds the closing
        // full stop, so the reasons are passed without one.
        auto refuse = [&](const std::string& why) -> CFPropertyListRef
        {
            quarnel::cf::SetError(error, kCFPropertyListReadCorruptError,
                                  "The data couldn't be read: " + why + ".");
            return nullptr;
        };
        if (data == nullptr || CFGetTypeID(data) != CFDataGetTypeID())
            return refuse("there is no data");
        // A view, not a copy: it borrows the bytes of data, which must stay alive and unchanged
        // until the format is determined at the end.
        const std::string_view bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                                     static_cast<std::size_t>(CFDataGetLength(data)));
        quarnel::cf::PlistProblem problem = quarnel::cf::PlistProblem::kNone;
        PlistPtr root(quarnel::cf::ReadPlistBytes(bytes, problem));
        // The limits are settled before FromPlist builds any object. This matters for binary
        // lists, where one stored object can be referenced many times: three levels of arrays,
        // each with ten references to the next, already expand to 1000 leaves.
        switch (problem)
        {
        case quarnel::cf::PlistProblem::kNone:
            break;
        case quarnel::cf::PlistProblem::kTooLarge:
            return refuse("it is larger than 1 MiB");
        case quarnel::cf::PlistProblem::kTooDeep:
            return refuse("it nests arrays and dictionaries deeper than " +
                          std::to_string(kMaxPropertyListNesting) + " levels");
        case quarnel::cf::PlistProblem::kTooManyObjects:
            return refuse("its shared objects expand to more than " +
                          std::to_string(quarnel::cf::kMaxPropertyListObjects) + " objects");
        case quarnel::cf::PlistProblem::kMalformed:
            return refuse("it is neither a valid XML nor a valid binary property list");
        }
        std::string why;
        CFPropertyListRef list = FromPlist(root.get(), why);
        if (list == nullptr)
            return refuse(why);
        // Set only on success; after a refusal *format keeps its old value. Binary lists are
        // recognised by their leading signature, and whatever else was read successfully counts as
        // XML.
        if (format != nullptr)
            *format = bytes.starts_with("bplist00") ? kCFPropertyListBinaryFormat_v1_0
                                                    : kCFPropertyListXMLFormat_v1_0;
        return list;
    }
}
