/* File-system URLs. */
#ifndef QUARNEL_CFURL_H
#define QUARNEL_CFURL_H

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef const struct __CFURL* CFURLRef;

    typedef CFIndex CFURLPathStyle;
    enum
    {
        kCFURLPOSIXPathStyle = 0,
        kCFURLWindowsPathStyle = 2
    };

    CFTypeID CFURLGetTypeID(void);
    /* Only the POSIX style is supported; null for another style or an empty path. */
    CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath,
                                           CFURLPathStyle pathStyle, Boolean isDirectory);
    CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const UInt8* buffer,
                                                     CFIndex bufLen, Boolean isDirectory);
    /* Writes the path and its terminator; false when the buffer is too small. */
    Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                             CFIndex maxBufLen);
    CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle);
    Boolean CFURLHasDirectoryPath(CFURLRef anURL);

#ifdef __cplusplus
}
#endif

#endif
