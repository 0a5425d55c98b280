/* Numbers that keep an integer or a floating-point value. */
#ifndef QUARNEL_CFNUMBER_H
#define QUARNEL_CFNUMBER_H

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef const struct __CFNumber* CFNumberRef;

    typedef CFIndex CFNumberType;
    enum
    {
        kCFNumberSInt8Type = 1,
        kCFNumberSInt16Type = 2,
        kCFNumberSInt32Type = 3,
        kCFNumberSInt64Type = 4,
        kCFNumberFloat32Type = 5,
        kCFNumberFloat64Type = 6,
        kCFNumberCharType = 7,
        kCFNumberShortType = 8,
        kCFNumberIntType = 9,
        kCFNumberLongType = 10,
        kCFNumberLongLongType = 11,
        kCFNumberFloatType = 12,
        kCFNumberDoubleType = 13,
        kCFNumberCFIndexType = 14,
        kCFNumberNSIntegerType = 15,
        kCFNumberCGFloatType = 16,
        kCFNumberMaxType = 16
    };

    CFTypeID CFNumberGetTypeID(void);
    /* Null for an unknown number type or a null value pointer. */
    CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType theType, const void* valuePtr);
    CFNumberType CFNumberGetType(CFNumberRef number);
    Boolean CFNumberIsFloatType(CFNumberRef number);
    /* Writes the value converted to theType; false when the conversion lost the value (out of range, a
       fraction dropped, precision lost) or theType is unknown. */
    Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr);

#ifdef __cplusplus
}
#endif

#endif
