// Reference counting, type IDs, equality and hashing for every object.
#include "CFRuntime.h"

#include <climits>

using quarnel::cf::AsMutableObject;
using quarnel::cf::AsObject;

// Resolves an opaque reference through AsObject, which also maps C string constants to their
// interned strings, then works on its count or calls its virtual Equals and Hash. Null is answered
// before an object is read. Immortal objects skip counting, so retain and release leave them
// alone.
extern "C"
{
    const CFAllocatorRef kCFAllocatorDefault = nullptr;

    CFTypeRef CFRetain(CFTypeRef cf)
    {
        if (cf != nullptr && !AsObject(cf)->immortal)
            AsMutableObject(cf)->retainCount.fetch_add(1, std::memory_order_relaxed);
        return cf;
    }

    void CFRelease(CFTypeRef cf)
    {
        if (cf == nullptr || AsObject(cf)->immortal)
            return;
        quarnel::cf::Object* object = AsMutableObject(cf);
        // fetch_sub returns the old count, so 1 means this was the last reference. Acquire-release
        // ordering makes other threads' writes before their own releases visible to the
        // destructor.
        if (object->retainCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete object;
    }

    CFIndex CFGetRetainCount(CFTypeRef cf)
    {
        if (cf == nullptr)
            return 0;
        if (AsObject(cf)->immortal)
            return LONG_MAX;
        return AsObject(cf)->retainCount.load(std::memory_order_relaxed);
    }

    CFTypeID CFGetTypeID(CFTypeRef cf)
    {
        return cf == nullptr ? quarnel::cf::kNotATypeID : AsObject(cf)->typeID;
    }

    Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2)
    {
        // Identity is settled first, so a NaN number equals itself here although its own Equals
        // says otherwise.
        if (cf1 == cf2)
            return true;
        if (cf1 == nullptr || cf2 == nullptr)
            return false;
        return AsObject(cf1)->Equals(*AsObject(cf2));
    }

    CFHashCode CFHash(CFTypeRef cf)
    {
        return cf == nullptr ? 0 : AsObject(cf)->Hash();
    }
}

namespace quarnel::cf
{
CFHashCode HashBytes(const void* data, std::size_t size)
{
    // FNV-1a, 64 bits.
    CFHashCode hash = 14695981039346656037UL;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // With size 0 the loop never reads data, so a null pointer is fine and the starting value is
    // returned.
    for (std::size_t i = 0; i < size; ++i)
    {
        hash ^= bytes[i];
        hash *= 1099511628211UL;
    }
    return hash;
}
} // namespace quarnel::cf
