// Finding a resource file of the editor: the plug-in bundle's resources, then the shared resources in
// the user's Music folder, then the file name as a path of its own.
#pragma once

#include <string>
#include <string_view>

namespace iplug::igraphics
{
struct ResourceLocations
{
    // The bundle with the context's bundle identifier, when one is loaded.
    bool bundleFound = false;
    std::string bundleResourcesPath; // its resource folder
    std::string bundlePath;          // the bundle folder itself
    // The host's main bundle identifier contains "AUv3".
    bool hostIsAUv3 = false;
    // The user's Music folder ("" when unknown) and the shared-resources sub-path.
    std::string musicFolder;
    std::string sharedResourcesSubPath;
};

// The path found for fileName of type ("ttf", "svg"), or "" when none of the places holds it. The first
// two places are searched only when the extension of fileName equals type, ignoring case.
std::string LocateResourceFile(std::string_view fileName, std::string_view type,
                               const ResourceLocations& where);

// The locations for a bundle identifier, read from the loaded bundles and $HOME.
ResourceLocations FindResourceLocations(const std::string& bundleID,
                                        const std::string& sharedResourcesSubPath);
} // namespace iplug::igraphics
