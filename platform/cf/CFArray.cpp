// Arrays of values held through their callbacks.
#include "CFRuntime.h"

#include <vector>

using quarnel::cf::Cast;
using quarnel::cf::ReleaseType;
using quarnel::cf::RetainType;

struct __CFArray : quarnel::cf::Object
{
    static constexpr CFTypeID kTypeID = quarnel::cf::kArrayTypeID;
    // Null callbacks become a zeroed struct, so values are then held as bare pointers, neither
    // retained nor released.
    explicit __CFArray(const CFArrayCallBacks* cb)
        : Object(kTypeID), callBacks(cb != nullptr ? *cb : CFArrayCallBacks{})
    {
    }
    ~__CFArray() override
    {
        if (callBacks.release != nullptr)
            for (const void* value : values)
                callBacks.release(kCFAllocatorDefault, value);
    }
    void Append(const void* value)
    {
        // Keeps what retain returns, not the argument, so a callback may hand back a copy.
        values.push_back(callBacks.retain != nullptr ? callBacks.retain(kCFAllocatorDefault, value) : value);
    }

    const CFArrayCallBacks callBacks;
    std::vector<const void*> values;
};

extern "C"
{
    const CFArrayCallBacks kCFTypeArrayCallBacks = {0, RetainType, ReleaseType, nullptr, CFEqual};

    CFTypeID CFArrayGetTypeID(void)
    {
        return quarnel::cf::kArrayTypeID;
    }

    CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex numValues,
                             const CFArrayCallBacks* callBacks)
    {
        if (numValues < 0 || (values == nullptr && numValues > 0))
            return nullptr;
        auto* array = new __CFArray(callBacks);
        array->values.reserve(static_cast<std::size_t>(numValues));
        for (CFIndex i = 0; i < numValues; ++i)
            array->Append(values[i]);
        return array;
    }

    CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex capacity,
                                           const CFArrayCallBacks* callBacks)
    {
        auto* array = new __CFArray(callBacks);
        if (capacity > 0)
            array->values.reserve(static_cast<std::size_t>(capacity));
        return array;
    }

    void CFArrayAppendValue(CFMutableArrayRef theArray, const void* value)
    {
        if (__CFArray* a = Cast<__CFArray>(theArray))
            a->Append(value);
    }

    CFIndex CFArrayGetCount(CFArrayRef theArray)
    {
        const __CFArray* a = Cast<__CFArray>(theArray);
        return a != nullptr ? static_cast<CFIndex>(a->values.size()) : 0;
    }

    const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx)
    {
        const __CFArray* a = Cast<__CFArray>(theArray);
        // The sign test comes before the cast to an unsigned size. The result is borrowed, and
        // null may also be a stored null.
        if (a == nullptr || idx < 0 || static_cast<std::size_t>(idx) >= a->values.size())
            return nullptr;
        return a->values[static_cast<std::size_t>(idx)];
    }
}
