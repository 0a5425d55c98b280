// Small helpers over the CoreFoundation C API: the owning reference and text conversion.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <QuarnelPlatform/CFOwned.h>

#include <string>

namespace auhost
{

using quarnel::CFOwned;

std::string ToStdString(CFStringRef text); // "" for null
CFOwned<CFStringRef> MakeCfString(const std::string& text);

} // namespace auhost
