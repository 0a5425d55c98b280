/* Error objects: a domain, a code and a description. */
#ifndef QUARNEL_CFERROR_H
#define QUARNEL_CFERROR_H

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef const struct __CFError* CFErrorRef;
    typedef CFStringRef CFErrorDomain;

    /* The domain of the property-list errors. */
    extern const CFErrorDomain kCFErrorDomainCocoa;

    CFTypeID CFErrorGetTypeID(void);
    CFErrorDomain CFErrorGetDomain(CFErrorRef err);
    CFIndex CFErrorGetCode(CFErrorRef err);
    /* One sentence saying what went wrong; the caller owns it. */
    CFStringRef CFErrorCopyDescription(CFErrorRef err);

#ifdef __cplusplus
}
#endif

#endif
