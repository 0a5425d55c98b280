/* The Component Manager entry: a parameter block per call and per-instance storage. */
#ifndef QUARNEL_COMPONENTS_H
#define QUARNEL_COMPONENTS_H

#include <MacTypes.h>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef SInt32 ComponentResult;
    typedef struct ComponentRecord* Component;
    typedef struct ComponentInstanceRecord* ComponentInstance;

    /* One call: `what` is the selector; the arguments are stored each in a long slot, last argument first,
       and the instance follows them (argument i of n is params[n - 1 - i], the instance params[n]). */
    typedef struct ComponentParameters
    {
        UInt8 flags;
        UInt8 paramSize;
        SInt16 what;
        UInt32 padding;
        long params[1];
    } ComponentParameters;

    typedef ComponentResult (*ComponentRoutineProcPtr)(ComponentParameters* cp, Handle componentStorage);

    enum
    {
        kComponentOpenSelect = -1,
        kComponentCloseSelect = -2,
        kComponentCanDoSelect = -3,
        kComponentVersionSelect = -4,
        kComponentRegisterSelect = -5,
        kComponentTargetSelect = -6,
        kComponentUnregisterSelect = -7
    };

    enum
    {
        badComponentInstance = -2147450879, /* 0x80008001 */
        badComponentSelector = -2147450878  /* 0x80008002 */
    };

    /* The storage that later calls of this instance bring as their storage argument. */
    void SetComponentInstanceStorage(ComponentInstance aComponentInstance, void* theStorage);
    Handle GetComponentInstanceStorage(ComponentInstance aComponentInstance);

#ifdef __cplusplus
}
#endif

QUARNEL_STATIC_ASSERT(sizeof(ComponentParameters) == 16, "ComponentParameters layout");
QUARNEL_STATIC_ASSERT(offsetof(ComponentParameters, what) == 2, "ComponentParameters layout");
QUARNEL_STATIC_ASSERT(offsetof(ComponentParameters, params) == 8, "ComponentParameters layout");
QUARNEL_STATIC_ASSERT(badComponentSelector == (SInt32)0x80008002u, "badComponentSelector");
QUARNEL_STATIC_ASSERT(badComponentSelector == -2147450878, "badComponentSelector");

#endif
