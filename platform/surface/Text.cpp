#include "platform/surface/Text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "platform/surface/Surface.h"

namespace plat {

namespace {

const char* const kFontDir = "/usr/share/fonts/truetype/dejavu/";

FT_Library Library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0)
            lib = nullptr;
        return lib;
    }();
    return library;
}

// The faces to try for a typeface, best first. The condensed faces are not
// on every machine (only DejaVu Sans and its bold form come with the base
// font package), so DejaVu Sans of the same weight always follows.
std::vector<std::string> FaceFiles(const std::string& face, int weight) {
    std::string lower(face);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::string suffix = weight >= 700 ? "-Bold.ttf" : ".ttf";
    std::vector<std::string> files;
    if (lower.find("condensed") != std::string::npos)
        files.push_back("DejaVuSansCondensed" + suffix);
    files.push_back("DejaVuSans" + suffix);
    return files;
}

int RoundPixels(FT_Pos v) { return int((v + 32) >> 6); }

} // namespace

struct Font::Face {
    FT_Face face = nullptr;
    // FreeType faces are not safe to share between threads.
    mutable std::mutex mutex;
    ~Face() {
        if (face)
            FT_Done_Face(face);
    }
};

std::unique_ptr<Font> Font::Create(int height, int weight, const std::string& face) {
    FT_Library lib = Library();
    if (!lib || height <= 0)
        return nullptr;
    std::unique_ptr<Font> font(new Font);
    font->face_ = std::make_unique<Face>();
    for (const std::string& file : FaceFiles(face, weight)) {
        const std::string path = kFontDir + file;
        if (FT_New_Face(lib, path.c_str(), 0, &font->face_->face) == 0)
            break;
        font->face_->face = nullptr;
    }
    if (!font->face_->face)
        return nullptr;
    FT_Face f = font->face_->face;
    // The height is the character cell (ascent plus descent), as the program asks for it.
    const int cell = f->ascender - f->descender;
    const int ppem = std::max(1, int(std::lround(double(height) * f->units_per_EM / cell)));
    if (FT_Set_Pixel_Sizes(f, 0, FT_UInt(ppem)) != 0)
        return nullptr;
    font->height_ = height;
    font->ascent_ = std::min(height, RoundPixels(f->size->metrics.ascender));
    return font;
}

Font::~Font() = default;

void Font::Measure(const char* text, int length, int* width, int* height) const {
    std::lock_guard<std::mutex> lock(face_->mutex);
    int w = 0;
    for (int i = 0; i < length; ++i)
        if (FT_Load_Char(face_->face, static_cast<unsigned char>(text[i]), FT_LOAD_TARGET_MONO) == 0)
            w += RoundPixels(face_->face->glyph->advance.x);
    *width = w;
    *height = height_;
}

const Font* TextContext::SelectFont(const Font* font) {
    const Font* previous = font_;
    font_ = font;
    return previous;
}

uint32_t TextContext::SetTextAlign(uint32_t align) {
    const uint32_t horizontal = align & 6;
    const uint32_t vertical = align & 24;
    if ((align & ~uint32_t(31)) != 0 || horizontal == 4 || vertical == 16)
        return kTextAlignError;
    const uint32_t previous = align_;
    align_ = align;
    return previous;
}

bool TextContext::GetTextExtent(const char* text, int length, int* width, int* height) const {
    if (!font_ || length < 0 || (length > 0 && !text))
        return false;
    font_->Measure(text, length, width, height);
    return true;
}

bool TextContext::TextOut(int x, int y, const char* text, int length) {
    int width = 0, height = 0;
    if (!GetTextExtent(text, length, &width, &height))
        return false;
    switch (align_ & 6) {
    case AlignRight: x -= width; break;
    case AlignCenter: x -= width / 2; break;
    default: break;
    }
    int baseline = y + font_->ascent_;
    if ((align_ & 24) == AlignBottom)
        baseline = y - (font_->height_ - font_->ascent_);
    else if ((align_ & 24) == AlignBaseline)
        baseline = y;

    Surface& s = *surface_;
    const PixelFormat& format = s.Format();
    const int bpp = format.BytesPerPixel();
    const uint32_t pixel = PackArgb(format, 0xFF000000u | (uint32_t(RedOf(colour_)) << 16) |
                                                (uint32_t(GreenOf(colour_)) << 8) | BlueOf(colour_));
    std::lock_guard<std::mutex> lock(font_->face_->mutex);
    FT_Face face = font_->face_->face;
    int pen = x;
    for (int i = 0; i < length; ++i) {
        if (FT_Load_Char(face, static_cast<unsigned char>(text[i]), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
            continue;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        const int left = pen + g->bitmap_left;
        const int top = baseline - g->bitmap_top;
        for (int row = 0; row < int(bm.rows); ++row) {
            const int py = top + row;
            if (py < 0 || py >= s.Height())
                continue;
            const unsigned char* bits = bm.buffer + row * bm.pitch;
            for (int col = 0; col < int(bm.width); ++col) {
                const int px = left + col;
                const bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (bits[col / 8] >> (7 - col % 8)) & 1
                                                                    : bits[col] >= 128;
                if (on && px >= 0 && px < s.Width())
                    WritePixel(s.Row(py) + size_t(px) * bpp, bpp, pixel);
            }
        }
        pen += RoundPixels(g->advance.x);
    }
    return true;
}

} // namespace plat
