/* Basic scalar types of the Apple C interfaces. */
#ifndef QUARNEL_MACTYPES_H
#define QUARNEL_MACTYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
/* Gives the Apple scalar names fixed widths on top of stdint.h, and supplies the assertion macro
   that other headers use to pin their struct layouts. The checks at the end stop the build on a
   platform whose basic sizes differ. */
extern "C"
{
#endif

    typedef uint8_t UInt8;
    typedef int8_t SInt8;
    typedef uint16_t UInt16;
    typedef int16_t SInt16;
    typedef uint32_t UInt32;
    typedef int32_t SInt32;
    typedef uint64_t UInt64;
    typedef int64_t SInt64;
    typedef float Float32;
    typedef double Float64;
    typedef unsigned char Boolean;

    typedef SInt32 OSStatus;
    typedef SInt16 OSErr;
    typedef UInt32 OSType;
    typedef UInt32 FourCharCode;
    typedef UInt32 ItemCount;
    typedef UInt32 ByteCount;

    typedef char* Ptr;
    /* A pointer to a pointer: reaching the data takes two dereferences. */
    typedef Ptr* Handle;

    enum
    {
        noErr = 0
    };

#ifdef __cplusplus
}
#endif

/* Compile-time checks usable from C and C++ headers. */
#ifdef __cplusplus
#define QUARNEL_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define QUARNEL_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

QUARNEL_STATIC_ASSERT(sizeof(Boolean) == 1, "Boolean is one byte");
QUARNEL_STATIC_ASSERT(sizeof(OSStatus) == 4 && sizeof(OSType) == 4, "32-bit status and type codes");
QUARNEL_STATIC_ASSERT(sizeof(Float32) == 4 && sizeof(Float64) == 8, "IEEE single and double");
/* Component parameter slots are longs that also carry pointers, so a 4-byte long would cut
   addresses in half. */
QUARNEL_STATIC_ASSERT(sizeof(long) == 8 && sizeof(void*) == 8, "LP64 data model");

#endif
