// A growable text. SetFormatted and AppendFormatted cut their result to at most maxLength characters.
#pragma once

#include <string>

class WDL_String
{
public:
    WDL_String() = default;
    WDL_String(const char* text) { Set(text); }
    WDL_String(const WDL_String&) = default;
    WDL_String& operator=(const WDL_String&) = default;

    // maxLength 0 takes the whole text; otherwise at most maxLength characters are kept.
    void Set(const char* text, int maxLength = 0);
    void Append(const char* text, int maxLength = 0);
    void SetFormatted(int maxLength, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void AppendFormatted(int maxLength, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Never null: an empty text gives "".
    const char* Get() const { return mText.c_str(); }
    char* Get() { return mText.data(); }
    int GetLength() const { return static_cast<int>(mText.size()); }
    void SetLen(int length) { mText.resize(static_cast<std::size_t>(length < 0 ? 0 : length)); }

private:
    std::string mText;
};
