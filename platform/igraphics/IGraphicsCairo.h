// The software drawing back end of a graphics context: a cairo image surface in device pixels, the
// context's fonts (stb_truetype), its glyph cache and its SVG cache (librsvg). One per context, used only
// on the context's thread (a librsvg handle must never be used from two threads).
#pragma once

#include "IGraphicsStructs.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct _cairo_surface;

namespace iplug::igraphics
{
struct Font;
struct Glyph;

class CairoBackend
{
public:
    CairoBackend();
    ~CairoBackend();
    CairoBackend(const CairoBackend&) = delete;
    CairoBackend& operator=(const CairoBackend&) = delete;

    // A new, transparent image of pixelW x pixelH; totalScale device pixels per unit.
    void SetSize(int pixelW, int pixelH, float totalScale);

    bool HasFont(const std::string& fontID) const { return mFonts.count(fontID) != 0; }
    bool LoadFont(const std::string& fontID, const std::string& path);
    SVGHolder* FindSVG(const std::string& fileName) const;
    SVGHolder* LoadSVG(const std::string& fileName, const std::string& path, float dpi);

    // Clips to area rounded out to whole pixels and clears it; returns that area in units.
    IRECT BeginFrame(const IRECT& area);
    void EndFrame();
    // Within a frame: drawing is also clipped to bounds rounded out to whole pixels, until PopClip.
    void PushClip(const IRECT& bounds);
    void PopClip();

    void FillRect(const IColor& color, const IRECT& bounds);
    void FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3);
    void DrawText(const IText& text, const char* str, const IRECT& bounds);
    // Width in units; height is the style's size.
    float MeasureText(const IText& text, const char* str) const;
    // The glyphs' outline boxes in units, placed as DrawText places them.
    std::vector<IRECT> MeasureTextInk(const IText& text, const char* str, const IRECT& bounds) const;
    void DrawRotatedSVG(const SVGHolder& svg, float cx, float cy, float w, float h, double angle);

    int Width() const { return mPixelW; }
    int Height() const { return mPixelH; }
    int Stride() const;
    const unsigned char* Data() const;
    bool WritePNG(const char* path) const;

private:
    struct GlyphKey
    {
        const Font* font;
        int glyph;
        int sizeQ;    // pixel height in 1/64 pixels
        int subpixel; // horizontal offset in quarter pixels
        bool operator==(const GlyphKey& rhs) const
        {
            return font == rhs.font && glyph == rhs.glyph && sizeQ == rhs.sizeQ && subpixel == rhs.subpixel;
        }
    };
    struct GlyphKeyHash
    {
        std::size_t operator()(const GlyphKey& k) const;
    };

    // A glyph as DrawText paints it: pen position in whole device pixels and the quarter-pixel offset.
    struct PlacedGlyph
    {
        int glyph;
        float whole;
        int subpixel;
    };
    struct PlacedText
    {
        const Font* font = nullptr;
        float pixelHeight = 0.f;
        double baseline = 0.0; // whole device pixels
        std::vector<PlacedGlyph> glyphs;
    };
    // Empty (no font) when nothing would be drawn.
    PlacedText Place(const IText& text, const char* str, const IRECT& bounds) const;
    const Font* FindFont(const char* fontID) const;
    const Glyph& GetGlyph(const Font& font, int glyph, float pixelHeight, int subpixel);
    bool Ready() const;

    struct RenderedKey
    {
        const SVGHolder* svg;
        float width; // device pixels
        float height;
        double angle;
        double offsetX; // the centre within the layer
        double offsetY;
        bool operator==(const RenderedKey&) const = default;
    };
    struct RenderedSVG
    {
        RenderedKey key{};
        _cairo_surface* surface = nullptr;
        unsigned long lastUse = 0;
        RenderedSVG() = default;
        ~RenderedSVG();
        RenderedSVG(RenderedSVG&& other) noexcept;
        RenderedSVG& operator=(RenderedSVG&& other) noexcept;
    };

    struct Surface;
    std::unique_ptr<Surface> mSurface;
    std::vector<RenderedSVG> mRendered;
    unsigned long mUseCounter = 0;
    int mPixelW = 0;
    int mPixelH = 0;
    float mScale = 1.f;
    std::map<std::string, std::unique_ptr<Font>> mFonts;
    std::map<std::string, std::unique_ptr<SVGHolder>> mSVGs;
    std::unordered_map<GlyphKey, std::unique_ptr<Glyph>, GlyphKeyHash> mGlyphs;
};
} // namespace iplug::igraphics
