// The resource locations of a bundle identifier, read through CoreFoundation.
#include "ResourceSearch.h"

#include <CoreFoundation/CoreFoundation.h>

#include <climits>
#include <cstdlib>

namespace iplug::igraphics
{
namespace
{
// Takes ownership of url: the reference is released on success and on failure, so pass the result
// of a Copy or Create call. A null url gives "".
std::string UrlPath(CFURLRef url)
{
    if (!url)
        return {};
    UInt8 buffer[PATH_MAX] = {};
    // Resolving against the base makes the path absolute. The call fails when the path doesn't fit
    // the buffer, and the result is then "".
    const bool ok = CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer);
    CFRelease(url);
    return ok ? std::string(reinterpret_cast<const char*>(buffer)) : std::string();
}

bool MainBundleIsAUv3()
{
    // Both references here come from Get calls and are borrowed, so neither is released.
    CFBundleRef mainBundle = CFBundleGetMainBundle();
    CFStringRef identifier = mainBundle ? CFBundleGetIdentifier(mainBundle) : nullptr;
    char text[256] = {};
    if (!identifier || !CFStringGetCString(identifier, text, sizeof text, kCFStringEncodingUTF8))
        return false;
    return std::string_view(text).find("AUv3") != std::string_view::npos;
}
} // namespace

ResourceLocations FindResourceLocations(const std::string& bundleID,
                                        const std::string& sharedResourcesSubPath)
{
    ResourceLocations where;
    where.sharedResourcesSubPath = sharedResourcesSubPath;
    if (const char* home = std::getenv("HOME"); home && *home)
        where.musicFolder = std::string(home) + "/Music";
    // The Music folder is already filled in, so the early returns still leave the shared resources
    // searchable.
    if (bundleID.empty())
        return where;
    CFStringRef identifier = CFStringCreateWithCString(nullptr, bundleID.c_str(), kCFStringEncodingUTF8);
    if (!identifier)
        return where;
    // The bundle itself is borrowed, while the two URLs copied from it are owned and end in
    // UrlPath.
    if (CFBundleRef bundle = CFBundleGetBundleWithIdentifier(identifier))
    {
        where.bundleFound = true;
        where.bundleResourcesPath = UrlPath(CFBundleCopyResourcesDirectoryURL(bundle));
        where.bundlePath = UrlPath(CFBundleCopyBundleURL(bundle));
        where.hostIsAUv3 = MainBundleIsAUv3();
    }
    CFRelease(identifier);
    return where;
}
} // namespace iplug::igraphics
