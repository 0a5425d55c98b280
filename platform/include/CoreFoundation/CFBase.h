/* Core types and the reference-counting calls shared by every CoreFoundation object. */
#ifndef QUARNEL_CFBASE_H
#define QUARNEL_CFBASE_H

#include <MacTypes.h>

/* C's bool, true and false come with this header, as do TRUE and FALSE. */
#if !defined(__cplusplus)
#include <stdbool.h>
#endif
#if !defined(TRUE)
#define TRUE 1
#endif
#if !defined(FALSE)
#define FALSE 0
#endif

#ifdef __cplusplus
extern "C"
{
#endif

    typedef const void* CFTypeRef;
    typedef unsigned long CFTypeID;
    typedef unsigned long CFOptionFlags;
    typedef unsigned long CFHashCode;
    typedef long CFIndex;

    enum
    {
        kCFNotFound = -1
    };

    typedef struct
    {
        CFIndex location;
        CFIndex length;
    } CFRange;

    static inline CFRange CFRangeMake(CFIndex location, CFIndex length)
    {
        CFRange range;
        range.location = location;
        range.length = length;
        return range;
    }

    typedef enum
    {
        kCFCompareLessThan = -1,
        kCFCompareEqualTo = 0,
        kCFCompareGreaterThan = 1
    } CFComparisonResult;

    typedef const struct __CFAllocator* CFAllocatorRef;
    typedef const struct __CFString* CFStringRef;
    typedef struct __CFString* CFMutableStringRef;
    typedef CFTypeRef CFPropertyListRef;

    /* The default allocator is the null allocator; every object here uses the C++ heap. */
    extern const CFAllocatorRef kCFAllocatorDefault;

    /* Null is accepted by CFRetain and CFRelease and ignored. */
    CFTypeRef CFRetain(CFTypeRef cf);
    void CFRelease(CFTypeRef cf);
    CFIndex CFGetRetainCount(CFTypeRef cf);
    CFTypeID CFGetTypeID(CFTypeRef cf);
    Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2);
    CFHashCode CFHash(CFTypeRef cf);

    /* A text describing the object (its type, address and contents); the caller owns it. */
    CFStringRef CFCopyDescription(CFTypeRef cf);
    /* Writes a description to stderr: a string's own text, any other object's CFCopyDescription. */
    void CFShow(CFTypeRef obj);

#ifdef __cplusplus
}
#endif

QUARNEL_STATIC_ASSERT(sizeof(CFIndex) == 8, "CFIndex is a long");
QUARNEL_STATIC_ASSERT(sizeof(CFRange) == 16, "CFRange layout");

#endif
