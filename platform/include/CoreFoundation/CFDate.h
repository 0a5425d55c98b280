/* Points in time: seconds since 2001-01-01 00:00:00 UTC. */
#ifndef QUARNEL_CFDATE_H
#define QUARNEL_CFDATE_H

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef double CFTimeInterval;
    /* Moments before 2001 are negative; 86400.0 is 2001-01-02 00:00:00 UTC. */
    typedef CFTimeInterval CFAbsoluteTime;
    typedef const struct __CFDate* CFDateRef;

    CFTypeID CFDateGetTypeID(void);
    /* The caller owns the new date and gives it up with CFRelease. */
    CFDateRef CFDateCreate(CFAllocatorRef allocator, CFAbsoluteTime at);
    CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef theDate);

#ifdef __cplusplus
}
#endif

#endif
