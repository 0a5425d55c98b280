/*
 * Sets and extends a text from C strings or printf-style arguments, each cut by KeptLength. The
 * limit applies per call: appending cuts the added piece, not the whole text.
 */
#include "WDL_String.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
std::size_t KeptLength(std::size_t length, int maxLength)
{
    if (maxLength > 0 && length > static_cast<std::size_t>(maxLength))
        return static_cast<std::size_t>(maxLength);
    return length;
}

// Formats into a std::string, then cuts it to maxLength characters.
std::string Format(int maxLength, const char* format, va_list args)
{
    va_list measure;
    // The measuring pass uses up its list, so it runs on a copy and args stays fresh for the
    // second vsnprintf.
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // Empty output and a formatting error both end here: SetFormatted then clears the text, while
    // AppendFormatted leaves it unchanged.
    if (needed <= 0)
        return {};

    std::string out(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(KeptLength(static_cast<std::size_t>(needed), maxLength));
    return out;
}
} // namespace

void WDL_String::Set(const char* text, int maxLength)
{
    if (!text)
        text = "";
    mText.assign(text, KeptLength(std::strlen(text), maxLength));
}

void WDL_String::Append(const char* text, int maxLength)
{
    if (!text)
        return;
    mText.append(text, KeptLength(std::strlen(text), maxLength));
}

void WDL_String::SetFormatted(int maxLength, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    mText = Format(maxLength, format, args);
    va_end(args);
}

void WDL_String::AppendFormatted(int maxLength, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    mText += Format(maxLength, format, args);
    va_end(args);
}
