/*
 * Draws filled shapes, text and SVG drawings in software into one cairo image. SetSize makes that
 * image and has to come first, since the drawing calls do nothing without it; BeginFrame then
 * clips and clears an area, the drawing calls follow, and EndFrame makes the pixels ready to read.
 * Callers pass units, which are multiplied by mScale here while cairo's own matrix stays at
 * identity. Drawing text and measuring its ink share one placement routine, so both agree on where
 * glyphs land. Glyph masks and rotated SVG layers are kept in bounded caches.
 */
#include "IGraphicsCairo.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <stb/stb_truetype.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <utility>
#include <vector>

namespace iplug::igraphics
{
// A parsed font together with its file. stb_truetype keeps a pointer into data, so the bytes must
// stay unchanged for as long as info is used.
struct Font
{
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0;
    int descent = 0;
};

struct Glyph
{
    cairo_surface_t* mask = nullptr; // A8, null for a glyph without pixels
    int x0 = 0;                      // offset of the mask from the pen position, device pixels
    int y0 = 0;
    ~Glyph()
    {
        if (mask)
            cairo_surface_destroy(mask);
    }
};

struct SVGHolder
{
    RsvgHandle* handle = nullptr;
    float width = 0.f;
    float height = 0.f;
    ~SVGHolder()
    {
        if (handle)
            g_object_unref(handle);
    }
};

// Zero for an empty handle, and also for a drawing that gave librsvg no intrinsic pixel size.
float ISVG::W() const
{
    return mImage ? mImage->width : 0.f;
}

float ISVG::H() const
{
    return mImage ? mImage->height : 0.f;
}

struct CairoBackend::Surface
{
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    ~Surface()
    {
        if (cr)
            cairo_destroy(cr);
        if (surface)
            cairo_surface_destroy(surface);
    }
};

namespace
{
// Bounds the glyph cache; a long resize drag visits many pixel sizes.
constexpr std::size_t kMaxCachedGlyphs = 4096;
constexpr int kSubpixelSteps = 4;
// Rendered drawings kept: every knob of the editor and a few more.
constexpr std::size_t kMaxRenderedSVGs = 12;

// Reads to the end of the file in chunks. On a read error the result is false, but out may already
// hold the first part of the file.
bool ReadFile(const std::string& path, std::vector<unsigned char>& out)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    out.clear();
    unsigned char chunk[65536];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

// Next code point of UTF-8 text; malformed bytes come out as U+FFFD, one byte at a time.
std::uint32_t NextCodePoint(const unsigned char*& p)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = 0;
    std::uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0)
    {
        extra = 1;
        cp = c & 0x1F;
    }
    else if ((c & 0xF0) == 0xE0)
    {
        extra = 2;
        cp = c & 0x0F;
    }
    else if ((c & 0xF8) == 0xF0)
    {
        extra = 3;
        cp = c & 0x07;
    }
    else
        return 0xFFFD;
    for (int i = 0; i < extra; ++i)
    {
        // The terminating zero is not a continuation byte either, so a sequence cut off by the end
        // of the string stops here and p never moves past the terminator. The offending byte is
        // left for the next call.
        if ((*p & 0xC0) != 0x80)
            return 0xFFFD;
        // Each continuation byte adds six bits: E2 82 AC starts with 0x2, becomes 0x82 and then
        // 0x20AC.
        cp = (cp << 6) | (*p++ & 0x3F);
    }
    return cp;
}

void SetSource(cairo_t* cr, const IColor& c)
{
    // cairo expects colour components of 0..1 that are not premultiplied, which matches IColor
    // apart from the range.
    cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
}

struct TextRun
{
    float width = 0.f;                         // device pixels
    std::vector<std::pair<int, float>> glyphs; // glyph index and pen x
};

// Places glyphs on one line from pen position 0. The scale turns font units into the caller's
// pixels or units; nothing is rounded, so the width grows in proportion to the scale.
TextRun LayOut(const Font& font, const char* str, float scale)
{
    TextRun run;
    float x = 0.f;
    int prev = 0;
    for (auto p = reinterpret_cast<const unsigned char*>(str); *p;)
    {
        const int glyph = stbtt_FindGlyphIndex(&font.info, static_cast<int>(NextCodePoint(p)));
        // No kerning before the first glyph, nor after glyph 0, which stands for a character the
        // font lacks.
        if (prev)
            x += scale * static_cast<float>(stbtt_GetGlyphKernAdvance(&font.info, prev, glyph));
        run.glyphs.emplace_back(glyph, x);
        int advance = 0;
        int bearing = 0;
        stbtt_GetGlyphHMetrics(&font.info, glyph, &advance, &bearing);
        x += scale * static_cast<float>(advance);
        prev = glyph;
    }
    run.width = x;
    return run;
}
} // namespace

std::size_t CairoBackend::GlyphKeyHash::operator()(const GlyphKey& k) const
{
    std::size_t h = std::hash<const void*>()(k.font);
    h = h * 31 + static_cast<std::size_t>(k.glyph);
    h = h * 31 + static_cast<std::size_t>(k.sizeQ);
    return h * 31 + static_cast<std::size_t>(k.subpixel);
}

CairoBackend::RenderedSVG::~RenderedSVG()
{
    if (surface)
        cairo_surface_destroy(surface);
}

// The vector of layers moves its elements when it grows or erases. Taking the surface and leaving
// null behind keeps the moved-from element's destructor from releasing it too.
CairoBackend::RenderedSVG::RenderedSVG(RenderedSVG&& other) noexcept
    : key(other.key), surface(std::exchange(other.surface, nullptr)), lastUse(other.lastUse)
{
}

CairoBackend::RenderedSVG& CairoBackend::RenderedSVG::operator=(RenderedSVG&& other) noexcept
{
    if (this != &other)
    {
        if (surface)
            cairo_surface_destroy(surface);
        key = other.key;
        surface = std::exchange(other.surface, nullptr);
        lastUse = other.lastUse;
    }
    return *this;
}

CairoBackend::CairoBackend() = default;

// Defined here, where Surface, Font, Glyph and SVGHolder are complete types, because the
// unique_ptr members need that to destroy them.
CairoBackend::~CairoBackend() = default;

void CairoBackend::SetSize(int pixelW, int pixelH, float totalScale)
{
    // Replacing the holder releases the previous image and its context. Fonts, drawings and glyph
    // masks survive: masks are keyed by pixel height, so they stay valid at any scale.
    mSurface = std::make_unique<Surface>();
    mRendered.clear();
    // At least one pixel each way, so a zero or negative size still gives a usable image.
    mPixelW = std::max(pixelW, 1);
    mPixelH = std::max(pixelH, 1);
    mScale = totalScale;
    mSurface->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, mPixelW, mPixelH);
    mSurface->cr = cairo_create(mSurface->surface);
}

bool CairoBackend::Ready() const
{
    // A cairo context that has met an error stays in that state, so after one this remains false
    // until SetSize makes a new context.
    return mSurface && cairo_status(mSurface->cr) == CAIRO_STATUS_SUCCESS;
}

bool CairoBackend::LoadFont(const std::string& fontID, const std::string& path)
{
    auto font = std::make_unique<Font>();
    if (!ReadFile(path, font->data) || font->data.empty())
        return false;
    const int offset = stbtt_GetFontOffsetForIndex(font->data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&font->info, font->data.data(), offset))
        return false;
    int lineGap = 0;
    stbtt_GetFontVMetrics(&font->info, &font->ascent, &font->descent, &lineGap);
    // stb_truetype divides by ascent minus descent to get the scale for a pixel height, so a font
    // where that is not positive is refused.
    if (font->ascent - font->descent <= 0)
        return false;
    mFonts[fontID] = std::move(font);
    return true;
}

SVGHolder* CairoBackend::FindSVG(const std::string& fileName) const
{
    auto it = mSVGs.find(fileName);
    return it == mSVGs.end() ? nullptr : it->second.get();
}

SVGHolder* CairoBackend::LoadSVG(const std::string& fileName, const std::string& path, float dpi)
{
    std::vector<unsigned char> data;
    if (!ReadFile(path, data) || data.empty())
        return nullptr;
    GError* error = nullptr;
    // librsvg has parsed the whole document when this returns, so unlike a font's bytes, data may
    // go out of scope.
    RsvgHandle* handle = rsvg_handle_new_from_data(data.data(), data.size(), &error);
    if (!handle)
    {
        if (error)
            g_error_free(error);
        return nullptr;
    }
    auto holder = std::make_unique<SVGHolder>();
    holder->handle = handle;
    // Set before the size is asked for, because lengths in physical units such as mm become pixels
    // through the dpi.
    rsvg_handle_set_dpi(handle, dpi);
    gdouble w = 0.0;
    gdouble h = 0.0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h))
    {
        holder->width = static_cast<float>(w);
        holder->height = static_cast<float>(h);
    }
    SVGHolder* result = holder.get();
    mSVGs[fileName] = std::move(holder);
    return result;
}

const Font* CairoBackend::FindFont(const char* fontID) const
{
    auto it = mFonts.find(fontID);
    return it == mFonts.end() ? nullptr : it->second.get();
}

// An empty result means nothing was saved or clipped, and EndFrame must then not be called:
// cairo_restore without a matching cairo_save puts the context into an error state.
IRECT CairoBackend::BeginFrame(const IRECT& area)
{
    if (!Ready())
        return {};
    // Rounded outwards and cut to the image. At scale 1.5, L = 3 and R = 9 become 4.5 and 13.5, so
    // pixels 4 to 14 are cleared, and the returned area runs from about 2.67 to 9.33 units.
    const int x0 = std::max(0, static_cast<int>(std::floor(area.L * mScale)));
    const int y0 = std::max(0, static_cast<int>(std::floor(area.T * mScale)));
    const int x1 = std::min(mPixelW, static_cast<int>(std::ceil(area.R * mScale)));
    const int y1 = std::min(mPixelH, static_cast<int>(std::ceil(area.B * mScale)));
    if (x1 <= x0 || y1 <= y0)
        return {};
    cairo_t* cr = mSurface->cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
    // CLEAR sets the clipped pixels to transparent; OVER has to be back in place before anything
    // is drawn.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    return {static_cast<float>(x0) / mScale, static_cast<float>(y0) / mScale, static_cast<float>(x1) / mScale,
            static_cast<float>(y1) / mScale};
}

void CairoBackend::PushClip(const IRECT& bounds)
{
    if (!Ready())
        return;
    cairo_t* cr = mSurface->cr;
    // Saves the state so that PopClip can bring back the outer clip. cairo_clip can only narrow
    // the current clip, so nested calls intersect.
    cairo_save(cr);
    const double x0 = std::floor(bounds.L * mScale);
    const double y0 = std::floor(bounds.T * mScale);
    const double x1 = std::ceil(bounds.R * mScale);
    const double y1 = std::ceil(bounds.B * mScale);
    cairo_identity_matrix(cr);
    // Bounds that are inside out give a rectangle without area, and with it a clip that lets
    // nothing through.
    cairo_rectangle(cr, x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0));
    cairo_clip(cr);
}

void CairoBackend::PopClip()
{
    if (Ready())
        cairo_restore(mSurface->cr);
}

void CairoBackend::EndFrame()
{
    if (!Ready())
        return;
    // Undoes the save made by BeginFrame, so each PushClip must have had its PopClip by now.
    cairo_restore(mSurface->cr);
    // cairo may hold back drawing; the flush completes it before the pixels are read through Data.
    cairo_surface_flush(mSurface->surface);
}

void CairoBackend::FillRect(const IColor& color, const IRECT& b)
{
    if (!Ready())
        return;
    cairo_t* cr = mSurface->cr;
    SetSource(cr, color);
    cairo_rectangle(cr, b.L * mScale, b.T * mScale, b.W() * mScale, b.H() * mScale);
    cairo_fill(cr);
}

void CairoBackend::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3,
                                float y3)
{
    if (!Ready())
        return;
    cairo_t* cr = mSurface->cr;
    SetSource(cr, color);
    cairo_move_to(cr, x1 * mScale, y1 * mScale);
    cairo_line_to(cr, x2 * mScale, y2 * mScale);
    cairo_line_to(cr, x3 * mScale, y3 * mScale);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// Looks the mask up or rasterises it. The reference holds only until the next call, which may
// empty the cache.
const Glyph& CairoBackend::GetGlyph(const Font& font, int glyph, float pixelHeight, int subpixel)
{
    // The height is rounded to 1/64 pixel, as float heights would make poor keys: size 14 at scale
    // 2 is 28 pixels, stored as 1792.
    const GlyphKey key{&font, glyph, static_cast<int>(std::lround(pixelHeight * 64.f)), subpixel};
    auto it = mGlyphs.find(key);
    if (it != mGlyphs.end())
        return *it->second;
    // The whole cache is dropped rather than single entries; glyphs still in use are simply
    // rasterised again.
    if (mGlyphs.size() >= kMaxCachedGlyphs)
        mGlyphs.clear();

    auto g = std::make_unique<Glyph>();
    const float scale = stbtt_ScaleForPixelHeight(&font.info, pixelHeight);
    const float shift = static_cast<float>(subpixel) / kSubpixelSteps;
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    // The box is relative to the pen position with y downwards, so y0 is negative for a glyph that
    // rises above the baseline.
    stbtt_GetGlyphBitmapBoxSubpixel(&font.info, glyph, scale, scale, shift, 0.f, &x0, &y0, &x1, &y1);
    g->x0 = x0;
    g->y0 = y0;
    const int w = x1 - x0;
    const int h = y1 - y0;
    if (w > 0 && h > 0)
    {
        g->mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        if (cairo_surface_status(g->mask) == CAIRO_STATUS_SUCCESS)
        {
            // Writing to the pixels directly needs a flush before and mark_dirty after, or cairo
            // could work with outdated contents.
            cairo_surface_flush(g->mask);
            stbtt_MakeGlyphBitmapSubpixel(&font.info, cairo_image_surface_get_data(g->mask), w, h,
                                          cairo_image_surface_get_stride(g->mask), scale, scale, shift, 0.f,
                                          glyph);
            cairo_surface_mark_dirty(g->mask);
        }
        else
        {
            // Without a surface the glyph is cached like one without pixels, and DrawText skips
            // it.
            cairo_surface_destroy(g->mask);
            g->mask = nullptr;
        }
    }
    return *mGlyphs.emplace(key, std::move(g)).first->second;
}

CairoBackend::PlacedText CairoBackend::Place(const IText& text, const char* str, const IRECT& bounds) const
{
    PlacedText placed;
    const Font* font = FindFont(text.mFont);
    if (!font || !str || !*str || text.mSize <= 0.f)
        return placed;
    placed.font = font;
    placed.pixelHeight = text.mSize * mScale;
    // Maps ascent minus descent to pixelHeight, so the style's size covers that span and not the
    // em square.
    const float scale = stbtt_ScaleForPixelHeight(&font->info, placed.pixelHeight);
    const TextRun run = LayOut(*font, str, scale);
    const float ascent = scale * static_cast<float>(font->ascent);
    const float descent = scale * static_cast<float>(font->descent);

    float x = bounds.L * mScale;
    if (text.mAlign == EAlign::Center)
        x = bounds.MW() * mScale - 0.5f * run.width;
    else if (text.mAlign == EAlign::Far)
        x = bounds.R * mScale - run.width;
    float baseline = bounds.T * mScale + ascent;
    // Centres the ascent-to-descent span; descent is normally negative. With ascent 20, descent -5
    // and the middle at 50 the baseline is 57.5, rounded to 58 below.
    if (text.mVAlign == EVAlign::Middle)
        baseline = bounds.MH() * mScale + 0.5f * (ascent + descent);
    else if (text.mVAlign == EVAlign::Bottom)
        baseline = bounds.B * mScale + descent;
    // Masks have no vertical sub-pixel variants, so the baseline must fall on a whole pixel row.
    placed.baseline = std::round(baseline);

    for (const auto& [glyph, penX] : run.glyphs)
    {
        const float gx = x + penX;
        const float whole = std::floor(gx);
        // A pen at 10.6 gives whole 10 and step 2, a shift of half a pixel. The minimum is for a
        // tiny negative gx, where the float difference can round up to 1 and would give step 4.
        const int subpixel = std::min(kSubpixelSteps - 1, static_cast<int>((gx - whole) * kSubpixelSteps));
        placed.glyphs.push_back({glyph, whole, subpixel});
    }
    return placed;
}

void CairoBackend::DrawText(const IText& text, const char* str, const IRECT& bounds)
{
    if (!Ready())
        return;
    const PlacedText placed = Place(text, str, bounds);
    if (!placed.font)
        return;
    cairo_t* cr = mSurface->cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    SetSource(cr, text.mFGColor);
    for (const PlacedGlyph& p : placed.glyphs)
    {
        const Glyph& g = GetGlyph(*placed.font, p.glyph, placed.pixelHeight, p.subpixel);
        // Paints the text colour through the mask's alpha. Both coordinates are whole pixels, so
        // the mask is not resampled.
        if (g.mask)
            cairo_mask_surface(cr, g.mask, p.whole + g.x0, placed.baseline + g.y0);
    }
    cairo_restore(cr);
}

std::vector<IRECT> CairoBackend::MeasureTextInk(const IText& text, const char* str, const IRECT& bounds) const
{
    std::vector<IRECT> boxes;
    const PlacedText placed = Place(text, str, bounds);
    if (!placed.font)
        return boxes;
    const float scale = stbtt_ScaleForPixelHeight(&placed.font->info, placed.pixelHeight);
    for (const PlacedGlyph& p : placed.glyphs)
    {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        // Glyphs without an outline, such as a space, add no box, so the result can be shorter
        // than the text.
        if (!stbtt_GetGlyphBox(&placed.font->info, p.glyph, &x0, &y0, &x1, &y1) || x1 <= x0 || y1 <= y0)
            continue;
        // The outline as the glyph's mask is rendered: shifted by the quarter pixels, font units upwards.
        const double left = p.whole + static_cast<double>(p.subpixel) / kSubpixelSteps;
        const auto units = [this](double pixels) { return static_cast<float>(pixels / mScale); };
        // Font y grows upwards, so y1 gives the top edge. With baseline 50, scale 0.02, y1 = 700
        // and y0 = -200 the box spans pixels 36 to 54, or 18 to 27 units at mScale 2.
        boxes.emplace_back(units(left + x0 * scale), units(placed.baseline - y1 * scale),
                           units(left + x1 * scale), units(placed.baseline - y0 * scale));
    }
    return boxes;
}

float CairoBackend::MeasureText(const IText& text, const char* str) const
{
    const Font* font = FindFont(text.mFont);
    if (!font || !str || text.mSize <= 0.f)
        return 0.f;
    // Laid out at the size in units, without mScale, so the width needs no conversion back and
    // does not depend on SetSize.
    return LayOut(*font, str, stbtt_ScaleForPixelHeight(&font->info, text.mSize)).width;
}

void CairoBackend::DrawRotatedSVG(const SVGHolder& svg, float cx, float cy, float w, float h, double angle)
{
    if (!Ready() || !svg.handle)
        return;
    // Each drawing is rendered once per size, angle and sub-pixel position into a layer of its own and
    // painted from there: librsvg costs a few hundred microseconds per render, and most redraws (a group
    // shown, a caption changed, a resize drag ended) show knobs that have not turned.
    const double half = 0.5 * std::hypot(static_cast<double>(w), static_cast<double>(h)) * mScale;
    const double deviceX = static_cast<double>(cx) * mScale;
    const double deviceY = static_cast<double>(cy) * mScale;
    const double left = std::floor(deviceX - half);
    const double top = std::floor(deviceY - half);
    // The position enters only as the centre's offset inside the layer, so a drawing moved by
    // whole pixels can reuse its layer. The fields are compared exactly; any change of size or
    // angle renders anew.
    const RenderedKey key{&svg, w * mScale, h * mScale, angle, deviceX - left, deviceY - top};

    RenderedSVG* layer = nullptr;
    for (RenderedSVG& r : mRendered)
        if (r.key == key)
            layer = &r;
    if (!layer)
    {
        if (mRendered.size() >= kMaxRenderedSVGs)
        {
            auto oldest = std::min_element(mRendered.begin(), mRendered.end(),
                                           [](const RenderedSVG& a, const RenderedSVG& b)
                                           { return a.lastUse < b.lastUse; });
            mRendered.erase(oldest);
        }
        RenderedSVG& r = mRendered.emplace_back();
        r.key = key;
        // The centre lies up to one pixel beyond half because left and top were floored, hence the
        // margin. A 40 x 40 drawing at scale 2 has half = 56.57 and a side of 116.
        const int side = static_cast<int>(std::ceil(2.0 * half)) + 2;
        r.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
        cairo_t* lcr = cairo_create(r.surface);
        // cairo applies these to the drawing in reverse order: its middle goes to the origin, it
        // is turned by the angle in degrees, then moved to the centre within the layer.
        cairo_translate(lcr, key.offsetX, key.offsetY);
        cairo_rotate(lcr, angle * std::numbers::pi / 180.0);
        cairo_translate(lcr, -0.5 * key.width, -0.5 * key.height);
        const RsvgRectangle viewport{0.0, 0.0, static_cast<double>(key.width),
                                     static_cast<double>(key.height)};
        GError* error = nullptr;
        if (!rsvg_handle_render_document(svg.handle, lcr, &viewport, &error) && error)
            g_error_free(error);
        cairo_destroy(lcr);
        cairo_surface_flush(r.surface);
        layer = &r;
    }
    // A higher count means more recently used; eviction takes the lowest.
    layer->lastUse = ++mUseCounter;

    cairo_t* cr = mSurface->cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, layer->surface, left, top);
    cairo_paint(cr);
    cairo_restore(cr);
}

int CairoBackend::Stride() const
{
    return mSurface ? cairo_image_surface_get_stride(mSurface->surface) : 0;
}

const unsigned char* CairoBackend::Data() const
{
    // The pixels are cairo's ARGB32: premultiplied, 32 bits in native byte order, with rows
    // Stride() bytes apart.
    return Ready() ? cairo_image_surface_get_data(mSurface->surface) : nullptr;
}

bool CairoBackend::WritePNG(const char* path) const
{
    return Ready() && cairo_surface_write_to_png(mSurface->surface, path) == CAIRO_STATUS_SUCCESS;
}
} // namespace iplug::igraphics
