/*
 * Resolves a resource name to the path of an existing regular file, or to an empty string.
 * LocateResourceFile builds one candidate per place and returns the first that exists, so the
 * order of its blocks is the precedence. The helpers before it keep no state.
 */
#include "ResourceSearch.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace iplug::igraphics
{
namespace
{
bool IsFile(const std::string& path)
{
    struct stat st
    {
    };
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    // The size test comes first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) {
                                                  // std::tolower is undefined for negative values,
                                                  // which a plain char above 127 can be.
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}

// The path without its last n components ("" when it has fewer).
std::string DropComponents(std::string path, int n)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    for (int i = 0; i < n; ++i)
    {
        const auto slash = path.find_last_of('/');
        if (slash == std::string::npos)
            return {};
        // With n = 2, "/P/X.app/Contents/Frameworks/Y.framework" is cut to
        // "/P/X.app/Contents/Frameworks" and then to "/P/X.app/Contents".
        path.erase(slash);
    }
    return path;
}
} // namespace

std::string LocateResourceFile(std::string_view fileName, std::string_view type,
                               const ResourceLocations& where)
{
    if (fileName.empty())
        return {};
    const auto dot = fileName.find_last_of('.');
    const bool typeMatches =
        dot != std::string_view::npos && EqualIgnoringCase(fileName.substr(dot + 1), type);
    if (typeMatches)
    {
        const std::string_view stem = fileName.substr(0, dot);
        if (where.bundleFound)
        {
            const std::string folder = where.hostIsAUv3 ? DropComponents(where.bundlePath, 2) + "/Resources"
                                                        : where.bundleResourcesPath;
            // The extension is spelled as in type: "a.TTF" with type "ttf" is looked up as
            // "a.ttf".
            const std::string candidate = folder + "/" + std::string(stem) + "." + std::string(type);
            if (!folder.empty() && IsFile(candidate))
                return candidate;
        }
        if (!where.musicFolder.empty())
        {
            // The shared folder is flat: "fonts/a.ttf" is sought there as "a.ttf", whereas the
            // bundle lookup keeps "fonts/".
            const auto slash = stem.find_last_of('/');
            const std::string_view base = slash == std::string_view::npos ? stem : stem.substr(slash + 1);
            const std::string candidate = where.musicFolder + "/" + where.sharedResourcesSubPath +
                                          "/Resources/" + std::string(base) + "." + std::string(type);
            if (IsFile(candidate))
                return candidate;
        }
    }
    std::string bare(fileName);
    return IsFile(bare) ? bare : std::string();
}
} // namespace iplug::igraphics
