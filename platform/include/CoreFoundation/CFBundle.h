/* Bundles: the host program itself and every component bundle the host side has loaded. */
#ifndef QUARNEL_CFBUNDLE_H
#define QUARNEL_CFBUNDLE_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFURL.h>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct __CFBundle* CFBundleRef;

    CFTypeID CFBundleGetTypeID(void);
    /* The host program's bundle: the folder of its executable; it has no identifier. */
    CFBundleRef CFBundleGetMainBundle(void);
    /* A loaded bundle with this identifier, or null. */
    CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID);
    /* Null when the bundle has none. */
    CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
    CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
    CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle);

#ifdef __cplusplus
}
#endif

#endif
