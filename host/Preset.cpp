/*
 * Turns a unit's class information into XML bytes and back, and moves those bytes to and from
 * disk. Writing serialises first, so a value with no property-list form fails before the target is
 * touched. Reading gathers the whole file, capped in size, then parses it and checks the type of
 * its top level. CoreFoundation objects sit in CFOwned and the descriptor in Fd, so a thrown
 * Failure releases them too.
 */
#include "Preset.h"

#include "Failure.h"
#include "SafeFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace auhost
{
namespace
{
// The error's description without its final full stop; "" for none.
std::string Describe(CFErrorRef error)
{
    CFOwned<CFStringRef> description(error != nullptr ? CFErrorCopyDescription(error) : nullptr);
    std::string text = ToStdString(description.get());
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

// Closes the descriptor at the end of its scope.
struct Fd
{
    explicit Fd(int d) : fd(d) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int fd;
};
} // namespace

std::string PresetToXml(CFPropertyListRef classInfo)
{
    CFOwned<CFErrorRef> error;
    CFOwned<CFDataRef> data(CFPropertyListCreateData(kCFAllocatorDefault, classInfo,
                                                     kCFPropertyListXMLFormat_v1_0, 0, error.out()));
    if (data.get() == nullptr)
        throw Failure("the unit's state could not be written as a property list (" + Describe(error.get()) +
                      ")");
    // CFData has no terminating zero, so the length is passed explicitly.
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data.get())),
                       static_cast<size_t>(CFDataGetLength(data.get())));
}

CFOwned<CFPropertyListRef> PresetFromBytes(const std::string& bytes, const std::string& path)
{
    CFOwned<CFDataRef> data(CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes.data()),
                                         static_cast<CFIndex>(bytes.size())));
    CFOwned<CFErrorRef> error;
    CFOwned<CFPropertyListRef> list(CFPropertyListCreateWithData(
        kCFAllocatorDefault, data.get(), kCFPropertyListImmutable, nullptr, error.out()));
    if (list.get() == nullptr)
        throw Failure(path + " is not a property list (" + Describe(error.get()) + ")");
    // A bare array or string also parses as a property list, so the type is checked before callers
    // use the result as a dictionary.
    if (CFGetTypeID(list.get()) != CFDictionaryGetTypeID())
        throw Failure(path + " is not a valid preset: its top level is not a dictionary");
    return list;
}

void WritePresetFile(const std::string& path, CFPropertyListRef classInfo)
{
    WriteFileSafely(path, PresetToXml(classInfo));
}

CFOwned<CFPropertyListRef> ReadPresetFile(const std::string& path)
{
    const Fd file(OpenRegularFile(path));
    // Read one byte past the cap: a larger file is refused without reading it all.
    std::string bytes(kMaxPresetBytes + 1, '\0');
    size_t size = 0;
    while (size < bytes.size())
    {
        const ssize_t n = ::read(file.fd, bytes.data() + size, bytes.size() - size);
        // A signal that interrupts the read before any data arrives is no error; the same read is
        // tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Failure("cannot read " + path + ": " + std::strerror(errno));
        if (n == 0)
            break;
        size += static_cast<size_t>(n);
    }
    // The loop stops at 1048577 bytes at most: a file of exactly 1048576 passes, one byte more is
    // refused.
    if (size > kMaxPresetBytes)
        throw Failure("cannot read " + path + ": it is larger than 1 MiB, more than a preset holds");
    // Cuts off the unread zero padding, which would otherwise reach the parser as content.
    bytes.resize(size);
    return PresetFromBytes(bytes, path);
}

} // namespace auhost
