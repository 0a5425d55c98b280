/*
 * Finds the bundle of a component by reading property lists from disk. FindBundlePath walks the
 * folders from SearchFolders in order, collects and sorts the bundles in each, and returns the
 * first one for which Declares finds a matching entry. A folder, file or entry that cannot be used
 * is passed over, so a failed search ends in an empty string.
 */
#include "BundleLookup.h"

#include "FourCC.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace auhost
{
namespace
{

namespace fs = std::filesystem;

std::vector<std::string> SearchFolders()
{
    std::vector<std::string> folders;
    if (const char* list = std::getenv("AU_COMPONENT_PATH"))
    {
        std::stringstream stream(list);
        std::string folder;
        // Empty pieces are dropped: "/a::/b" gives just /a and /b.
        while (std::getline(stream, folder, ':'))
            if (!folder.empty())
                folders.push_back(folder);
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        folders.push_back(std::string(home) + "/Library/Audio/Plug-Ins/Components");
    folders.push_back("/Library/Audio/Plug-Ins/Components");
    return folders;
}

// Gives an empty string when the key is missing or its value is not a string. The library hands
// out a copy of the text, which has to be freed here.
std::string Text(plist_t dict, const char* key)
{
    plist_t node = plist_dict_get_item(dict, key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING)
        return {};
    char* value = nullptr;
    plist_get_string_val(node, &value);
    std::string text = value ? value : "";
    free(value);
    return text;
}

bool Declares(const fs::path& bundle, const AudioComponentDescription& d)
{
    std::ifstream file(bundle / "Contents" / "Info.plist", std::ios::binary);
    if (!file)
        return false;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    const std::string data = bytes.str();
    plist_t raw = nullptr;
    if (!data.empty())
        plist_from_memory(data.data(), static_cast<uint32_t>(data.size()), &raw);
    // Frees the whole tree on every return below. The nodes fetched from it are borrowed and must
    // not be freed on their own.
    std::unique_ptr<void, void (*)(void*)> root(raw, [](void* p) { plist_free(static_cast<plist_t>(p)); });
    if (raw == nullptr || plist_get_node_type(raw) != PLIST_DICT)
        return false;
    plist_t entries = plist_dict_get_item(raw, "AudioComponents");
    if (entries == nullptr || plist_get_node_type(entries) != PLIST_ARRAY)
        return false;
    for (uint32_t i = 0; i < plist_array_get_size(entries); ++i)
    {
        plist_t entry = plist_array_get_item(entries, i);
        if (plist_get_node_type(entry) != PLIST_DICT)
            continue;
        // One entry has to match in all three codes; a bundle may declare several components.
        if (ParseFourCC(Text(entry, "type")) == d.componentType &&
            ParseFourCC(Text(entry, "subtype")) == d.componentSubType &&
            ParseFourCC(Text(entry, "manufacturer")) == d.componentManufacturer)
            return true;
    }
    return false;
}

} // namespace

std::string FindBundlePath(const AudioComponentDescription& description)
{
    for (const std::string& folder : SearchFolders())
    {
        std::error_code error;
        std::vector<fs::path> bundles;
        // With the error code, a folder that cannot be opened yields no entries instead of
        // throwing, and the search goes on.
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (entry.path().extension() == ".component")
                bundles.push_back(entry.path());
        // Directory order is unspecified, so sorting makes the choice repeatable when several
        // bundles declare the same codes.
        std::sort(bundles.begin(), bundles.end());
        for (const fs::path& bundle : bundles)
            if (Declares(bundle, description))
                return fs::absolute(bundle).lexically_normal().string();
    }
    return {};
}

} // namespace auhost
