/* Key-value collections; the callbacks decide how keys and values are retained and how keys compare. */
#ifndef QUARNEL_CFDICTIONARY_H
#define QUARNEL_CFDICTIONARY_H

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef const void* (*CFDictionaryRetainCallBack)(CFAllocatorRef allocator, const void* value);
    typedef void (*CFDictionaryReleaseCallBack)(CFAllocatorRef allocator, const void* value);
    typedef CFStringRef (*CFDictionaryCopyDescriptionCallBack)(const void* value);
    typedef Boolean (*CFDictionaryEqualCallBack)(const void* value1, const void* value2);
    typedef CFHashCode (*CFDictionaryHashCallBack)(const void* value);

    typedef struct
    {
        CFIndex version;
        CFDictionaryRetainCallBack retain;
        CFDictionaryReleaseCallBack release;
        CFDictionaryCopyDescriptionCallBack copyDescription;
        CFDictionaryEqualCallBack equal;
        CFDictionaryHashCallBack hash;
    } CFDictionaryKeyCallBacks;

    typedef struct
    {
        CFIndex version;
        CFDictionaryRetainCallBack retain;
        CFDictionaryReleaseCallBack release;
        CFDictionaryCopyDescriptionCallBack copyDescription;
        CFDictionaryEqualCallBack equal;
    } CFDictionaryValueCallBacks;

    /* Keys and values are CoreFoundation objects: retained, released; keys compared with CFEqual and CFHash.
     */
    extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
    extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

    typedef const struct __CFDictionary* CFDictionaryRef;
    typedef struct __CFDictionary* CFMutableDictionaryRef;

    typedef void (*CFDictionaryApplierFunction)(const void* key, const void* value, void* context);

    CFTypeID CFDictionaryGetTypeID(void);
    /* Null callbacks: keys and values are plain pointers, keys compared by address. */
    CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void** keys, const void** values,
                                       CFIndex numValues, const CFDictionaryKeyCallBacks* keyCallBacks,
                                       const CFDictionaryValueCallBacks* valueCallBacks);
    CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                     const CFDictionaryKeyCallBacks* keyCallBacks,
                                                     const CFDictionaryValueCallBacks* valueCallBacks);

    /* Adds the pair or replaces the value of an equal key (the first key stays). */
    void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value);
    void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void* key);

    CFIndex CFDictionaryGetCount(CFDictionaryRef theDict);
    Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void* key);
    const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key);
    Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void* key, const void** value);
    /* Fills either array (may be null) in insertion order. */
    void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void** keys, const void** values);
    void CFDictionaryApplyFunction(CFDictionaryRef theDict, CFDictionaryApplierFunction applier,
                                   void* context);

#ifdef __cplusplus
}
#endif

QUARNEL_STATIC_ASSERT(sizeof(CFDictionaryKeyCallBacks) == 48, "CFDictionaryKeyCallBacks layout");
QUARNEL_STATIC_ASSERT(sizeof(CFDictionaryValueCallBacks) == 40, "CFDictionaryValueCallBacks layout");

#endif
