/* Immutable byte buffers. */
#ifndef QUARNEL_CFDATA_H
#define QUARNEL_CFDATA_H

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef const struct __CFData* CFDataRef;

    CFTypeID CFDataGetTypeID(void);
    /* Copies length bytes; null bytes are accepted only with length 0. */
    CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length);
    CFIndex CFDataGetLength(CFDataRef theData);
    const UInt8* CFDataGetBytePtr(CFDataRef theData);
    void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8* buffer);

#ifdef __cplusplus
}
#endif

#endif
