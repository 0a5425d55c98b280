// Value types of the GUI toolkit: rectangles, colours, text styles, mouse modifiers, cursors and the
// handle of a loaded SVG drawing.
#pragma once

#include "IPlugConstants.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace iplug::igraphics
{
class IControl;

using IActionFunction = std::function<void(IControl*)>;
using IControlFunction = std::function<void(IControl*)>;

inline constexpr int kNoTag = -1;
inline constexpr int kNoValIdx = -1;
inline constexpr int DEFAULT_FPS = 60;
inline constexpr int MAX_FONT_NAME_LEN = 64;
inline constexpr const char* DEFAULT_FONT = "Roboto-Regular";
inline constexpr float DEFAULT_TEXT_SIZE = 14.f;
inline constexpr double DEFAULT_GEARING = 4.0;

// Left, top, right, bottom in the graphics context's units; y grows downwards.
struct IRECT
{
    float L = 0.f;
    float T = 0.f;
    float R = 0.f;
    float B = 0.f;

    IRECT() = default;
    IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}

    float W() const { return R - L; }
    float H() const { return B - T; }
    float MW() const { return 0.5f * (L + R); }
    float MH() const { return 0.5f * (T + B); }
    bool Empty() const { return !(R > L && B > T); }

    // Half-open: left <= x < right and top <= y < bottom.
    bool Contains(float x, float y) const { return x >= L && x < R && y >= T && y < B; }
    bool Intersects(const IRECT& rhs) const { return L < rhs.R && rhs.L < R && T < rhs.B && rhs.T < B; }

    // An empty side is ignored.
    IRECT Union(const IRECT& rhs) const
    {
        if (Empty())
            return rhs;
        if (rhs.Empty())
            return *this;
        return {std::min(L, rhs.L), std::min(T, rhs.T), std::max(R, rhs.R), std::max(B, rhs.B)};
    }

    // A w x h rectangle in the bottom right hand corner.
    IRECT GetFromBRHC(float w, float h) const { return {R - w, B - h, R, B}; }
    // Grown by padding on every side (shrunk when negative).
    IRECT GetPadded(float padding) const { return {L - padding, T - padding, R + padding, B + padding}; }
    IRECT GetTranslated(float x, float y) const { return {L + x, T + y, R + x, B + y}; }
    IRECT GetVShifted(float y) const { return GetTranslated(0.f, y); }

    bool operator==(const IRECT& rhs) const { return L == rhs.L && T == rhs.T && R == rhs.R && B == rhs.B; }
    bool operator!=(const IRECT& rhs) const { return !(*this == rhs); }
};

// Alpha, red, green, blue, each 0..255 (not premultiplied).
struct IColor
{
    int A = 255;
    int R = 0;
    int G = 0;
    int B = 0;

    IColor(int a = 255, int r = 0, int g = 0, int b = 0) : A(a), R(r), G(g), B(b) {}

    bool operator==(const IColor& rhs) const { return A == rhs.A && R == rhs.R && G == rhs.G && B == rhs.B; }
    bool operator!=(const IColor& rhs) const { return !(*this == rhs); }
};

inline const IColor COLOR_TRANSPARENT(0, 0, 0, 0);
inline const IColor COLOR_TRANSLUCENT(10, 0, 0, 0);
inline const IColor COLOR_BLACK(255, 0, 0, 0);
inline const IColor COLOR_WHITE(255, 255, 255, 255);
inline const IColor DEFAULT_BGCOLOR = COLOR_TRANSPARENT;
inline const IColor DEFAULT_TEXT_FGCOLOR = COLOR_BLACK;
inline const IColor DEFAULT_TEXTENTRY_BGCOLOR = COLOR_WHITE;
inline const IColor DEFAULT_TEXTENTRY_FGCOLOR = COLOR_BLACK;

enum class EAlign
{
    Near,
    Center,
    Far
};

enum class EVAlign
{
    Top,
    Middle,
    Bottom
};

// A text style. The size is the font's ascent-to-descent height in units.
struct IText
{
    char mFont[MAX_FONT_NAME_LEN] = {};
    float mSize = DEFAULT_TEXT_SIZE;
    IColor mFGColor = DEFAULT_TEXT_FGCOLOR;
    IColor mTextEntryBGColor = DEFAULT_TEXTENTRY_BGCOLOR;
    IColor mTextEntryFGColor = DEFAULT_TEXTENTRY_FGCOLOR;
    float mAngle = 0.f;
    EAlign mAlign = EAlign::Center;
    EVAlign mVAlign = EVAlign::Middle;

    // A null font identifier names the default font; identifiers are cut to 63 characters.
    IText(float size = DEFAULT_TEXT_SIZE, const IColor& color = DEFAULT_TEXT_FGCOLOR,
          const char* fontID = nullptr, EAlign align = EAlign::Center, EVAlign valign = EVAlign::Middle,
          float angle = 0.f, const IColor& TEBGColor = DEFAULT_TEXTENTRY_BGCOLOR,
          const IColor& TEFGColor = DEFAULT_TEXTENTRY_FGCOLOR)
        : mSize(size), mFGColor(color), mTextEntryBGColor(TEBGColor), mTextEntryFGColor(TEFGColor),
          mAngle(angle), mAlign(align), mVAlign(valign)
    {
        std::strncpy(mFont, fontID ? fontID : DEFAULT_FONT, MAX_FONT_NAME_LEN - 1);
    }
};

inline const IText DEFAULT_TEXT{};

// Mouse buttons and modifier keys of one event: left, right, shift, command (control elsewhere), alt.
struct IMouseMod
{
    bool L = false;
    bool R = false;
    bool S = false;
    bool C = false;
    bool A = false;

    IMouseMod(bool l = false, bool r = false, bool s = false, bool c = false, bool a = false)
        : L(l), R(r), S(s), C(c), A(a)
    {
    }
};

enum class ECursor
{
    ARROW,
    IBEAM,
    WAIT,
    CROSS,
    UPARROW,
    SIZENWSE,
    SIZENESW,
    SIZEWE,
    SIZENS,
    SIZEALL,
    INO,
    HAND,
    APPSTARTING,
    HELP
};

// What a corner resizer drag changes. Scale: the draw scale of the whole editor, keeping its layout.
enum class EUIResizerMode
{
    Scale
};

struct SVGHolder;

// Handle of a drawing loaded by a graphics context; the context owns the drawing, handles are copies.
struct ISVG
{
    SVGHolder* mImage = nullptr;

    ISVG() = default;
    explicit ISVG(SVGHolder* image) : mImage(image) {}

    bool IsValid() const { return mImage != nullptr; }
    float W() const;
    float H() const;
};

// The items a control offers in its context menu; the toolkit shows no menu window of its own.
class IPopupMenu
{
public:
    void AddItem(const char* text) { mItems.emplace_back(text ? text : ""); }
    int NItems() const { return static_cast<int>(mItems.size()); }
    const char* GetItemText(int idx) const { return mItems[static_cast<std::size_t>(idx)].c_str(); }

private:
    std::vector<std::string> mItems;
};
} // namespace iplug::igraphics
