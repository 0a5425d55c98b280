// Building file URLs inside the library.
#pragma once

#include <CoreFoundation/CFURL.h>

#include <string>

namespace quarnel::cf
{
// Null for an empty path; trailing separators are dropped.
CFURLRef MakeFileURL(std::string path, bool isDirectory);
} // namespace quarnel::cf
