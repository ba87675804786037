#pragma once
// Simple procedural pictures for the sample data: an RGB raster with a few
// drawing operations, text from the DejaVu faces through FreeType, and the
// 24-bit Windows bitmap file the projector loads.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sampledata {

// 0xRRGGBB.
using Rgb = uint32_t;

// One glyph as 8-bit coverage, placed relative to the pen on the baseline.
struct Glyph {
    int width = 0, height = 0;
    int left = 0, top = 0; // from the pen to the bitmap's left edge; from the baseline up to its top
    int advance = 0;
    std::vector<uint8_t> coverage;
};

// A DejaVu face ("DejaVuSans.ttf" ...) at a character cell of `cellHeight` pixels.
class GlyphSource {
public:
    GlyphSource(const std::string& faceFile, int cellHeight);
    ~GlyphSource();
    GlyphSource(const GlyphSource&) = delete;
    GlyphSource& operator=(const GlyphSource&) = delete;

    Glyph Render(char ch) const;
    int Ascent() const { return ascent_; }
    int CellHeight() const { return cellHeight_; }
    int TextWidth(const std::string& text) const;

private:
    struct Face;
    std::unique_ptr<Face> face_;
    int cellHeight_;
    int ascent_ = 0;
};

class Picture {
public:
    Picture(int width, int height, Rgb background = 0);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Rgb At(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }
    // Drawing clips to the picture.
    void Set(int x, int y, Rgb c);
    void Blend(int x, int y, Rgb c, int alpha); // alpha 0..255
    void FillRect(int x, int y, int w, int h, Rgb c);
    void FrameRect(int x, int y, int w, int h, Rgb c);
    void Disc(double cx, double cy, double r, Rgb c);
    void Ring(double cx, double cy, double r, double thickness, Rgb c);
    void Line(double x0, double y0, double x1, double y1, double thickness, Rgb c);
    void VerticalGradient(Rgb top, Rgb bottom);
    // Text centred on cx with its cell's top at y.
    void TextCentred(const GlyphSource& font, const std::string& text, int cx, int y, Rgb c);

    // 24 bits per pixel, bottom-up rows padded to 4 bytes. Throws
    // std::runtime_error naming the file when it cannot be written.
    void WriteBmp(const std::filesystem::path& path) const;

private:
    int width_, height_;
    std::vector<Rgb> pixels_;
};

// The DejaVu faces the sample data draws with.
std::string DejaVuFile(const std::string& faceFile);

} // namespace sampledata
