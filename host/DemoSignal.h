// The built-in demo signal: stereo material that shows each of Quarnel's four divisions.
#pragma once

#include <vector>

namespace auhost
{

// Interleaved stereo frames (left, right) of `seconds` at `sampleRate`, peak at -1 dBFS. Deterministic:
// the same arguments always give the same samples.
std::vector<float> MakeDemoSignal(double seconds, double sampleRate);

} // namespace auhost
