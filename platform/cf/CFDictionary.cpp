// Dictionaries: pairs in insertion order, keys held and compared through the key callbacks.
#include "CFRuntime.h"

#include <vector>

using quarnel::cf::Cast;
using quarnel::cf::ReleaseType;
using quarnel::cf::RetainType;

namespace
{
// One entry, with the pointers that the retain callbacks returned. It has no destructor that gives
// them back, so copies of a Pair share one reference, and ReleasePair must run just once for an
// entry that leaves the dictionary.
struct Pair
{
    const void* key;
    const void* value;
    // Kept from insertion, so that a lookup hashes the sought key alone and calls the equal
    // callback for matching hashes only.
    CFHashCode hash;
};
} // namespace

struct __CFDictionary : quarnel::cf::Object
{
    static constexpr CFTypeID kTypeID = quarnel::cf::kDictionaryTypeID;
    // The callback tables are copied, so the caller's structs need not outlive the call. A null
    // table becomes one with all callbacks null: keys are then compared by address and nothing is
    // retained or released.
    __CFDictionary(const CFDictionaryKeyCallBacks* kcb, const CFDictionaryValueCallBacks* vcb)
        : Object(kTypeID), keyCallBacks(kcb != nullptr ? *kcb : CFDictionaryKeyCallBacks{}),
          valueCallBacks(vcb != nullptr ? *vcb : CFDictionaryValueCallBacks{})
    {
    }
    ~__CFDictionary() override
    {
        for (const Pair& pair : pairs)
            ReleasePair(pair);
    }

    CFHashCode HashKey(const void* key) const
    {
        return keyCallBacks.hash != nullptr ? keyCallBacks.hash(key) : reinterpret_cast<CFHashCode>(key);
    }

    // Scans linearly from the oldest entry. Hashes are compared before anything else, so keys that
    // the equal callback treats as equal must also hash alike, or they end up as separate entries.
    // The returned pointer points into the vector and is valid only until pairs next changes.
    Pair* Find(const void* key)
    {
        const CFHashCode hash = HashKey(key);
        for (Pair& pair : pairs)
        {
            if (pair.hash != hash)
                continue;
            if (pair.key == key || (keyCallBacks.equal != nullptr && keyCallBacks.equal(pair.key, key)))
                return &pair;
        }
        return nullptr;
    }

    // Inserts or replaces. An existing entry keeps its place, its first key and its hash; only the
    // value changes, and the new key is not retained.
    void Set(const void* key, const void* value)
    {
        // Retained before the old value is released, because both may be the same object. With one
        // reference held, storing it again goes 1, 2, 1; the other order would reach 0 and destroy
        // the object about to be stored.
        const void* held =
            valueCallBacks.retain != nullptr ? valueCallBacks.retain(kCFAllocatorDefault, value) : value;
        if (Pair* pair = Find(key))
        {
            if (valueCallBacks.release != nullptr)
                valueCallBacks.release(kCFAllocatorDefault, pair->value);
            pair->value = held;
            return;
        }
        const void* heldKey =
            keyCallBacks.retain != nullptr ? keyCallBacks.retain(kCFAllocatorDefault, key) : key;
        pairs.push_back({heldKey, held, HashKey(key)});
    }

    void ReleasePair(const Pair& pair) const
    {
        if (keyCallBacks.release != nullptr)
            keyCallBacks.release(kCFAllocatorDefault, pair.key);
        if (valueCallBacks.release != nullptr)
            valueCallBacks.release(kCFAllocatorDefault, pair.value);
    }

    const CFDictionaryKeyCallBacks keyCallBacks;
    const CFDictionaryValueCallBacks valueCallBacks;
    std::vector<Pair> pairs;
};

extern "C"
{
    const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0,       RetainType, ReleaseType,
                                                                    nullptr, CFEqual,    CFHash};
    const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, RetainType, ReleaseType, nullptr,
                                                                        CFEqual};

    CFTypeID CFDictionaryGetTypeID(void)
    {
        return quarnel::cf::kDictionaryTypeID;
    }

    // Null arrays are accepted only for a count of zero. Pairs go in one by one through Set, so a
    // repeated key keeps its first position and takes the last value: keys a, b, a with values 1,
    // 2, 3 give a=3, b=2 and a count of 2.
    CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values,
                                       CFIndex numValues, const CFDictionaryKeyCallBacks* keyCallBacks,
                                       const CFDictionaryValueCallBacks* valueCallBacks)
    {
        if (numValues < 0 || (numValues > 0 && (keys == nullptr || values == nullptr)))
            return nullptr;
        auto* dict = new __CFDictionary(keyCallBacks, valueCallBacks);
        for (CFIndex i = 0; i < numValues; ++i)
            dict->Set(keys[i], values[i]);
        return dict;
    }

    // The capacity is a hint for reserving memory, not a limit; zero or a negative number reserves
    // nothing, and the dictionary still grows as needed.
    CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                     const CFDictionaryKeyCallBacks* keyCallBacks,
                                                     const CFDictionaryValueCallBacks* valueCallBacks)
    {
        auto* dict = new __CFDictionary(keyCallBacks, valueCallBacks);
        if (capacity > 0)
            dict->pairs.reserve(static_cast<std::size_t>(capacity));
        return dict;
    }

    void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value)
    {
        if (__CFDictionary* d = Cast<__CFDictionary>(theDict))
            d->Set(key, value);
    }

    void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void* key)
    {
        __CFDictionary* d = Cast<__CFDictionary>(theDict);
        if (d == nullptr)
            return;
        if (Pair* pair = d->Find(key))
        {
            // The entry is copied out and erased before its references are dropped. A release
            // callback can destroy objects and run further code, which then finds the dictionary
            // already without this entry. The copy is needed because erase shifts the later pairs
            // over the slot that pair points to.
            const Pair removed = *pair;
            d->pairs.erase(d->pairs.begin() + (pair - d->pairs.data()));
            d->ReleasePair(removed);
        }
    }

    CFIndex CFDictionaryGetCount(CFDictionaryRef theDict)
    {
        const __CFDictionary* d = Cast<__CFDictionary>(theDict);
        return d != nullptr ? static_cast<CFIndex>(d->pairs.size()) : 0;
    }

    // The value is handed out without a retain, so it is borrowed from the dictionary. When the
    // key is absent, *value is left as it was.
    Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void* key, const void** value)
    {
        __CFDictionary* d = Cast<__CFDictionary>(theDict);
        const Pair* pair = d != nullptr ? d->Find(key) : nullptr;
        if (pair == nullptr)
            return false;
        if (value != nullptr)
            *value = pair->value;
        return true;
    }

    Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void* key)
    {
        return CFDictionaryGetValueIfPresent(theDict, key, nullptr);
    }

    // Null means either an absent key or a stored null value; CFDictionaryGetValueIfPresent tells
    // the two apart.
    const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key)
    {
        const void* value = nullptr;
        CFDictionaryGetValueIfPresent(theDict, key, &value);
        return value;
    }

    // Either array may be null to skip it; one that is given needs room for CFDictionaryGetCount
    // entries. The same index in both arrays belongs to the same pair, in insertion order, and
    // nothing is retained for the caller.
    void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void** keys, const void** values)
    {
        const __CFDictionary* d = Cast<__CFDictionary>(theDict);
        if (d == nullptr)
            return;
        for (std::size_t i = 0; i < d->pairs.size(); ++i)
        {
            if (keys != nullptr)
                keys[i] = d->pairs[i].key;
            if (values != nullptr)
                values[i] = d->pairs[i].value;
        }
    }

    void CFDictionaryApplyFunction(CFDictionaryRef theDict, CFDictionaryApplierFunction applier,
                                   void* context)
    {
        const __CFDictionary* d = Cast<__CFDictionary>(theDict);
        if (d == nullptr || applier == nullptr)
            return;
        for (const Pair& pair : d->pairs)
            applier(pair.key, pair.value, context);
    }
}
