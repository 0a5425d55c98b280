// An owning CoreFoundation reference over the public C API, for the stand-in's libraries, hosts and tests
// (C++ only).
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <utility>

namespace quarnel
{
// Owns one reference (from a Create or Copy function, or handed out through out()) and releases it.
template <typename Ref> class CFOwned
{
public:
    CFOwned() = default;
    explicit CFOwned(Ref ref) : mRef(ref) {}
    ~CFOwned()
    {
        if (mRef != nullptr)
            CFRelease(mRef);
    }
    CFOwned(const CFOwned&) = delete;
    CFOwned& operator=(const CFOwned&) = delete;
    CFOwned(CFOwned&& other) noexcept : mRef(std::exchange(other.mRef, nullptr)) {}
    CFOwned& operator=(CFOwned&& other) noexcept
    {
        std::swap(mRef, other.mRef);
        return *this;
    }

    Ref get() const { return mRef; }
    explicit operator bool() const { return mRef != nullptr; }
    // For a function that hands out a new reference into an empty owner.
    Ref* out() { return &mRef; }
    // Hands the reference on: the caller owns it.
    Ref release() { return std::exchange(mRef, nullptr); }

private:
    Ref mRef = nullptr;
};
} // namespace quarnel
