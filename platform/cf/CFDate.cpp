// Dates: seconds since 2001-01-01 00:00:00 UTC.
#include "CFRuntime.h"

using quarnel::cf::Cast;

struct __CFDate : quarnel::cf::Object
{
    static constexpr CFTypeID kTypeID = quarnel::cf::kDateTypeID;
    explicit __CFDate(CFAbsoluteTime t) : Object(kTypeID), time(t) {}

    bool Equals(const Object& other) const override
    {
        return other.typeID == kTypeID && static_cast<const __CFDate&>(other).time == time;
    }
    CFHashCode Hash() const override
    {
        const double normalised = time == 0.0 ? 0.0 : time;
        return quarnel::cf::HashBytes(&normalised, sizeof normalised);
    }

    const CFAbsoluteTime time;
};

extern "C"
{
    CFTypeID CFDateGetTypeID(void)
    {
        return quarnel::cf::kDateTypeID;
    }

    CFDateRef CFDateCreate(CFAllocatorRef, CFAbsoluteTime at)
    {
        return new __CFDate(at);
    }

    CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef theDate)
    {
        const __CFDate* d = Cast<__CFDate>(theDate);
        return d != nullptr ? d->time : 0.0;
    }
}
