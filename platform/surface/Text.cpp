#include "platform/surface/Text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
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

// Fonts may be made and dropped on any thread while others draw, and
// FreeType lets the faces of one library be opened and closed by one thread
// at a time (the library keeps its faces in a list it does not guard);
// loading glyphs of different faces needs no such lock.
std::mutex& LibraryMutex() {
    static std::mutex mutex;
    return mutex;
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

std::atomic<uint64_t> glyphRenders{0};

} // namespace

struct Font::Face {
    FT_Face face = nullptr;
    std::string file; // with the pixel size, what names its glyphs in the cache
    int ppem = 0;
    // FreeType faces are not safe to share between threads.
    mutable std::mutex mutex;
    ~Face() {
        if (!face)
            return;
        std::lock_guard<std::mutex> lock(LibraryMutex());
        FT_Done_Face(face);
    }
};

namespace {

// A character as FreeType rendered it in one face at one size: where its ink
// lies from the pen on the baseline, one byte a pixel, and how far the pen
// moves. A character the face cannot load has no ink and moves the pen by 0.
struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<uint8_t> ink;
};

// Hinting and rendering a glyph costs far more than drawing it, and the
// overlay draws the same few dozen characters every frame: each glyph is
// rendered once and kept, the least recently used going when the cache is
// full. Process-wide, so that fonts made again (a new display mode) find
// theirs. Glyphs are handed out shared, so one evicted while drawn stays
// alive for that drawing.
class GlyphCache {
public:
    std::shared_ptr<const Glyph> Find(const Font::Face& face, unsigned char c) {
        std::lock_guard<std::mutex> lock(mutex_);
        const Key key{face.file, face.ppem, c};
        if (auto it = glyphs_.find(key); it != glyphs_.end()) {
            uses_.splice(uses_.begin(), uses_, it->second.use);
            return it->second.glyph;
        }
        auto glyph = std::make_shared<const Glyph>(Render(face, c));
        if (glyphs_.size() >= kGlyphCacheBound) {
            glyphs_.erase(uses_.back());
            uses_.pop_back();
        }
        uses_.push_front(key);
        glyphs_.emplace(key, Entry{glyph, uses_.begin()});
        return glyph;
    }

    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        glyphs_.clear();
        uses_.clear();
    }

    size_t Size() {
        std::lock_guard<std::mutex> lock(mutex_);
        return glyphs_.size();
    }

private:
    using Key = std::tuple<std::string, int, unsigned char>;
    struct Entry {
        std::shared_ptr<const Glyph> glyph;
        std::list<Key>::iterator use;
    };

    static Glyph Render(const Font::Face& face, unsigned char c) {
        std::lock_guard<std::mutex> lock(face.mutex);
        Glyph glyph;
        glyphRenders.fetch_add(1, std::memory_order_relaxed);
        if (FT_Load_Char(face.face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
            return glyph;
        const FT_GlyphSlot g = face.face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        glyph.left = g->bitmap_left;
        glyph.top = g->bitmap_top;
        glyph.width = int(bm.width);
        glyph.rows = int(bm.rows);
        glyph.advance = RoundPixels(g->advance.x);
        glyph.ink.resize(size_t(glyph.width) * glyph.rows);
        for (int row = 0; row < glyph.rows; ++row) {
            const unsigned char* bits = bm.buffer + row * bm.pitch;
            for (int col = 0; col < glyph.width; ++col)
                glyph.ink[size_t(row) * glyph.width + col] =
                    bm.pixel_mode == FT_PIXEL_MODE_MONO ? (bits[col / 8] >> (7 - col % 8)) & 1 : bits[col] >= 128;
        }
        return glyph;
    }

    std::mutex mutex_;
    std::map<Key, Entry> glyphs_;
    std::list<Key> uses_; // most recently used first
};

GlyphCache& Glyphs() {
    static GlyphCache cache;
    return cache;
}

} // namespace

uint64_t GlyphRenderCount() { return glyphRenders.load(std::memory_order_relaxed); }

void ClearGlyphCache() { Glyphs().Clear(); }

size_t GlyphCacheSize() { return Glyphs().Size(); }

std::unique_ptr<Font> Font::Create(int height, int weight, const std::string& face) {
    FT_Library lib = Library();
    if (!lib || height <= 0)
        return nullptr;
    std::unique_ptr<Font> font(new Font);
    font->face_ = std::make_unique<Face>();
    for (const std::string& file : FaceFiles(face, weight)) {
        const std::string path = kFontDir + file;
        std::lock_guard<std::mutex> lock(LibraryMutex());
        if (FT_New_Face(lib, path.c_str(), 0, &font->face_->face) == 0) {
            font->face_->file = path;
            break;
        }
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
    font->face_->ppem = ppem;
    font->height_ = height;
    font->ascent_ = std::min(height, RoundPixels(f->size->metrics.ascender));
    return font;
}

Font::~Font() = default;

void Font::Measure(const char* text, int length, int* width, int* height) const {
    int w = 0;
    for (int i = 0; i < length; ++i)
        w += Glyphs().Find(*face_, static_cast<unsigned char>(text[i]))->advance;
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
    int pen = x;
    for (int i = 0; i < length; ++i) {
        const std::shared_ptr<const Glyph> g = Glyphs().Find(*font_->face_, static_cast<unsigned char>(text[i]));
        const int left = pen + g->left;
        const int top = baseline - g->top;
        // Only the part of the glyph on the surface.
        const int firstCol = std::max(0, -left), endCol = std::min(g->width, s.Width() - left);
        for (int row = std::max(0, -top); row < g->rows && top + row < s.Height(); ++row) {
            const uint8_t* ink = g->ink.data() + size_t(row) * g->width;
            uint8_t* line = s.Row(top + row);
            for (int col = firstCol; col < endCol; ++col)
                if (ink[col])
                    WritePixel(line + size_t(left + col) * bpp, bpp, pixel);
        }
        pen += g->advance;
    }
    return true;
}

} // namespace plat
