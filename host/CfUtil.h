// Small helpers over the CoreFoundation C API: an owning reference and text conversion.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <string>

namespace auhost
{

// Owns one reference (from a Create or Copy function) and releases it.
template <typename T> class CfRef
{
public:
    CfRef() = default;
    explicit CfRef(T ref) : mRef(ref) {}
    ~CfRef()
    {
        if (mRef != nullptr)
            CFRelease(mRef);
    }
    CfRef(const CfRef&) = delete;
    CfRef& operator=(const CfRef&) = delete;
    CfRef(CfRef&& other) noexcept : mRef(other.mRef) { other.mRef = nullptr; }
    CfRef& operator=(CfRef&& other) noexcept
    {
        std::swap(mRef, other.mRef);
        return *this;
    }

    T get() const { return mRef; }
    T* out() { return &mRef; } // for functions that hand out a new reference
    T release()
    {
        T ref = mRef;
        mRef = nullptr;
        return ref;
    }

private:
    T mRef = nullptr;
};

std::string ToStdString(CFStringRef text); // "" for null
CfRef<CFStringRef> MakeCfString(const std::string& text);

} // namespace auhost
