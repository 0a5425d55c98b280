/* The part of CoreServices that audio components use: the Component Manager. */
#ifndef QUARNEL_CORESERVICES_H
#define QUARNEL_CORESERVICES_H

#include <CarbonCore/Components.h>
#include <CoreFoundation/CoreFoundation.h>
#include <MacTypes.h>

#endif
