// Reads *.component bundles: Contents/Info.plist (with libplist), Contents/MacOS/<CFBundleExecutable>,
// Contents/Resources.
#include "ComponentScan.h"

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
// Lets a PlistPtr free a whole tree through its root. Nodes fetched from a dictionary or array
// belong to that tree, so only the root may be held this way; wrapping a child as well would free
// it twice.
struct PlistDeleter
{
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Gives nullopt both for a missing key and for a value that is not a string, so callers treat the
// two alike. The text is copied, since the pointer from libplist belongs to the node and dies with
// the tree.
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
constexpr std::size_t kMaxPlistBytes = 1 << 20;
constexpr int kMaxPlistNesting = 64;

// Reads a regular file (symbolic links followed) of at most kMaxPlistBytes; an empty result names what
// is wrong. Opened without blocking, so that a FIFO is refused rather than waited on.
std::string ReadPlistFile(const fs::path& path, std::string& bytes)
{
    // The checks below use this descriptor and not the path, so the file examined is the file
    // read, even if the path is replaced in between. ENOTDIR counts as missing too: it arises when
    // Contents is itself a plain file.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? "is missing"
                                                   : std::string("cannot be read: ") + std::strerror(errno);
    struct stat info = {};
    std::string problem;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        problem = "is not a regular file";
    else if (static_cast<std::uintmax_t>(info.st_size) > kMaxPlistBytes)
        problem = "is larger than 1 MiB";
    else
    {
        // Read at most one byte past the cap, in case the file grew since fstat.
        bytes.resize(kMaxPlistBytes + 1);
        std::size_t size = 0;
        // A read may return less than was asked for, so the loop goes on until end of file, an
        // error or a full buffer. The buffer is 1,048,577 bytes; filling it proves the file is
        // over the cap without reading the rest.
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
        // Cuts the buffer to what was read. An empty file is no problem at this point and gives
        // empty bytes, which ReadComponentBundle refuses later.
        bytes.resize(size);
        if (problem.empty() && size > kMaxPlistBytes)
            problem = "is larger than 1 MiB";
    }
    close(fd);
    return problem;
}

// The deepest nesting of <array> and <dict> elements, counting their open, close and empty tags. Comments,
// CDATA sections, processing instructions and double-quoted attribute values are passed over as libplist
// passes over them; text between tags is not looked at. A close tag with nothing open (as in a DOCTYPE's
// internal subset) counts for nothing, so it cannot hide the nesting that follows.
int XmlContainerDepth(std::string_view xml)
{
    struct Skipped
    {
        std::string_view open, close;
    };
    static constexpr Skipped kSkipped[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    constexpr std::size_t npos = std::string_view::npos;
    int depth = 0;
    int deepest = 0;
    for (std::size_t at = xml.find('<'); at != npos; at = xml.find('<', at))
    {
        const std::string_view rest = xml.substr(at);
        const Skipped* skipped = std::find_if(std::begin(kSkipped), std::end(kSkipped),
                                              [&](const Skipped& s) { return rest.starts_with(s.open); });
        if (skipped != std::end(kSkipped))
        {
            // The search starts after the opening mark so that the two cannot overlap: in <!-->
            // the dashes of the opening do not also close the comment. Without a closing mark
            // nothing more can be counted, and the depth found so far is returned.
            const std::size_t end = xml.find(skipped->close, at + skipped->open.size());
            if (end == npos)
                break;
            at = end + skipped->close.size();
            continue;
        }
        // A tag ends at the first '>' outside double quotes.
        std::size_t end = at + 1;
        // Each double quote flips the state, so <dict a=">"> ends at its last character and not at
        // the one inside the value.
        for (bool quoted = false; end < xml.size() && (quoted || xml[end] != '>'); ++end)
            quoted ^= xml[end] == '"';
        if (end == xml.size())
            break;
        std::string_view inner = xml.substr(at + 1, end - at - 1);
        const bool closing = inner.starts_with('/');
        const bool empty = inner.ends_with('/');
        if (closing)
            inner.remove_prefix(1);
        // The name stops at white space or a slash, so "array/" and "dict id=..." still match.
        // Other names, such as key or !DOCTYPE, leave the depth alone.
        const std::string_view name = inner.substr(0, inner.find_first_of(" \t\r\n/"));
        if (name == "array" || name == "dict")
        {
            // An empty tag is one level deeper for an instant only: it can raise the deepest value
            // but not the running depth, since no close tag will follow it.
            if (closing)
                depth = std::max(depth - 1, 0);
            else
                deepest = std::max(deepest, empty ? depth + 1 : ++depth);
        }
        at = end + 1;
    }
    return deepest;
}

// The deepest nesting of arrays, sets and dictionaries in a binary property list ("bplist00"), or -1
// when it nests deeper than `limit` (TooDeep()) or its tables cannot be walked or an object contains
// itself. Each object is measured once, so shared objects cost nothing more.
class BinaryPlistDepth
{
public:
    BinaryPlistDepth(std::string_view bytes, int limit) : mBytes(bytes), mLimit(limit) {}

    // Checks the 32-byte trailer before anything is walked: the widths of offsets and references,
    // the object count, the top object and the place of the offset table. Depth relies on these
    // checks for its own arithmetic.
    int Measure()
    {
        constexpr std::size_t kHeader = 8;
        constexpr std::size_t kTrailer = 32;
        if (mBytes.size() < kHeader + kTrailer)
            return -1;
        const std::size_t trailer = mBytes.size() - kTrailer;
        mOffsetSize = static_cast<unsigned char>(mBytes[trailer + 6]);
        mRefSize = static_cast<unsigned char>(mBytes[trailer + 7]);
        uint64_t count = 0, top = 0, table = 0;
        if (mOffsetSize == 0 || mOffsetSize > 8 || mRefSize == 0 || mRefSize > 8 ||
            !Number(trailer + 8, 8, count) || !Number(trailer + 16, 8, top) ||
            !Number(trailer + 24, 8, table))
            return -1;
        // The table must lie between the header and the trailer and have room for every offset:
        // with 100 bytes and 2-byte offsets, at most 50 objects. This also bounds the size of
        // mDepth by the size of the file, whatever count the trailer claims.
        if (count == 0 || top >= count || table < kHeader || table > trailer ||
            count > (trailer - table) / mOffsetSize)
            return -1;
        mTable = static_cast<std::size_t>(table);
        mDepth.assign(static_cast<std::size_t>(count), kUnvisited);
        return Depth(top, 0);
    }

    bool TooDeep() const { return mTooDeep; }

private:
    // Both marks are negative so that they cannot be taken for a measured depth, which is 0 or
    // more.
    static constexpr int kUnvisited = -2;
    static constexpr int kInProgress = -1;

    // A big-endian unsigned number of `size` bytes at `at`.
    bool Number(std::size_t at, std::size_t size, uint64_t& value) const
    {
        // Compares against the bytes left rather than adding at and size, which could wrap round.
        // The bytes 01 2C give 1 * 256 + 44 = 300.
        if (size > 8 || at > mBytes.size() || size > mBytes.size() - at)
            return false;
        value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value = (value << 8) | static_cast<unsigned char>(mBytes[at + i]);
        return true;
    }

    // Returns how many container levels lie at and below an object: 0 for a plain value, 1 for an
    // empty array. The level is the number of containers above it. The limit bounds the recursion,
    // and one failure makes the whole measurement fail.
    int Depth(uint64_t object, int level)
    {
        if (object >= mDepth.size())
            return -1;
        if (level > mLimit)
            return Deeper();
        // The reference stays good across the recursive calls because mDepth is sized once in
        // Measure and does not grow.
        int& known = mDepth[static_cast<std::size_t>(object)];
        // Meeting an object that is still being measured means it contains itself, directly or
        // through others.
        if (known == kInProgress)
            return -1;
        // A stored depth does not depend on where the object was met, so the limit is tested again
        // at each place: a depth of 3 is fine at level 61, but at level 62 it makes 65 and exceeds
        // 64.
        if (known != kUnvisited)
            return level + known > mLimit ? Deeper() : known;

        uint64_t at = 0;
        if (!Number(mTable + static_cast<std::size_t>(object) * mOffsetSize, mOffsetSize, at) ||
            at >= mBytes.size() - 32)
            return -1;
        std::size_t pos = static_cast<std::size_t>(at);
        const auto marker = static_cast<unsigned char>(mBytes[pos++]);
        const unsigned type = marker >> 4;
        // Types A, C and D are the array, set and dictionary; other types hold no references and
        // count as 0.
        if (type != 0xA && type != 0xC && type != 0xD)
            return known = 0;

        uint64_t items = marker & 0xF;
        // A low half of 0xF means the count did not fit there. AF 11 01 2C is an array whose count
        // takes 2^1 bytes, 01 2C, so it has 300 items. Number refuses widths above 8.
        if (items == 0xF)
        {
            // The count follows as an integer object: marker 0x1n, then 2^n bytes.
            if (pos >= mBytes.size())
                return -1;
            const auto countMarker = static_cast<unsigned char>(mBytes[pos++]);
            const std::size_t size = std::size_t{1} << (countMarker & 0xF);
            if ((countMarker >> 4) != 0x1 || !Number(pos, size, items))
                return -1;
            pos += size;
        }
        // A dictionary stores a reference for each key and one for each value, so D3 is followed
        // by 6. Testing items against the file size rules out an overflowed doubling, and testing
        // refs means the Number call in the loop cannot run out of bytes.
        const uint64_t refs = type == 0xD ? items * 2 : items;
        if (items > mBytes.size() || refs > (mBytes.size() - pos) / mRefSize)
            return -1;

        // Set before the children are visited, otherwise a cycle would recurse until the limit and
        // be reported as too deep.
        known = kInProgress;
        int deepest = 0;
        for (uint64_t i = 0; i < refs; ++i)
        {
            uint64_t child = 0;
            Number(pos + static_cast<std::size_t>(i) * mRefSize, mRefSize, child);
            const int depth = Depth(child, level + 1);
            if (depth < 0)
                return -1;
            deepest = std::max(deepest, depth);
        }
        known = deepest + 1;
        return level + known > mLimit ? Deeper() : known;
    }

    // Records the reason for the failure, so that the caller can tell excessive nesting from a
    // damaged file; both come back as -1.
    int Deeper()
    {
        mTooDeep = true;
        return -1;
    }

    std::string_view mBytes;
    int mLimit;
    std::size_t mOffsetSize = 0;
    std::size_t mRefSize = 0;
    std::size_t mTable = 0;
    std::vector<int> mDepth;
    bool mTooDeep = false;
};

// HOME wins over the password database, and an empty HOME counts as unset. An empty result makes
// ComponentSearchFolders leave the user's folder out.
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
    // The two arrays run in parallel, so the order of keys must match that of the fields. A
    // failure may leave info partly filled; the caller then throws it away.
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
    // The version is optional and stays 0 when absent, but one of another type refuses the entry.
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

// "aufx" becomes 0x61756678. The length is counted in bytes, so a character that takes two bytes
// in UTF-8 uses up two of the four. The cast to unsigned char keeps bytes from 0x80 up from
// spreading sign bits over the earlier ones.
bool ParseFourCharCode(const std::string& text, OSType& code)
{
    if (text.size() != 4)
        return false;
    code = 0;
    for (char c : text)
        code = (code << 8) | static_cast<unsigned char>(c);
    return true;
}

// The order matters: components are listed in folder order and a search returns the first match,
// so AU_COMPONENT_PATH takes precedence. Empty parts are dropped, so "/a::/b" gives two folders.
// Repeated folders are left for ScanComponentFolders to weed out.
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
    // Writes the one diagnostic line and returns the empty list, so that every refusal below is a
    // single return.
    auto skip = [&](const std::string& why)
    {
        diagnostics << "audiotoolbox: skipping " << bundlePath << ": " << why << "\n";
        return std::vector<ComponentInfo>{};
    };

    const fs::path contents = fs::path(bundlePath) / "Contents";
    std::string bytes;
    if (const std::string problem = ReadPlistFile(contents / "Info.plist", bytes); !problem.empty())
        return skip("Contents/Info.plist " + problem);
    const std::string tooDeep = "Contents/Info.plist nests arrays and dictionaries deeper than " +
                                std::to_string(kMaxPlistNesting) + " levels";
    // The nesting has to be measured on the raw bytes, before libplist parses them, because both
    // its parsing and its freeing recurse. The format decides which measurement applies.
    if (std::string_view(bytes).starts_with("bplist00"))
    {
        BinaryPlistDepth depth(bytes, kMaxPlistNesting);
        if (depth.Measure() < 0)
            return skip(depth.TooDeep() ? tooDeep : "Contents/Info.plist is not a valid property list");
    }
    else if (XmlContainerDepth(bytes) > kMaxPlistNesting)
        return skip(tooDeep);

    plist_t rootNode = nullptr;
    if (!bytes.empty() && bytes.size() < UINT32_MAX)
        plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &rootNode);
    // Takes ownership before the first return that could follow a successful parse. The nodes used
    // below are borrowed from this tree, and the strings are copied out of it before it is freed.
    const PlistPtr root(rootNode);
    if (rootNode == nullptr || plist_get_node_type(rootNode) != PLIST_DICT)
        return skip("Contents/Info.plist is not a valid property list");

    const std::optional<std::string> executable = StringValue(rootNode, "CFBundleExecutable");
    // A slash is refused so that the name stands for an entry directly in Contents/MacOS and
    // cannot lead to another folder.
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
        // One bad entry drops the whole bundle, including entries already read: of three with a
        // faulty second, none is returned.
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
    // Canonical paths of the folders and bundles scanned so far: each is read once, however reached.
    std::set<fs::path> scanned;
    // Records a path and tells whether it was new. When the canonical path cannot be found, the
    // path as given stands in for it. Folders and bundles share the one set.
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
        if (error || !fs::is_directory(folder, error) || !firstVisit(folder))
            continue;
        std::vector<std::string> bundles;
        // Using the error code keeps an unreadable folder from throwing. An error part way ends
        // this listing, and the bundles collected up to then are still read.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->path().extension() == ".component")
                bundles.push_back(it->path().string());
        // Directory order is unspecified; sorting makes the component order, and so the first
        // match of a search, the same from run to run.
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
