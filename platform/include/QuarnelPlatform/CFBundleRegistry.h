/* Stand-in extension: the host side records each component bundle it loads, so that code inside the
   bundle finds itself with CFBundleGetBundleWithIdentifier. */
#ifndef QUARNEL_CFBUNDLEREGISTRY_H
#define QUARNEL_CFBUNDLEREGISTRY_H

#include <CoreFoundation/CFBundle.h>

#ifdef __cplusplus
extern "C"
{
#endif

    /* Registers the bundle at bundlePath (its resources in resourcesPath) under identifier (null or empty:
       found by no identifier). Registering a path again gives the bundle already registered for it; the first
       bundle registered under an identifier is the one that identifier finds. The registry keeps the bundle
       for the life of the process; the result is not owned by the caller. Null when a path is null. */
    CFBundleRef QuarnelCFBundleRegister(const char* identifier, const char* bundlePath,
                                        const char* resourcesPath);

#ifdef __cplusplus
}
#endif

#endif
