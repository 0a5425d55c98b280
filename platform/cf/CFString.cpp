// Strings: UTF-8 storage, UTF-16 lengths, UTF-8 and ASCII conversions, interned constants.
#include "CFRuntime.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace
{
using quarnel::cf::Cast;

// The UTF-16 length of valid UTF-8, or nothing when the bytes are not valid UTF-8 (overlong forms,
// surrogates and values above U+10FFFF are rejected).
std::optional<CFIndex> Utf16Length(std::string_view text)
{
    // The text is walked one code point per pass. i always stands on a lead byte, and units adds
    // up what each code point costs in UTF-16. Empty text gives 0, which is a valid result and not
    // the same as nothing.
    CFIndex units = 0;
    std::size_t i = 0;
    while (i < text.size())
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The number of continuation bytes the lead byte promises. It later picks the smallest
        // code point allowed for that form, so both uses must stay in step.
        std::size_t extra = 0;
        char32_t code = 0;
        if (lead < 0x80)
            code = lead;
        else if ((lead & 0xE0) == 0xC0)
        {
            extra = 1;
            code = lead & 0x1F;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            extra = 2;
            code = lead & 0x0F;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            extra = 3;
            code = lead & 0x07;
        }
        else
            return std::nullopt;
        // i is below text.size() here, so the subtraction cannot wrap. A two-byte lead in the last
        // position leaves 0 bytes against 1 wanted and is refused before the loop reads past the
        // end.
        if (extra > text.size() - i - 1)
            return std::nullopt;
        for (std::size_t k = 1; k <= extra; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            // Each continuation byte adds six bits. For E2 82 AC the lead leaves 0x2, then 0x82,
            // then 0x20AC, the euro sign.
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        // The minimum for each form catches overlong encodings: C0 80 decodes to 0 with one extra
        // byte, below 0x80, and is refused.
        if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        // Code points from U+10000 up need a surrogate pair in UTF-16, so four bytes of UTF-8
        // count as two units.
        units += code >= 0x10000 ? 2 : 1;
        i += extra + 1;
    }
    return units;
}

bool IsAscii(std::string_view text)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass
    // as ASCII.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

CFStringRef Create(std::string_view bytes, CFStringEncoding encoding)
{
    // ASCII is a subset of UTF-8, so after this check the bytes can be stored unchanged for either
    // encoding.
    if (encoding == kCFStringEncodingASCII && !IsAscii(bytes))
        return nullptr;
    if (encoding != kCFStringEncodingASCII && encoding != kCFStringEncodingUTF8)
        return nullptr;
    const std::optional<CFIndex> length = Utf16Length(bytes);
    if (!length)
        return nullptr;
    return new __CFString(std::string(bytes), *length);
}

// Keyed by the text itself and not by the caller's pointer, so equal texts at different addresses
// share one object. The mutex must be held for every use of the map.
struct ConstantTable
{
    std::mutex mutex;
    std::unordered_map<std::string, __CFString*> strings;
};

ConstantTable& Constants()
{
    // Never destroyed: constants stay valid during static destruction.
    static ConstantTable* table = new ConstantTable;
    return *table;
}
} // namespace

// The type is compared first because the cast is valid only for another string. The bytes are then
// compared as they are, so a precomposed accented letter differs from the same letter with a
// combining accent.
bool __CFString::Equals(const Object& other) const
{
    return other.typeID == kTypeID && static_cast<const __CFString&>(other).utf8 == utf8;
}

// Covers exactly the bytes that Equals compares, so equal strings have equal hashes.
CFHashCode __CFString::Hash() const
{
    return quarnel::cf::HashBytes(utf8.data(), utf8.size());
}

namespace quarnel::cf
{
CFStringRef MakeString(std::string utf8)
{
    // The length is taken in a statement of its own because the next line moves the text away.
    // Bytes that are not valid UTF-8 are still stored here, with a length of 0, where Create would
    // return null.
    const CFIndex length = Utf16Length(utf8).value_or(0);
    return new __CFString(std::move(utf8), length);
}

// The pointer addresses a marker with the characters right behind it. Interning them means that
// repeated calls for the same text give the same object.
const Object* CStringConstant(CFTypeRef cf)
{
    // Text that is not UTF-8 reads as the empty constant.
    const char* text = static_cast<const char*>(cf) + kCStringConstantMarkerSize;
    CFStringRef constant = __CFStringMakeConstantString(text);
    return constant != nullptr ? constant : __CFStringMakeConstantString("");
}

const std::string& StringText(CFStringRef string)
{
    // A static gives the fallback reference something that outlives the call. Otherwise the
    // reference points into the string object and must not be used after that object is gone.
    static const std::string empty;
    const __CFString* s = Cast<__CFString>(string);
    return s != nullptr ? s->utf8 : empty;
}
} // namespace quarnel::cf

extern "C"
{
    CFTypeID CFStringGetTypeID(void)
    {
        return quarnel::cf::kStringTypeID;
    }

    CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding)
    {
        if (cStr == nullptr)
            return nullptr;
        return Create(std::string_view(cStr), encoding);
    }

    CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                        CFStringEncoding encoding, Boolean)
    {
        // A negative count has to be refused before the cast to size_t would turn it into a huge
        // one. Null with a count of 0 is accepted and makes an empty string. Zero bytes inside the
        // range are kept, unlike in the C string variant, which stops at the first.
        if (numBytes < 0 || (bytes == nullptr && numBytes > 0))
            return nullptr;
        return Create(
            std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(numBytes)),
            encoding);
    }

    CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef theString)
    {
        if (Cast<__CFString>(theString) == nullptr)
            return nullptr;
        // No characters are copied: the caller gets the same object with one more reference, and
        // owes a release for it.
        return static_cast<CFStringRef>(CFRetain(theString));
    }

    CFIndex CFStringGetLength(CFStringRef theString)
    {
        // The count was worked out at creation, so no decoding happens here. It is in UTF-16
        // units: an e with an acute accent takes 2 bytes but has length 1.
        const __CFString* s = Cast<__CFString>(theString);
        return s != nullptr ? s->length : 0;
    }

    CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding)
    {
        if (length < 0)
            return 0;
        // One UTF-16 unit needs at most 3 bytes of UTF-8. A surrogate pair needs 4 bytes for its 2
        // units, within the 6 allowed. The terminator is not included, so callers add 1.
        return encoding == kCFStringEncodingUTF8 ? length * 3 : length;
    }

    Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize,
                               CFStringEncoding encoding)
    {
        const __CFString* s = Cast<__CFString>(theString);
        if (s == nullptr || buffer == nullptr || bufferSize <= 0)
            return false;
        if (encoding != kCFStringEncodingUTF8 && !(encoding == kCFStringEncodingASCII && IsAscii(s->utf8)))
            return false;
        // The text is never truncated: five bytes need a buffer of six, and a smaller one is left
        // untouched.
        if (static_cast<std::size_t>(bufferSize) < s->utf8.size() + 1)
            return false;
        std::memcpy(buffer, s->utf8.c_str(), s->utf8.size() + 1);
        return true;
    }

    const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding)
    {
        const __CFString* s = Cast<__CFString>(theString);
        if (s == nullptr)
            return nullptr;
        // The pointer leads into the string's own storage and lasts no longer than the string. For
        // ASCII every call scans the text again.
        if (encoding == kCFStringEncodingUTF8 || (encoding == kCFStringEncodingASCII && IsAscii(s->utf8)))
            return s->utf8.c_str();
        return nullptr;
    }

    CFStringRef __CFStringMakeConstantString(const char* cStr)
    {
        // Checked before the table is touched, so refused text never gets an entry.
        if (cStr == nullptr || !Utf16Length(cStr))
            return nullptr;
        ConstantTable& table = Constants();
        std::lock_guard lock(table.mutex);
        // Lookup and creation share one lock, so two threads asking for the same text cannot each
        // make an object. The null is a placeholder that is filled in before the lock is dropped.
        auto [it, inserted] = table.strings.try_emplace(cStr, nullptr);
        if (inserted)
        {
            it->second = new __CFString(cStr, *Utf16Length(cStr));
            // Set while the lock is still held, so no other thread gets the constant from the
            // table before it is marked.
            it->second->immortal = true;
        }
        return it->second;
    }
}
