#pragma once
// Text on surfaces: fonts rendered with FreeType from the DejaVu faces, and a
// text context (the device context of a surface) that draws with a selected
// font, colour and alignment. Glyphs are drawn without smoothing, so text on
// a colour-keyed surface keeps clean edges.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/surface/Geometry.h"
#include "platform/video/Result.h"

namespace plat {

class Surface;

// Alignment flags, combinable: one horizontal and one vertical choice.
enum TextAlign : uint32_t {
    AlignLeft = 0,
    AlignRight = 2,
    AlignCenter = 6,
    AlignTop = 0,
    AlignBottom = 8,
    AlignBaseline = 24,
};
constexpr uint32_t kTextAlignError = 0xFFFFFFFFu;

// How many glyphs FreeType has rendered in this process: each is rendered
// once and kept, until the cache of rendered glyphs is full (or cleared).
uint64_t GlyphRenderCount();
void ClearGlyphCache();
// The most glyphs the cache keeps (the least recently drawn go first), and
// how many it keeps now.
constexpr size_t kGlyphCacheBound = 4096;
size_t GlyphCacheSize();

class Font {
public:
    // A font whose character cell is `height` pixels high. `face` names the
    // typeface the program asks for ("Arial", a condensed display face ...);
    // it is matched to DejaVu Sans, DejaVu Sans Condensed (where installed,
    // else DejaVu Sans) or their bold forms by weight (700 and above is
    // bold). Null when no face can be loaded.
    static std::unique_ptr<Font> Create(int height, int weight, const std::string& face);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int Height() const { return height_; }
    int Ascent() const { return ascent_; }
    // Width and height of a string's box in pixels.
    void Measure(const char* text, int length, int* width, int* height) const;

    struct Face;

private:
    friend class TextContext;
    Font() = default;
    std::unique_ptr<Face> face_;
    int height_ = 0;
    int ascent_ = 0;
};

class TextContext {
public:
    // Selects the font; returns the previous one (null at first).
    const Font* SelectFont(const Font* font);
    void SetTextColor(ColorRef colour) { colour_ = colour; }
    ColorRef GetTextColor() const { return colour_; }
    // Only transparent text is drawn: glyph pixels are written, the rest kept.
    void SetBackgroundTransparent() {}
    // Returns the previous alignment, or kTextAlignError for an invalid one.
    uint32_t SetTextAlign(uint32_t align);
    // Draws `length` characters at (x, y), clipped to the surface. False
    // without a font or with a negative length.
    bool TextOut(int x, int y, const char* text, int length);
    // The extent of `length` characters in the selected font. False without a font.
    bool GetTextExtent(const char* text, int length, int* width, int* height) const;

private:
    friend class Surface;
    explicit TextContext(Surface* surface) : surface_(surface) {}
    Surface* surface_;
    const Font* font_ = nullptr;
    ColorRef colour_ = 0;
    uint32_t align_ = AlignLeft | AlignTop;
};

} // namespace plat
