// .aupreset files: the unit's class-information dictionary written as an XML property list.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include "CfUtil.h"

#include <string>

namespace auhost
{

// The property list as XML text; throws Failure for a value that has no property-list form.
std::string PresetToXml(CFPropertyListRef classInfo);
// Parses an XML or binary property list; throws Failure (naming `path`) when it is none or holds values
// that CoreFoundation cannot carry.
CfRef<CFPropertyListRef> PresetFromBytes(const std::string& bytes, const std::string& path);

void WritePresetFile(const std::string& path, CFPropertyListRef classInfo); // throws Failure
CfRef<CFPropertyListRef> ReadPresetFile(const std::string& path);           // throws Failure

} // namespace auhost
