// File-system URLs: a POSIX path and whether it names a folder.
#include "CFRuntime.h"
#include "CFURLInternal.h"

#include <cstring>

using quarnel::cf::Cast;

// Both fields are const, so a URL does not change after MakeFileURL builds it, and its hash stays
// the same while it sits in a collection.
struct __CFURL : quarnel::cf::Object
{
    static constexpr CFTypeID kTypeID = quarnel::cf::kURLTypeID;
    __CFURL(std::string p, bool dir) : Object(kTypeID), path(std::move(p)), isDirectory(dir) {}

    bool Equals(const Object& other) const override
    {
        if (other.typeID != kTypeID)
            return false;
        const auto& u = static_cast<const __CFURL&>(other);
        // The same path marked once as a folder and once as a file gives two unequal URLs.
        return u.path == path && u.isDirectory == isDirectory;
    }
    // The folder flag is left out. Equal URLs still hash alike, and two that differ only in the
    // flag merely collide and are told apart by Equals.
    CFHashCode Hash() const override { return quarnel::cf::HashBytes(path.data(), path.size()); }

    const std::string path; // without a trailing separator, except the root "/"
    const bool isDirectory;
};

namespace quarnel::cf
{
CFURLRef MakeFileURL(std::string path, bool isDirectory)
{
    if (path.empty())
        return nullptr;
    // "/a/b//" becomes "/a/b". The size test stops at one character, so "///" ends as the root "/"
    // and not as an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return new __CFURL(std::move(path), isDirectory);
}
} // namespace quarnel::cf

extern "C"
{
    CFTypeID CFURLGetTypeID(void)
    {
        return quarnel::cf::kURLTypeID;
    }

    CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath, CFURLPathStyle pathStyle,
                                           Boolean isDirectory)
    {
        if (pathStyle != kCFURLPOSIXPathStyle || Cast<__CFString>(filePath) == nullptr)
            return nullptr;
        // An empty string passes the check above and comes back as null from MakeFileURL. Relative
        // paths are stored as given.
        return quarnel::cf::MakeFileURL(quarnel::cf::StringText(filePath), isDirectory);
    }

    CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* buffer, CFIndex bufLen,
                                                     Boolean isDirectory)
    {
        if (buffer == nullptr || bufLen <= 0)
            return nullptr;
        const auto* text = reinterpret_cast<const char*>(buffer);
        // Stops at the first zero byte or at bufLen, whichever comes first, so the buffer need not
        // be terminated: "/tmp" gives the same URL with a length of 4 or 5. A leading zero byte
        // leaves an empty path, and so null.
        return quarnel::cf::MakeFileURL(std::string(text, strnlen(text, static_cast<std::size_t>(bufLen))),
                                        isDirectory);
    }

    Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer, CFIndex maxBufLen)
    {
        const __CFURL* u = Cast<__CFURL>(url);
        // The order counts: u is tested before its path is read, and maxBufLen is known to be
        // positive before the cast. "/a" needs 3 bytes with its terminator.
        if (u == nullptr || buffer == nullptr || maxBufLen <= 0 ||
            static_cast<std::size_t>(maxBufLen) < u->path.size() + 1)
            return false;
        std::memcpy(buffer, u->path.c_str(), u->path.size() + 1);
        return true;
    }

    CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle)
    {
        const __CFURL* u = Cast<__CFURL>(anURL);
        if (u == nullptr || pathStyle != kCFURLPOSIXPathStyle)
            return nullptr;
        // A new string on each call. A folder's path comes back without a trailing separator, so
        // callers that need the distinction must ask CFURLHasDirectoryPath.
        return quarnel::cf::MakeString(u->path);
    }

    Boolean CFURLHasDirectoryPath(CFURLRef anURL)
    {
        const __CFURL* u = Cast<__CFURL>(anURL);
        return u != nullptr && u->isDirectory;
    }
}
