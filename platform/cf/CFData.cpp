// Byte data.
#include "CFRuntime.h"

#include <cstring>
#include <vector>

using quarnel::cf::Cast;

// Holds its own copy of the caller's bytes, which can't change after CFDataCreate. Equality and
// hashing both work on the content, so separate objects with the same bytes are equal and hash
// alike. The getters go through Cast and report zero bytes for null or another type.
struct __CFData : quarnel::cf::Object
{
    static constexpr CFTypeID kTypeID = quarnel::cf::kDataTypeID;
    explicit __CFData(std::vector<UInt8> b) : Object(kTypeID), bytes(std::move(b)) {}

    bool Equals(const Object& other) const override
    {
        return other.typeID == kTypeID && static_cast<const __CFData&>(other).bytes == bytes;
    }
    CFHashCode Hash() const override { return quarnel::cf::HashBytes(bytes.data(), bytes.size()); }

    const std::vector<UInt8> bytes;
};

extern "C"
{
    CFTypeID CFDataGetTypeID(void)
    {
        return quarnel::cf::kDataTypeID;
    }

    CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length)
    {
        if (length < 0 || (bytes == nullptr && length > 0))
            return nullptr;
        return new __CFData(std::vector<UInt8>(bytes, bytes + length));
    }

    CFIndex CFDataGetLength(CFDataRef theData)
    {
        const __CFData* d = Cast<__CFData>(theData);
        return d != nullptr ? static_cast<CFIndex>(d->bytes.size()) : 0;
    }

    // The pointer goes into the object's own storage, so it is valid only while the data object
    // lives.
    const UInt8* CFDataGetBytePtr(CFDataRef theData)
    {
        const __CFData* d = Cast<__CFData>(theData);
        return d != nullptr ? d->bytes.data() : nullptr;
    }

    void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8* buffer)
    {
        const __CFData* d = Cast<__CFData>(theData);
        const auto size = d != nullptr ? static_cast<CFIndex>(d->bytes.size()) : 0;
        // Subtracting after the location check avoids the overflow that location + length could
        // hit. With 10 bytes, location 8 allows a length of at most 2. A null object has size 0,
        // so a positive length fails here and d is not read.
        if (buffer == nullptr || range.location < 0 || range.length <= 0 || range.location > size ||
            range.length > size - range.location)
            return;
        std::memcpy(buffer, d->bytes.data() + range.location, static_cast<std::size_t>(range.length));
    }
}
