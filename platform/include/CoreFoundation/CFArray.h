/* Ordered collections of values; the callbacks decide how values are retained and compared. */
#ifndef QUARNEL_CFARRAY_H
#define QUARNEL_CFARRAY_H

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef const void* (*CFArrayRetainCallBack)(CFAllocatorRef allocator, const void* value);
    typedef void (*CFArrayReleaseCallBack)(CFAllocatorRef allocator, const void* value);
    typedef CFStringRef (*CFArrayCopyDescriptionCallBack)(const void* value);
    typedef Boolean (*CFArrayEqualCallBack)(const void* value1, const void* value2);

    typedef struct
    {
        CFIndex version;
        CFArrayRetainCallBack retain;
        CFArrayReleaseCallBack release;
        CFArrayCopyDescriptionCallBack copyDescription;
        CFArrayEqualCallBack equal;
    } CFArrayCallBacks;

    /* Values are CoreFoundation objects: retained, released, compared with CFEqual. */
    extern const CFArrayCallBacks kCFTypeArrayCallBacks;

    typedef const struct __CFArray* CFArrayRef;
    typedef struct __CFArray* CFMutableArrayRef;

    CFTypeID CFArrayGetTypeID(void);
    /* Null callbacks: values are stored as plain pointers, neither retained nor released. */
    CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex numValues,
                             const CFArrayCallBacks* callBacks);
    CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                           const CFArrayCallBacks* callBacks);
    void CFArrayAppendValue(CFMutableArrayRef theArray, const void* value);
    CFIndex CFArrayGetCount(CFArrayRef theArray);
    /* Null for an index outside the array. */
    const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx);

#ifdef __cplusplus
}
#endif

QUARNEL_STATIC_ASSERT(sizeof(CFArrayCallBacks) == 40, "CFArrayCallBacks layout");

#endif
