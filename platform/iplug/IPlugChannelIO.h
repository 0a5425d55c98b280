// Parser of channel-configuration texts: layouts separated by blanks, each "inputs-outputs", buses
// separated by "." and written as their channel counts ("2-2.2 2-2").
#pragma once

#include "IPlugStructs.h"

#include <vector>

namespace iplug
{
// Fills configs with the layouts of text, in order. Returns false, with configs empty, when the text
// holds no layout or a malformed one.
bool ParseChannelIOStr(const char* text, std::vector<IOConfig>& configs);
} // namespace iplug
