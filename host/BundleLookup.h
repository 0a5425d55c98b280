// Where a component's bundle lies. The Audio Unit API does not say, so auhost looks in the component
// folders (AU_COMPONENT_PATH, then the user's and the system's) for the first *.component bundle whose
// Info.plist declares the component's codes, the way discovery itself reads those folders.
#pragma once

#include <AudioToolbox/AudioComponent.h>

#include <string>

namespace auhost
{

std::string FindBundlePath(const AudioComponentDescription& description); // "" when none declares it

} // namespace auhost
