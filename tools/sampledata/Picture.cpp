/*
 * Draws into an RGB raster held in memory and saves it as a bitmap. Flat fills go through Set,
 * while rings, lines and text compute a coverage per pixel and go through Blend; both skip pixels
 * outside the picture, so the shapes need no clipping of their own. Text takes its coverage from
 * GlyphSource, which renders each character anew through FreeType at one fixed size.
 */
#include "tools/sampledata/Picture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "render/projectors/BmpFile.h"
#include "tools/sampledata/ResourcePack.h"

namespace sampledata {

std::string DejaVuFile(const std::string& faceFile) { return "/usr/share/fonts/truetype/dejavu/" + faceFile; }

// Owns both FreeType handles. The face goes before the library it came from, and the null tests
// let a half-finished load be cleaned up when the GlyphSource constructor throws.
struct GlyphSource::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Face() {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

GlyphSource::GlyphSource(const std::string& faceFile, int cellHeight)
    : face_(std::make_unique<Face>()), cellHeight_(cellHeight) {
    const std::string path = DejaVuFile(faceFile);
    if (FT_Init_FreeType(&face_->library) != 0 || FT_New_Face(face_->library, path.c_str(), 0, &face_->face) != 0)
        throw std::runtime_error("cannot load the font " + path);
    // FreeType's descender is negative below the baseline, so ascender minus descender is the full
    // cell in font units. With 1000 units per em, 900 and -300, a cell of 24 gives 24 * 1000 /
    // 1200 = 20 pixels per em.
    FT_Face f = face_->face;
    // The cell (ascent plus descent) is the height asked for, as the game's fonts are sized.
    const int ppem = std::max(1, int(std::lround(double(cellHeight) * f->units_per_EM / (f->ascender - f->descender))));
    FT_Set_Pixel_Sizes(f, 0, FT_UInt(ppem));
    // FreeType's metrics are in 1/64 pixel; adding 32 before the shift rounds to the nearest
    // pixel.
    ascent_ = std::min(cellHeight, int((f->size->metrics.ascender + 32) >> 6));
}

// Defined here because destroying the unique_ptr needs the complete Face.
GlyphSource::~GlyphSource() = default;

// A character that fails to load gives an empty glyph with no advance, so text simply skips it.
// The cast keeps characters above 127 from becoming negative codes.
Glyph GlyphSource::Render(char ch) const {
    Glyph g;
    if (FT_Load_Char(face_->face, static_cast<unsigned char>(ch), FT_LOAD_RENDER) != 0)
        return g;
    const FT_GlyphSlot slot = face_->face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.width = int(bm.width);
    g.height = int(bm.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.advance = int((slot->advance.x + 32) >> 6);
    // Packs the rows without gaps; FreeType's rows are `pitch` bytes apart, which may be more than
    // the width.
    g.coverage.resize(size_t(g.width) * g.height);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            g.coverage[size_t(y) * g.width + x] = bm.buffer[y * bm.pitch + x];
    return g;
}

// Sums the same advances TextCentred moves its pen by, so the two must stay in step.
int GlyphSource::TextWidth(const std::string& text) const {
    int w = 0;
    for (char ch : text)
        w += Render(ch).advance;
    return w;
}

Picture::Picture(int width, int height, Rgb background)
    : width_(width), height_(height), pixels_(size_t(width) * height, background) {}

void Picture::Set(int x, int y, Rgb c) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_)
        pixels_[size_t(y) * width_ + x] = c;
}

// Mixes each 8-bit channel separately: 0 under 200 at alpha 128 gives 25600 / 255 = 100, and alpha
// 255 replaces the pixel.
void Picture::Blend(int x, int y, Rgb c, int alpha) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0)
        return;
    Rgb& p = pixels_[size_t(y) * width_ + x];
    Rgb out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int(p >> shift & 0xFF), b = int(c >> shift & 0xFF);
        out |= Rgb((a * (255 - alpha) + b * alpha) / 255) << shift;
    }
    p = out;
}

void Picture::FillRect(int x, int y, int w, int h, Rgb c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            Set(i, j, c);
}

void Picture::FrameRect(int x, int y, int w, int h, Rgb c) {
    FillRect(x, y, w, 1, c);
    FillRect(x, y + h - 1, w, 1, c);
    FillRect(x, y, 1, h, c);
    FillRect(x + w - 1, y, 1, h, c);
}

void Picture::Disc(double cx, double cy, double r, Rgb c) { Ring(cx, cy, r / 2, r, c); }

// Coverage falls over one pixel across each rim, measured from pixel centres. For radius 10 and
// thickness 2 the outer rim is at 11: a pixel at distance 10 gets alpha 255, at 11 it gets 127,
// from 11.5 on none.
void Picture::Ring(double cx, double cy, double r, double thickness, Rgb c) {
    const double inner = r - thickness / 2, outer = r + thickness / 2;
    for (int y = int(cy - outer) - 1; y <= int(cy + outer) + 1; ++y)
        for (int x = int(cx - outer) - 1; x <= int(cx + outer) + 1; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const double edge = std::min(outer - d, d - inner) + 0.5;
            Blend(x, y, c, int(std::clamp(edge, 0.0, 1.0) * 255));
        }
}

void Picture::Line(double x0, double y0, double x1, double y1, double thickness, Rgb c) {
    // The lower bound keeps the division below defined when both ends coincide; the line is then a
    // dot.
    const double length = std::max(std::hypot(x1 - x0, y1 - y0), 1e-9);
    for (int y = int(std::min(y0, y1) - thickness) - 1; y <= int(std::max(y0, y1) + thickness) + 1; ++y)
        for (int x = int(std::min(x0, x1) - thickness) - 1; x <= int(std::max(x0, x1) + thickness) + 1; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // The nearest point of the segment, as a fraction of its length. Clamping it to the
            // ends makes them round.
            const double t = std::clamp(((px - x0) * (x1 - x0) + (py - y0) * (y1 - y0)) / (length * length), 0.0, 1.0);
            const double d = std::hypot(px - (x0 + t * (x1 - x0)), py - (y0 + t * (y1 - y0)));
            Blend(x, y, c, int(std::clamp(thickness / 2 - d + 0.5, 0.0, 1.0) * 255));
        }
}

void Picture::VerticalGradient(Rgb top, Rgb bottom) {
    for (int y = 0; y < height_; ++y) {
        // Runs from 0 in the top row to 255 in the bottom row, so both colours are met exactly;
        // three rows give 0, 127 and 255. A single row takes the top colour.
        const int t = height_ > 1 ? y * 255 / (height_ - 1) : 0;
        Rgb c = 0;
        for (int shift = 0; shift < 24; shift += 8)
            c |= Rgb(((top >> shift & 0xFF) * (255 - t) + (bottom >> shift & 0xFF) * t) / 255) << shift;
        FillRect(0, y, width_, 1, c);
    }
}

void Picture::TextCentred(const GlyphSource& font, const std::string& text, int cx, int y, Rgb c) {
    int pen = cx - font.TextWidth(text) / 2;
    // Glyph tops are measured upwards from the baseline, hence the subtraction when drawing.
    const int baseline = y + font.Ascent();
    for (char ch : text) {
        const Glyph g = font.Render(ch);
        for (int j = 0; j < g.height; ++j)
            for (int i = 0; i < g.width; ++i)
                Blend(pen + g.left + i, baseline - g.top + j, c, g.coverage[size_t(j) * g.width + i]);
        pen += g.advance;
    }
}

// Hands the pixels over from the top row down.
void Picture::WriteBmp(const std::filesystem::path& path) const {
    std::vector<uint32_t> rgb;
    rgb.reserve(size_t(width_) * height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            rgb.push_back(At(x, y));
    WriteFile(path, EncodeBmp24(width_, height_, rgb));
}

} // namespace sampledata
