// .aupreset files: the unit's class-information dictionary written as an XML property list, read back from
// an XML or binary one, through CoreFoundation's property-list calls.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include "CfUtil.h"

#include <cstddef>
#include <string>

namespace auhost
{

// A preset file larger than this is refused before it is read: CoreFoundation reads no more either.
inline constexpr std::size_t kMaxPresetBytes = std::size_t{1} << 20;

// The property list as XML text; throws Failure for a value that has no property-list form.
std::string PresetToXml(CFPropertyListRef classInfo);
// Parses an XML or binary property list whose top level is a dictionary; throws Failure (naming `path`)
// otherwise, and for lists larger than 1 MiB or nested deeper than 64 levels.
CFOwned<CFPropertyListRef> PresetFromBytes(const std::string& bytes, const std::string& path);

void WritePresetFile(const std::string& path, CFPropertyListRef classInfo); // throws Failure
// Reads a regular file of at most kMaxPresetBytes, opened without blocking (a FIFO or a device is refused,
// never waited on); throws Failure with one line naming the problem.
CFOwned<CFPropertyListRef> ReadPresetFile(const std::string& path);

} // namespace auhost
