/* Run loops exist here only as a type: the listener calls accept one and call back at once instead. */
#ifndef QUARNEL_CFRUNLOOP_H
#define QUARNEL_CFRUNLOOP_H

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct __CFRunLoop* CFRunLoopRef;

#ifdef __cplusplus
}
#endif

#endif
