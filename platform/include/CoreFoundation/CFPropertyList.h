/* Property lists: trees of dictionaries, arrays, strings, data, numbers, booleans and dates, written to and
   read from XML or binary bytes. Bytes larger than 1 MiB, nested (arrays and dictionaries) deeper than 64
   levels, or binary bytes whose shared objects, each counted wherever it is used, come to more than 2^20
   objects, are refused on reading; a tree nested deeper than 64 levels is refused on writing. */
#ifndef QUARNEL_CFPROPERTYLIST_H
#define QUARNEL_CFPROPERTYLIST_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFError.h>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef CFIndex CFPropertyListFormat;
    enum
    {
        kCFPropertyListOpenStepFormat = 1,
        kCFPropertyListXMLFormat_v1_0 = 100,
        kCFPropertyListBinaryFormat_v1_0 = 200
    };

    typedef CFOptionFlags CFPropertyListMutabilityOptions;
    enum
    {
        kCFPropertyListImmutable = 0,
        kCFPropertyListMutableContainers = 1,
        kCFPropertyListMutableContainersAndLeaves = 2
    };

    /* Codes of the errors in kCFErrorDomainCocoa. */
    enum
    {
        kCFPropertyListReadCorruptError = 3840,
        kCFPropertyListReadUnknownVersionError = 3841,
        kCFPropertyListReadStreamError = 3842,
        kCFPropertyListWriteStreamError = 3851
    };

    /* The tree as XML or binary bytes, or null with *error (when error is not null; the caller owns it):
       3851 for the OpenStep format, an object of another type, a key that is not a string, a tree nested
       too deep or a date outside the binary format's range. */
    CFDataRef CFPropertyListCreateData(CFAllocatorRef allocator, CFPropertyListRef propertyList,
                                       CFPropertyListFormat format, CFOptionFlags options, CFErrorRef* error);
    /* The tree of XML or binary bytes, with the format in *format when it is not null; or null with *error:
       3840 for bytes that are no property list, too large, nested too deep or expanding too far. Containers
       are mutable
       whatever the options. */
    CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef allocator, CFDataRef data,
                                                   CFOptionFlags options, CFPropertyListFormat* format,
                                                   CFErrorRef* error);

#ifdef __cplusplus
}
#endif

#endif
