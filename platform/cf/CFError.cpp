// Errors: a domain, a code and a description.
#include "CFRuntime.h"

using quarnel::cf::Cast;

// Immutable once built. The description has to be valid UTF-8, because CFErrorCopyDescription
// passes it to MakeString, which does not expect anything else.
struct __CFError : quarnel::cf::Object
{
    static constexpr CFTypeID kTypeID = quarnel::cf::kErrorTypeID;
    __CFError(CFIndex c, std::string text) : Object(kTypeID), code(c), description(std::move(text)) {}

    const CFIndex code;
    const std::string description;
};

extern "C"
{
    const CFErrorDomain kCFErrorDomainCocoa = __CFStringMakeConstantString("NSCocoaErrorDomain");

    CFTypeID CFErrorGetTypeID(void)
    {
        return quarnel::cf::kErrorTypeID;
    }

    CFErrorDomain CFErrorGetDomain(CFErrorRef err)
    {
        return Cast<__CFError>(err) != nullptr ? kCFErrorDomainCocoa : nullptr;
    }

    CFIndex CFErrorGetCode(CFErrorRef err)
    {
        // Zero also stands for null or an object that is not an error.
        const __CFError* e = Cast<__CFError>(err);
        return e != nullptr ? e->code : 0;
    }

    CFStringRef CFErrorCopyDescription(CFErrorRef err)
    {
        const __CFError* e = Cast<__CFError>(err);
        // A new string on each call, owned by the caller.
        return e != nullptr ? quarnel::cf::MakeString(e->description) : nullptr;
    }
}

namespace quarnel::cf
{
void SetError(CFErrorRef* out, CFIndex code, std::string description)
{
    // The previous content of *out is overwritten without a release, so callers clear it first.
    // With a null out no error object is created.
    if (out != nullptr)
        *out = new __CFError(code, std::move(description));
}
} // namespace quarnel::cf
