/* Property lists are trees of dictionaries, arrays, strings, numbers and data. */
#ifndef QUARNEL_CFPROPERTYLIST_H
#define QUARNEL_CFPROPERTYLIST_H

#include <CoreFoundation/CFBase.h>

#endif
