// Reads *.component bundles: Contents/Info.plist (with libplist), Contents/MacOS/<CFBundleExecutable>,
// Contents/Resources.
#include "ComponentScan.h"

#include "PropertyListReader.h"

#include <QuarnelPlatform/FourCharCode.h>

#include <plist/plist.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <pwd.h>
#include <set>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace quarnel::au
{
namespace
{
// plist_free releases a node with all its children, so only a root belongs in a PlistPtr; nodes
// fetched from it are borrowed and die with it.
struct PlistDeleter
{
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// A missing key and a value of another type both give nullopt, so callers need no type check of
// their own. The text is copied, since libplist's pointer leads into the node.
std::optional<std::string> StringValue(plist_t dict, const char* key)
{
    plist_t node = plist_dict_get_item(dict, key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return text != nullptr ? std::optional<std::string>(std::string(text, length)) : std::nullopt;
}

// An Info.plist larger than this, or nested deeper, is refused: libplist reads and frees recursively.
constexpr std::size_t kMaxPlistBytes = cf::kMaxPropertyListBytes;
constexpr int kMaxPlistNesting = cf::kMaxPropertyListNesting;

// Reads a regular file (symbolic links followed) of at most kMaxPlistBytes; an empty result names what
// is wrong. Opened without blocking, so that a FIFO is refused rather than waited on.
std::string ReadPlistFile(const fs::path& path, std::string& bytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // ENOTDIR arises when a parent such as Contents is itself a file, so it counts as missing too.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? "is missing"
                                                   : std::string("cannot be read: ") + std::strerror(errno);
    struct stat info = {};
    std::string problem;
    // Asks the open descriptor rather than the path, so the file checked is the one that is read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        problem = "is not a regular file";
    else if (static_cast<std::uintmax_t>(info.st_size) > kMaxPlistBytes)
        problem = "is larger than 1 MiB";
    else
    {
        // Read at most one byte past the cap, in case the file grew since fstat.
        bytes.resize(kMaxPlistBytes + 1);
        std::size_t size = 0;
        // One read may deliver less than was asked for, so this goes on until the end of the file,
        // an error or a full buffer. An interrupted read is simply repeated.
        while (size < bytes.size())
        {
            const ssize_t got = read(fd, bytes.data() + size, bytes.size() - size);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
            {
                if (got < 0)
                    problem = std::string("cannot be read: ") + std::strerror(errno);
                break;
            }
            size += static_cast<std::size_t>(got);
        }
        // Cuts the buffer to what was read. Only a file that filled the extra byte can exceed the
        // cap here.
        bytes.resize(size);
        if (problem.empty() && size > kMaxPlistBytes)
            problem = "is larger than 1 MiB";
    }
    close(fd);
    return problem;
}

// An empty HOME counts as unset, and the user database is asked instead. If that fails too, the
// result is empty and ComponentSearchFolders leaves out the per-user folder.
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
    // The two arrays run in parallel: the key at index i fills the field at index i, so their
    // order must stay the same.
    const char* codeKeys[] = {"type", "subtype", "manufacturer"};
    OSType* codes[] = {&info.description.componentType, &info.description.componentSubType,
                       &info.description.componentManufacturer};
    for (int i = 0; i < 3; ++i)
    {
        const std::optional<std::string> text = StringValue(entry, codeKeys[i]);
        // An absent key, a value that is not a string and a text that does not parse all end as an
        // empty code, and so in the same message.
        const std::optional<OSType> code = text ? ParseFourCharCode(*text) : std::nullopt;
        if (!code)
            return std::string("an AudioComponents entry has no four-character \"") + codeKeys[i] + "\"";
        *codes[i] = *code;
    }
    const std::optional<std::string> factory = StringValue(entry, "factoryFunction");
    if (!factory || factory->empty())
        return "an AudioComponents entry has no \"factoryFunction\"";
    info.factoryFunction = *factory;
    info.name = StringValue(entry, "name").value_or("");
    // The version is optional, and without it the field keeps its default. One of another type,
    // such as the string "1.0", refuses the entry.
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

// AU_COMPONENT_PATH adds folders ahead of the standard ones and does not replace them. "/a::/b"
// gives /a and /b, then the folder under the home folder, then the system-wide one. The order
// matters, as the scan reports components in it.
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

// Gives the components of one bundle, or an empty list and one diagnostic line. A single bad entry
// drops the whole bundle, including the entries already read before it.
std::vector<ComponentInfo> ReadComponentBundle(const std::string& bundlePath, std::ostream& diagnostics)
{
    auto skip = [&](const std::string& why)
    {
        diagnostics << "audiotoolbox: skipping " << bundlePath << ": " << why << "\n";
        return std::vector<ComponentInfo>{};
    };

    const fs::path contents = fs::path(bundlePath) / "Contents";
    std::string bytes;
    if (const std::string problem = ReadPlistFile(contents / "Info.plist", bytes); !problem.empty())
        return skip("Contents/Info.plist " + problem);
    cf::PlistProblem plistProblem = cf::PlistProblem::kNone;
    plist_t rootNode = cf::ReadPlistBytes(bytes, plistProblem);
    // Takes ownership before any check, so that every return below frees the tree; a null root is
    // not passed to the deleter.
    const PlistPtr root(rootNode);
    // Tested ahead of the null check so that too deep a nesting gets its own message.
    if (plistProblem == cf::PlistProblem::kTooDeep)
        return skip("Contents/Info.plist nests arrays and dictionaries deeper than " +
                    std::to_string(kMaxPlistNesting) + " levels");
    if (rootNode == nullptr || plist_get_node_type(rootNode) != PLIST_DICT)
        return skip("Contents/Info.plist is not a valid property list");

    const std::optional<std::string> executable = StringValue(rootNode, "CFBundleExecutable");
    // The name is joined to Contents/MacOS, so one with a slash, such as "../Other", could point
    // outside that folder and is refused.
    if (!executable || executable->empty() || executable->find('/') != std::string::npos)
        return skip("Contents/Info.plist has no CFBundleExecutable");
    const fs::path executablePath = contents / "MacOS" / *executable;
    std::error_code error;
    // This overload reports failure as false rather than throwing, so a path that cannot be
    // examined also counts as missing.
    if (!fs::is_regular_file(executablePath, error))
        return skip("the executable Contents/MacOS/" + *executable + " is missing");

    plist_t entries = plist_dict_get_item(rootNode, "AudioComponents");
    if (entries == nullptr || plist_get_node_type(entries) != PLIST_ARRAY ||
        plist_array_get_size(entries) == 0)
        return skip("Contents/Info.plist has no AudioComponents entries");

    std::vector<ComponentInfo> found;
    // Optional, and shared by all the bundle's components.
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

// Results follow the order of the folders and, within each, the sorted bundle paths. A bundle
// reachable by several routes appears only where it is first met.
std::vector<ComponentInfo> ScanComponentFolders(const std::vector<std::string>& folders,
                                                std::ostream& diagnostics)
{
    std::vector<ComponentInfo> found;
    // Canonical paths of the folders and bundles scanned so far: each is read once, however reached.
    std::set<fs::path> scanned;
    // Tests and records in one step, so a second call for the same place gives false. If /a links
    // to /b, both resolve to /b and only the first is scanned. A path that cannot be resolved is
    // recorded as it stands.
    auto firstVisit = [&](const fs::path& path)
    {
        std::error_code error;
        const fs::path canonical = fs::canonical(path, error);
        return scanned.insert(error ? path : canonical).second;
    };
    for (const std::string& listed : folders)
    {
        // Absolute, so that bundle and Resources paths stay valid when the host changes directory.
        std::error_code error;
        const fs::path folder = fs::absolute(listed, error);
        // firstVisit comes last because it records the path: a folder that fails the earlier tests
        // is not marked as scanned.
        if (error || !fs::is_directory(folder, error) || !firstVisit(folder))
            continue;
        std::vector<std::string> bundles;
        // An error ends the listing of this folder alone; bundles collected before it are still
        // read.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->path().extension() == ".component")
                bundles.push_back(it->path().string());
        // Directory iteration has no defined order, so sorting keeps the result the same from run
        // to run.
        std::sort(bundles.begin(), bundles.end());
        for (const std::string& bundle : bundles)
        {
            if (!firstVisit(bundle))
                continue;
            std::vector<ComponentInfo> components = ReadComponentBundle(bundle, diagnostics);
            std::move(components.begin(), components.end(), std::back_inserter(found));
        }
    }
    return found;
}
} // namespace quarnel::au
