/* Immutable Unicode text, stored as UTF-8; lengths count UTF-16 code units as on the real platform. */
#ifndef QUARNEL_CFSTRING_H
#define QUARNEL_CFSTRING_H

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef UInt32 CFStringEncoding;

    enum
    {
        kCFStringEncodingMacRoman = 0,
        kCFStringEncodingASCII = 0x0600,
        kCFStringEncodingUTF8 = 0x08000100
    };

    CFTypeID CFStringGetTypeID(void);

    /* Returns null when the bytes are not valid in the encoding (UTF-8 and ASCII are supported). */
    CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);
    CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                        CFStringEncoding encoding, Boolean isExternalRepresentation);
    CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef theString);

    CFIndex CFStringGetLength(CFStringRef theString);
    CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);

    /* Writes the text and its terminator; false when the buffer is too small or the text does not fit the
       encoding. */
    Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize,
                               CFStringEncoding encoding);
    /* The string's own storage, or null when it cannot be given in that encoding. */
    const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding);

    /* A string constant: interned for the life of the process; CFRetain and CFRelease leave it alone. */
    CFStringRef __CFStringMakeConstantString(const char* cStr);
#define CFSTR(cStr) __CFStringMakeConstantString("" cStr "")

#ifdef __cplusplus
}
#endif

#endif
