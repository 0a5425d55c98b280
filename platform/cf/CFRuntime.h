// The object model behind every CoreFoundation reference: a type ID and an atomic reference count.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <cstring>
#include <string>

namespace quarnel::cf
{
enum TypeID : CFTypeID
{
    kNotATypeID = 0,
    kStringTypeID = 1,
    kNumberTypeID,
    kDataTypeID,
    kArrayTypeID,
    kDictionaryTypeID,
    kURLTypeID,
    kBundleTypeID,
    kBooleanTypeID,
    kDateTypeID,
    kErrorTypeID,
};

struct Object
{
    explicit Object(CFTypeID id) : typeID(id) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual bool Equals(const Object& other) const { return this == &other; }
    virtual CFHashCode Hash() const { return reinterpret_cast<CFHashCode>(this); }

    const CFTypeID typeID;
    std::atomic<CFIndex> retainCount{1};
    // Constants and registry-held objects live for the whole process.
    bool immortal = false;
};

constexpr std::size_t kCStringConstantMarkerSize = sizeof(__QUARNEL_CFSTR_MARKER) - 1;
static_assert(kCStringConstantMarkerSize == 8);
// The interned string for a C CFSTR (its text follows the marker).
const Object* CStringConstant(CFTypeRef cf);

inline const Object* AsObject(CFTypeRef cf)
{
    if (cf != nullptr && std::memcmp(cf, __QUARNEL_CFSTR_MARKER, kCStringConstantMarkerSize) == 0)
        return CStringConstant(cf);
    return static_cast<const Object*>(cf);
}
inline Object* AsMutableObject(CFTypeRef cf)
{
    return const_cast<Object*>(AsObject(cf));
}

// The object as T when it has T's type ID, else null.
template <typename T> T* Cast(CFTypeRef cf)
{
    if (cf == nullptr)
        return nullptr;
    Object* object = AsMutableObject(cf);
    return object->typeID == T::kTypeID ? static_cast<T*>(object) : nullptr;
}

CFHashCode HashBytes(const void* data, std::size_t size);

// A new string from UTF-8 that is already known to be valid.
CFStringRef MakeString(std::string utf8);
// The string's UTF-8 text; empty for null or a non-string.
const std::string& StringText(CFStringRef string);

// A new error of kCFErrorDomainCocoa with its code and description, handed out through *out when out is not
// null (the caller owns it then).
void SetError(CFErrorRef* out, CFIndex code, std::string description);
// The retain and release callbacks of the CoreFoundation-type arrays and dictionaries.
inline const void* RetainType(CFAllocatorRef, const void* value)
{
    return CFRetain(value);
}
inline void ReleaseType(CFAllocatorRef, const void* value)
{
    CFRelease(value);
}
} // namespace quarnel::cf

struct __CFString : quarnel::cf::Object
{
    static constexpr CFTypeID kTypeID = quarnel::cf::kStringTypeID;
    __CFString(std::string text, CFIndex utf16Length)
        : Object(kTypeID), utf8(std::move(text)), length(utf16Length)
    {
    }
    bool Equals(const Object& other) const override;
    CFHashCode Hash() const override;

    const std::string utf8;
    const CFIndex length; // UTF-16 code units
};
