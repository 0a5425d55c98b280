// Discovery of component bundles: the search folders and the reading of each bundle's Info.plist.
#pragma once

#include <AudioToolbox/AudioComponent.h>

#include <ostream>
#include <string>
#include <vector>

namespace quarnel::au
{
// One AudioComponents entry of a bundle's Info.plist, with where its bundle lies.
struct ComponentInfo
{
    AudioComponentDescription description{};
    std::string name;
    UInt32 version = 0;
    std::string factoryFunction;
    std::string identifier; // CFBundleIdentifier; may be empty
    std::string bundlePath;
    std::string executablePath;
    std::string resourcesPath;
};

// The folders of AU_COMPONENT_PATH (colon-separated, in order), then the user's and the system's
// component folders.
std::vector<std::string> ComponentSearchFolders();

// The components of one bundle. A bundle that cannot serve (an Info.plist that is missing, not a regular
// file, larger than 1 MiB, nested more than 64 levels deep or malformed, a missing executable, a malformed
// AudioComponents entry) gives none and one line on diagnostics.
std::vector<ComponentInfo> ReadComponentBundle(const std::string& bundlePath, std::ostream& diagnostics);

// Every *.component bundle of the folders, each folder in name order; missing folders are passed over.
// Folders are made absolute; a folder or bundle already scanned (by canonical path) is passed over.
std::vector<ComponentInfo> ScanComponentFolders(const std::vector<std::string>& folders,
                                                std::ostream& diagnostics);

// Adds a discovered component to the process's component list (after those found so far).
AudioComponent AddDiscoveredComponent(ComponentInfo info);
} // namespace quarnel::au
