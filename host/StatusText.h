// Names of the Audio Unit and Component Manager status codes, for auhost's messages.
#pragma once

#include <cstdint>
#include <string>

namespace auhost
{

// "kAudioUnitErr_InvalidPropertyValue (-10851)"; a code without a name gives "status -1234".
std::string StatusText(int32_t status);

} // namespace auhost
