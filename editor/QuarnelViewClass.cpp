// Registers Quarnel_View by name while the bundle is loaded. Nothing refers to this object, so it is
// linked as an object file, never from an archive.
#include "Quarnel_View.h"

namespace
{
const NSClassRegistration gQuarnelViewClass("Quarnel_View",
                                            []() -> AUCocoaUIBase* { return (new Quarnel_View)->init(); });
} // namespace
