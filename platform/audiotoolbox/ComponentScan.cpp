// Reads *.component bundles: Contents/Info.plist (with libplist), Contents/MacOS/<CFBundleExecutable>,
// Contents/Resources.
#include "ComponentScan.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quarnel::au
{
namespace
{
struct PlistDeleter
{
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

std::optional<std::string> StringValue(plist_t dict, const char* key)
{
    plist_t node = plist_dict_get_item(dict, key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return text != nullptr ? std::optional<std::string>(std::string(text, length)) : std::nullopt;
}

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return {};
}

// Reads one AudioComponents entry; an empty result names what is wrong with it.
std::string ReadEntry(plist_t entry, ComponentInfo& info)
{
    if (plist_get_node_type(entry) != PLIST_DICT)
        return "an AudioComponents entry is not a dictionary";
    const char* codeKeys[] = {"type", "subtype", "manufacturer"};
    OSType* codes[] = {&info.description.componentType, &info.description.componentSubType,
                       &info.description.componentManufacturer};
    for (int i = 0; i < 3; ++i)
    {
        const std::optional<std::string> text = StringValue(entry, codeKeys[i]);
        if (!text || !ParseFourCharCode(*text, *codes[i]))
            return std::string("an AudioComponents entry has no four-character \"") + codeKeys[i] + "\"";
    }
    const std::optional<std::string> factory = StringValue(entry, "factoryFunction");
    if (!factory || factory->empty())
        return "an AudioComponents entry has no \"factoryFunction\"";
    info.factoryFunction = *factory;
    info.name = StringValue(entry, "name").value_or("");
    if (plist_t version = plist_dict_get_item(entry, "version"); version != nullptr)
    {
        if (plist_get_node_type(version) != PLIST_UINT)
            return "an AudioComponents entry has a \"version\" that is not an integer";
        uint64_t value = 0;
        plist_get_uint_val(version, &value);
        info.version = static_cast<UInt32>(value);
    }
    return {};
}
} // namespace

bool ParseFourCharCode(const std::string& text, OSType& code)
{
    if (text.size() != 4)
        return false;
    code = 0;
    for (char c : text)
        code = (code << 8) | static_cast<unsigned char>(c);
    return true;
}

std::vector<std::string> ComponentSearchFolders()
{
    std::vector<std::string> folders;
    if (const char* list = std::getenv("AU_COMPONENT_PATH"); list != nullptr)
    {
        std::stringstream stream(list);
        std::string folder;
        while (std::getline(stream, folder, ':'))
            if (!folder.empty())
                folders.push_back(folder);
    }
    if (const std::string home = HomeFolder(); !home.empty())
        folders.push_back(home + "/Library/Audio/Plug-Ins/Components");
    folders.push_back("/Library/Audio/Plug-Ins/Components");
    return folders;
}

std::vector<ComponentInfo> ReadComponentBundle(const std::string& bundlePath, std::ostream& diagnostics)
{
    auto skip = [&](const std::string& why)
    {
        diagnostics << "audiotoolbox: skipping " << bundlePath << ": " << why << "\n";
        return std::vector<ComponentInfo>{};
    };

    const fs::path contents = fs::path(bundlePath) / "Contents";
    const fs::path plistPath = contents / "Info.plist";
    std::ifstream file(plistPath, std::ios::binary);
    if (!file)
        return skip("Contents/Info.plist is missing");
    std::ostringstream contentsStream;
    contentsStream << file.rdbuf();
    const std::string bytes = contentsStream.str();

    plist_t rootNode = nullptr;
    if (!bytes.empty() && bytes.size() < UINT32_MAX)
        plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &rootNode);
    const PlistPtr root(rootNode);
    if (rootNode == nullptr || plist_get_node_type(rootNode) != PLIST_DICT)
        return skip("Contents/Info.plist is not a valid property list");

    const std::optional<std::string> executable = StringValue(rootNode, "CFBundleExecutable");
    if (!executable || executable->empty() || executable->find('/') != std::string::npos)
        return skip("Contents/Info.plist has no CFBundleExecutable");
    const fs::path executablePath = contents / "MacOS" / *executable;
    std::error_code error;
    if (!fs::is_regular_file(executablePath, error))
        return skip("the executable Contents/MacOS/" + *executable + " is missing");

    plist_t entries = plist_dict_get_item(rootNode, "AudioComponents");
    if (entries == nullptr || plist_get_node_type(entries) != PLIST_ARRAY ||
        plist_array_get_size(entries) == 0)
        return skip("Contents/Info.plist has no AudioComponents entries");

    std::vector<ComponentInfo> found;
    const std::string identifier = StringValue(rootNode, "CFBundleIdentifier").value_or("");
    for (uint32_t i = 0; i < plist_array_get_size(entries); ++i)
    {
        ComponentInfo info;
        if (const std::string problem = ReadEntry(plist_array_get_item(entries, i), info); !problem.empty())
            return skip(problem);
        info.identifier = identifier;
        info.bundlePath = bundlePath;
        info.executablePath = executablePath.string();
        info.resourcesPath = (contents / "Resources").string();
        found.push_back(std::move(info));
    }
    return found;
}

std::vector<ComponentInfo> ScanComponentFolders(const std::vector<std::string>& folders,
                                                std::ostream& diagnostics)
{
    std::vector<ComponentInfo> found;
    for (const std::string& folder : folders)
    {
        std::error_code error;
        if (!fs::is_directory(folder, error))
            continue;
        std::vector<std::string> bundles;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->path().extension() == ".component")
                bundles.push_back(it->path().string());
        std::sort(bundles.begin(), bundles.end());
        for (const std::string& bundle : bundles)
        {
            std::vector<ComponentInfo> components = ReadComponentBundle(bundle, diagnostics);
            std::move(components.begin(), components.end(), std::back_inserter(found));
        }
    }
    return found;
}
} // namespace quarnel::au
