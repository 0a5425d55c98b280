// Property-list bytes parsed with libplist after their size and nesting have been checked.
#include "PropertyListReader.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

namespace quarnel::cf
{
namespace
{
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
            const std::size_t end = xml.find(skipped->close, at + skipped->open.size());
            if (end == npos)
                break;
            at = end + skipped->close.size();
            continue;
        }
        // A tag ends at the first '>' outside double quotes.
        std::size_t end = at + 1;
        for (bool quoted = false; end < xml.size() && (quoted || xml[end] != '>'); ++end)
            quoted ^= xml[end] == '"';
        if (end == xml.size())
            break;
        std::string_view inner = xml.substr(at + 1, end - at - 1);
        const bool closing = inner.starts_with('/');
        const bool empty = inner.ends_with('/');
        if (closing)
            inner.remove_prefix(1);
        const std::string_view name = inner.substr(0, inner.find_first_of(" \t\r\n/"));
        if (name == "array" || name == "dict")
        {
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
        if (count == 0 || top >= count || table < kHeader || table > trailer ||
            count > (trailer - table) / mOffsetSize)
            return -1;
        mTable = static_cast<std::size_t>(table);
        mDepth.assign(static_cast<std::size_t>(count), kUnvisited);
        mObjects.assign(static_cast<std::size_t>(count), 0);
        mTop = static_cast<std::size_t>(top);
        return Depth(top, 0);
    }

    bool TooDeep() const { return mTooDeep; }
    // After a Measure that succeeded: the objects of the tree with each shared object counted every time it
    // is referred to (as libplist copies it), at most kMaxPropertyListObjects + 1.
    uint64_t ExpandedObjects() const { return mObjects[mTop]; }

private:
    static constexpr int kUnvisited = -2;
    static constexpr int kInProgress = -1;

    // A big-endian unsigned number of `size` bytes at `at`.
    bool Number(std::size_t at, std::size_t size, uint64_t& value) const
    {
        if (size > 8 || at > mBytes.size() || size > mBytes.size() - at)
            return false;
        value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value = (value << 8) | static_cast<unsigned char>(mBytes[at + i]);
        return true;
    }

    int Depth(uint64_t object, int level)
    {
        if (object >= mDepth.size())
            return -1;
        if (level > mLimit)
            return Deeper();
        int& known = mDepth[static_cast<std::size_t>(object)];
        if (known == kInProgress)
            return -1;
        if (known != kUnvisited)
            return level + known > mLimit ? Deeper() : known;

        uint64_t at = 0;
        if (!Number(mTable + static_cast<std::size_t>(object) * mOffsetSize, mOffsetSize, at) ||
            at >= mBytes.size() - 32)
            return -1;
        std::size_t pos = static_cast<std::size_t>(at);
        const auto marker = static_cast<unsigned char>(mBytes[pos++]);
        const unsigned type = marker >> 4;
        if (type != 0xA && type != 0xC && type != 0xD)
        {
            mObjects[static_cast<std::size_t>(object)] = 1;
            return known = 0;
        }

        uint64_t items = marker & 0xF;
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
        const uint64_t refs = type == 0xD ? items * 2 : items;
        if (items > mBytes.size() || refs > (mBytes.size() - pos) / mRefSize)
            return -1;

        known = kInProgress;
        int deepest = 0;
        uint64_t objects = 1;
        for (uint64_t i = 0; i < refs; ++i)
        {
            uint64_t child = 0;
            Number(pos + static_cast<std::size_t>(i) * mRefSize, mRefSize, child);
            const int depth = Depth(child, level + 1);
            if (depth < 0)
                return -1;
            deepest = std::max(deepest, depth);
            objects = std::min<uint64_t>(objects + mObjects[static_cast<std::size_t>(child)],
                                         kMaxPropertyListObjects + 1);
        }
        mObjects[static_cast<std::size_t>(object)] = objects;
        known = deepest + 1;
        return level + known > mLimit ? Deeper() : known;
    }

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
    std::vector<uint64_t> mObjects;
    std::size_t mTop = 0;
    bool mTooDeep = false;
};

} // namespace

plist_t ReadPlistBytes(std::string_view bytes, PlistProblem& problem)
{
    problem = PlistProblem::kNone;
    if (bytes.size() > kMaxPropertyListBytes)
    {
        problem = PlistProblem::kTooLarge;
        return nullptr;
    }
    plist_t root = nullptr;
    if (bytes.starts_with("bplist00"))
    {
        BinaryPlistDepth depth(bytes, kMaxPropertyListNesting);
        if (depth.Measure() < 0)
        {
            problem = depth.TooDeep() ? PlistProblem::kTooDeep : PlistProblem::kMalformed;
            return nullptr;
        }
        if (depth.ExpandedObjects() > kMaxPropertyListObjects)
        {
            problem = PlistProblem::kTooManyObjects;
            return nullptr;
        }
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    }
    else
    {
        if (XmlContainerDepth(bytes) > kMaxPropertyListNesting)
        {
            problem = PlistProblem::kTooDeep;
            return nullptr;
        }
        if (!bytes.empty())
            plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    }
    if (root == nullptr)
        problem = PlistProblem::kMalformed;
    return root;
}
} // namespace quarnel::cf
