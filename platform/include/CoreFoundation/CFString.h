/* Immutable Unicode text, stored as UTF-8; lengths count UTF-16 code units as on the real platform.
   Encodings: UTF-8, ASCII, and the 8-bit Mac OS Roman and ISO Latin-1, each with its full table. */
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
        kCFStringEncodingISOLatin1 = 0x0201,
        kCFStringEncodingASCII = 0x0600,
        kCFStringEncodingUTF8 = 0x08000100
    };

    CFTypeID CFStringGetTypeID(void);

    /* Returns null when the bytes are not valid in the encoding or the encoding is not one of the above. */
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
    /* The string's own storage, or null when it cannot be given in that encoding (an 8-bit encoding gets it
       only for text that is all ASCII). */
    const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding);

    /* A string constant: interned for the life of the process; CFRetain and CFRelease leave it alone. */
    CFStringRef __CFStringMakeConstantString(const char* cStr);

/* In C, CFSTR is an address constant (usable in a file-scope initialiser): the literal behind an
   eight-byte marker, which the runtime reads as the interned constant of the same text. No object begins
   with the marker: an object begins with a user-space address, and these bytes never form one. */
#define __QUARNEL_CFSTR_MARKER "\377QCFSTR\377"
#ifdef __cplusplus
#define CFSTR(cStr) __CFStringMakeConstantString("" cStr "")
#else
#define CFSTR(cStr) ((CFStringRef)(const void*)(__QUARNEL_CFSTR_MARKER cStr))
#endif

#ifdef __cplusplus
}
#endif

#endif
