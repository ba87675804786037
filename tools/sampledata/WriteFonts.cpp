// The bitmap fonts: for each font style a few pitches of a DejaVu face,
// rendered with FreeType into a glyph texture (white, the glyph's coverage
// as alpha) with its font descriptor. The descriptors are loose files of the
// font directory; the textures are transparent, uncompressed textures of
// the archive, as the model store finds textures by name.
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "app/FontManager.h"
#include "foundation/ResourceTypes.h"
#include "tools/sampledata/Picture.h"
#include "tools/sampledata/SampleData.h"

namespace sampledata {

namespace {

constexpr char kFirstChar = '!';
constexpr char kLastChar = '~';
constexpr uint32_t kSurfaceMagic = 0xEEEEEEEE;
const int kTextureEdges[] = {256, 128, 64, 32, 16, 8, 4}; // by size class

struct GlyphCell {
    int x = 0, y = 0, width = 0, advance = 0;
};

// Places the glyph cells row by row in a square of `edge`; false when they do not fit.
bool LayOut(const GlyphSource& font, int edge, std::vector<GlyphCell>* cells) {
    cells->clear();
    int x = 0, y = 0;
    for (char ch = kFirstChar; ch <= kLastChar; ++ch) {
        const Glyph g = font.Render(ch);
        const int width = std::max({g.advance, g.left + g.width, 1});
        if (x + width > edge) {
            x = 0;
            y += font.CellHeight() + 1;
        }
        if (y + font.CellHeight() > edge || width > edge)
            return false;
        cells->push_back({x, y, width, g.advance});
        x += width + 1;
    }
    return true;
}

// One level of the texture as 8-bit alpha, halving the level above it.
std::vector<uint8_t> HalfAlpha(const std::vector<uint8_t>& alpha, int edge) {
    const int half = edge / 2;
    std::vector<uint8_t> out(size_t(half) * half);
    for (int y = 0; y < half; ++y)
        for (int x = 0; x < half; ++x) {
            const int sum = alpha[size_t(2 * y) * edge + 2 * x] + alpha[size_t(2 * y) * edge + 2 * x + 1] +
                            alpha[size_t(2 * y + 1) * edge + 2 * x] + alpha[size_t(2 * y + 1) * edge + 2 * x + 1];
            out[size_t(y) * half + x] = uint8_t((sum + 2) / 4);
        }
    return out;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A surface resource of one level: the header, then white pixels carrying the alpha
// in one of the three alpha formats (0: A8R8G8B8, 1: A4R4G4B4, 2: A1R5G5B5).
std::vector<uint8_t> LevelFile(uint32_t sizeClass, int edge, const std::vector<uint8_t>& alpha, int format) {
    std::vector<uint8_t> out;
    PutU32(out, kSurfaceMagic);
    PutU32(out, sizeClass);
    PutU32(out, uint32_t(edge));
    PutU32(out, uint32_t(edge));
    for (uint8_t a : alpha) {
        if (format == 0) {
            PutU32(out, uint32_t(a) << 24 | 0xFFFFFF);
            continue;
        }
        const uint16_t pixel = format == 1 ? uint16_t((a >> 4) << 12 | 0x0FFF) : uint16_t((a >= 128) << 15 | 0x7FFF);
        out.push_back(uint8_t(pixel));
        out.push_back(uint8_t(pixel >> 8));
    }
    return out;
}

} // namespace

std::vector<SampleFont> SampleFonts() {
    return {{"Tavrin", "DejaVuSans.ttf"},         {"Tavrin_Black", "DejaVuSans-Bold.ttf"},
            {"Industrial", "DejaVuSansMono-Bold.ttf"}, {"Quelvar", "DejaVuSerif.ttf"},
            {"Pellorin", "DejaVuSerif-Bold.ttf"},  {"Quoril", "DejaVuSansMono.ttf"},
            {"Ithari", "DejaVuSerif.ttf"},         {"Orrisk", "DejaVuSans-Bold.ttf"},
            {"Umbrane", "DejaVuSerif-Bold.ttf"},   {"Quessan", "DejaVuSans.ttf"},
            {"Drovan", "DejaVuSansMono.ttf"},      {"DrovanReal", "DejaVuSansMono-Bold.ttf"}};
}

std::vector<int> SampleFontPitches() { return {10, 14, 20}; }

void WriteFont(ResourcePack& pack, const std::filesystem::path& fontDirectory, const std::string& name,
               const std::string& faceFile, int pitch) {
    const GlyphSource font(faceFile, pitch);
    std::vector<GlyphCell> cells;
    uint32_t sizeClass = 3;
    while (!LayOut(font, kTextureEdges[sizeClass], &cells))
        if (sizeClass-- == 0)
            throw std::runtime_error("the glyphs of " + name + " do not fit a texture");
    const int edge = kTextureEdges[sizeClass];

    // The face's rounded ascent can leave the descenders of g, j, p, q and y
    // below the cell, where they are cut and the letters read as others; the
    // baseline rises until they fit (the long tails of brackets and bars may
    // still lose a row).
    int descent = 0;
    for (char ch : std::string("gjpqy")) {
        const Glyph g = font.Render(ch);
        descent = std::max(descent, g.height - g.top);
    }
    const int baseline = std::min(font.Ascent(), pitch - descent);

    std::vector<uint8_t> alpha(size_t(edge) * edge, 0);
    int advanceSum = 0;
    std::string fd = std::to_string(pitch) + "\n" + kFirstChar + " " + kLastChar + "\n";
    std::string lines;
    for (char ch = kFirstChar; ch <= kLastChar; ++ch) {
        const GlyphCell& cell = cells[size_t(ch - kFirstChar)];
        const Glyph g = font.Render(ch);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                const int px = cell.x + std::max(g.left, 0) + x, py = cell.y + baseline - g.top + y;
                if (px < cell.x + cell.width && py >= cell.y && py < cell.y + pitch)
                    alpha[size_t(py) * edge + px] = g.coverage[size_t(y) * g.width + x];
            }
        advanceSum += cell.advance;
        char line[64];
        std::snprintf(line, sizeof line, "%c %d %d %d %d %d\n", ch, cell.x, cell.y, cell.width, pitch, cell.advance);
        lines += line;
    }
    const int count = kLastChar - kFirstChar + 1;
    fd += std::to_string((advanceSum + count / 2) / count) + "\n" + std::to_string(edge) + "\n" + lines;
    WriteFile(fontDirectory / (name + ".fd"), fd);

    // Three alpha formats of four levels each.
    std::vector<std::vector<uint8_t>> levels;
    for (int format = 0; format < 3; ++format) {
        std::vector<uint8_t> level = alpha;
        for (int l = 0, e = edge; l < 4; ++l, e /= 2) {
            levels.push_back(LevelFile(sizeClass, e, level, format));
            level = HalfAlpha(level, e);
        }
    }
    pack.AddTexture(0, FontManager::TextureName(name + ".fd"), levels,
                    TEXTURE_FLAG_TWELVE_LEVELS | TEXTURE_FLAG_UNCOMPRESSED);
}

void WriteFonts(ResourcePack& pack, const std::filesystem::path& fontDirectory) {
    for (const SampleFont& f : SampleFonts())
        for (int pitch : SampleFontPitches())
            WriteFont(pack, fontDirectory, f.keyword + std::to_string(pitch), f.faceFile, pitch);
}

} // namespace sampledata
