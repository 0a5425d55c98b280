/* Numbers that keep an integer or a floating-point value, and the two booleans. */
#ifndef QUARNEL_CFNUMBER_H
#define QUARNEL_CFNUMBER_H

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef const struct __CFBoolean* CFBooleanRef;

    /* The only two booleans; CFRetain and CFRelease leave them alone. */
    extern const CFBooleanRef kCFBooleanTrue;
    extern const CFBooleanRef kCFBooleanFalse;

    CFTypeID CFBooleanGetTypeID(void);
    Boolean CFBooleanGetValue(CFBooleanRef boolean);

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
    /* Writes the value converted to theType, and returns false when the conversion lost something: a
       fraction is dropped (toward zero), a value out of range is clamped to the type's limit, NaN reads as 0
       for an integer type. False, with nothing written, for an unknown theType. */
    Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr);

#ifdef __cplusplus
}
#endif

#endif
