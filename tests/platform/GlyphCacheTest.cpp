// Text drawn from the cache of rendered glyphs: FreeType renders a glyph of a
// face at a size once, however often and by however many fonts it is drawn,
// and what is drawn from the cache is what FreeType's own bitmap shows.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/surface/Surface.h"
#include "platform/surface/Text.h"
#include "platform/video/Display.h"

using namespace plat;

namespace {

constexpr int kWidth = 240, kHeight = 40;

class GlyphCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearGlyphCache();
        ASSERT_EQ(Result::Ok, Display::Create(nullptr, &display));
        surface = MakeSurface();
        ASSERT_NE(nullptr, surface);
    }
    void TearDown() override {
        for (Surface* made : made_)
            made->Release();
        if (display)
            display->Release();
        ClearGlyphCache();
    }

    // A surface of the test's size, released with the display.
    Surface* MakeSurface() {
        SurfaceDesc desc;
        desc.caps = CapsOffscreen | CapsSystemMemory;
        desc.width = kWidth;
        desc.height = kHeight;
        desc.hasPixelFormat = true;
        desc.pixelFormat = Xrgb8888Format();
        Surface* made = nullptr;
        EXPECT_EQ(Result::Ok, display->CreateSurface(desc, &made));
        if (made)
            made_.push_back(made);
        return made;
    }

    // The surface's pixels after drawing `text` at (x, y), left and top
    // aligned, in white on black. Touches nothing but `on` and the fonts.
    static std::vector<uint32_t> DrawnOn(Surface* on, const Font& font, int x, int y, const std::string& text) {
        std::vector<uint32_t> pixels;
        on->ColorFill(nullptr, 0);
        TextContext* dc = nullptr;
        if (on->GetDC(&dc) != Result::Ok)
            return pixels;
        dc->SelectFont(&font);
        dc->SetTextColor(Rgb(255, 255, 255));
        const bool drawn = dc->TextOut(x, y, text.data(), int(text.size()));
        on->ReleaseDC(dc);
        LockedBits bits;
        if (!drawn || on->Lock(&bits) != Result::Ok)
            return pixels;
        for (int row = 0; row < kHeight; ++row)
            for (int col = 0; col < kWidth; ++col)
                pixels.push_back(ReadPixel(bits.bits + size_t(row) * bits.pitch + size_t(col) * 4, 4) & 0xFFFFFF);
        on->Unlock();
        return pixels;
    }

    std::vector<uint32_t> Drawn(const Font& font, int x, int y, const std::string& text) {
        std::vector<uint32_t> pixels = DrawnOn(surface, font, x, y, text);
        EXPECT_EQ(size_t(kWidth) * kHeight, pixels.size()) << "drawn and read back";
        return pixels;
    }

    Display* display = nullptr;
    Surface* surface = nullptr;

private:
    std::vector<Surface*> made_;
};

TEST_F(GlyphCacheTest, FreeTypeRendersEachGlyphOfAFaceAndSizeOnce) {
    const std::string text = "Meridane Meridane";
    const size_t distinct = std::set<char>(text.begin(), text.end()).size();
    const uint64_t before = GlyphRenderCount();
    auto font = Font::Create(20, 400, "Arial");
    ASSERT_NE(nullptr, font);
    const std::vector<uint32_t> first = Drawn(*font, 4, 4, text);
    EXPECT_EQ(distinct, GlyphRenderCount() - before) << "each character rendered once, the repeated ones too";
    int width = 0, height = 0;
    font->Measure(text.data(), int(text.size()), &width, &height);
    EXPECT_GT(width, 0);
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(first, Drawn(*font, 4, 4, text)) << "frame " << frame;
    // The same face and size made again, as after a change of display mode.
    auto again = Font::Create(20, 400, "Arial");
    EXPECT_EQ(first, Drawn(*again, 4, 4, text));
    EXPECT_EQ(distinct, GlyphRenderCount() - before) << "measured and drawn again from the cache";
    // Another size is another glyph.
    auto larger = Font::Create(26, 400, "Arial");
    Drawn(*larger, 4, 4, "M");
    EXPECT_EQ(distinct + 1, GlyphRenderCount() - before);
}

// The picture FreeType's own bitmaps make: each glyph's ink at the pen plus
// its left bearing, its top above the baseline, the pen moving by the
// rounded advance. Cut at the surface's edges.
std::vector<uint32_t> FreeTypesPicture(const char* file, int height, int x, int y, const std::string& text) {
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0);
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(0, FT_Init_FreeType(&lib));
    EXPECT_EQ(0, FT_New_Face(lib, (std::string("/usr/share/fonts/truetype/dejavu/") + file).c_str(), 0, &face));
    if (!face)
        return pixels;
    const int cell = face->ascender - face->descender;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::lround(double(height) * face->units_per_EM / cell)));
    const int baseline = y + std::min(height, int((face->size->metrics.ascender + 32) >> 6));
    int pen = x;
    for (char c : text) {
        if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
            continue;
        const FT_Bitmap& bm = face->glyph->bitmap;
        for (int row = 0; row < int(bm.rows); ++row)
            for (int col = 0; col < int(bm.width); ++col) {
                const int px = pen + face->glyph->bitmap_left + col, py = baseline - face->glyph->bitmap_top + row;
                if (px >= 0 && px < kWidth && py >= 0 && py < kHeight &&
                    ((bm.buffer[row * bm.pitch + col / 8] >> (7 - col % 8)) & 1))
                    pixels[size_t(py) * kWidth + px] = 0xFFFFFF;
            }
        pen += int((face->glyph->advance.x + 32) >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return pixels;
}

// Every character code but the terminator: 255 glyphs of a face at a size.
std::string EveryCharacter() {
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += char(c);
    return all;
}

// Filled past its bound, the cache keeps exactly its bound: the glyphs drawn
// least recently go, and are rendered again when next drawn, to the same
// pixels as before; the glyphs drawn all along stay.
TEST_F(GlyphCacheTest, AFullCacheLetsTheLeastRecentlyDrawnGoAndDrawsThemAgainAlike) {
    const std::string oldest = "Meridane", steady = "PAUSE";
    auto first = Font::Create(20, 400, "Arial");
    auto kept = Font::Create(14, 700, "Arial");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, kept);
    const std::vector<uint32_t> oldestPicture = Drawn(*first, 4, 4, oldest);
    const std::vector<uint32_t> steadyPicture = Drawn(*kept, 4, 4, steady);

    // Each size another 255 glyphs, until twice 255 more than the bound were made.
    const std::string all = EveryCharacter();
    const uint64_t filling = GlyphRenderCount();
    for (int height = 30; GlyphRenderCount() - filling < kGlyphCacheBound + 2 * all.size(); ++height) {
        auto font = Font::Create(height, 400, "Arial");
        ASSERT_NE(nullptr, font) << height;
        int width = 0, cell = 0;
        font->Measure(all.data(), int(all.size()), &width, &cell);
        EXPECT_LE(GlyphCacheSize(), kGlyphCacheBound) << "at " << height;
        // Drawn after every size, the steady glyphs are never the least
        // recently drawn: none of them goes, so none is rendered again,
        // however long ago it was first made.
        const uint64_t beforeSteady = GlyphRenderCount();
        ASSERT_EQ(steadyPicture, Drawn(*kept, 4, 4, steady)) << "at " << height;
        ASSERT_EQ(beforeSteady, GlyphRenderCount()) << "the steady glyphs were evicted at " << height;
    }
    EXPECT_EQ(kGlyphCacheBound, GlyphCacheSize());

    const uint64_t before = GlyphRenderCount();
    EXPECT_EQ(steadyPicture, Drawn(*kept, 4, 4, steady));
    EXPECT_EQ(before, GlyphRenderCount()) << "the glyphs drawn all along stayed";
    EXPECT_EQ(oldestPicture, Drawn(*first, 4, 4, oldest)) << "rendered again, alike";
    EXPECT_EQ(before + std::set<char>(oldest.begin(), oldest.end()).size(), GlyphRenderCount())
        << "the glyphs drawn first went";
    EXPECT_EQ(kGlyphCacheBound, GlyphCacheSize());
}

// Two threads draw at once through the one cache and the one FreeType
// library, each making, using and dropping fonts of its own, sometimes of a
// face and size the other draws too, and together many more glyphs than
// the cache holds: each thread's every picture is FreeType's own, and the
// cache never holds more than its bound.
TEST_F(GlyphCacheTest, TwoThreadsDrawingAtOnceEachDrawWhatFreeTypeRenders) {
    constexpr int kLowest = 10, kHighest = 40, kRounds = 2;
    const std::string text = "HIT DETECTED {gjpqy} 0.25";
    std::map<int, std::vector<uint32_t>> expected;
    for (int height = kLowest; height <= kHighest; ++height)
        expected[height] = FreeTypesPicture("DejaVuSans.ttf", height, 2, 3, text);
    Surface* surfaces[2] = {MakeSurface(), MakeSurface()};
    ASSERT_NE(nullptr, surfaces[0]);
    ASSERT_NE(nullptr, surfaces[1]);

    const std::string all = EveryCharacter();
    std::atomic<int> unlike{0}, missing{0}, overfull{0};
    std::atomic<int> firstUnlike{-1};
    // One thread climbs the sizes, the other comes down them: they meet.
    const auto draw = [&](int thread) {
        for (int round = 0; round < kRounds; ++round)
            for (int step = 0; step <= kHighest - kLowest; ++step) {
                const int height = thread == 0 ? kLowest + step : kHighest - step;
                const std::unique_ptr<Font> font = Font::Create(height, 400, "Arial");
                if (!font) {
                    missing += 1;
                    continue;
                }
                int width = 0, cell = 0;
                font->Measure(all.data(), int(all.size()), &width, &cell);
                if (DrawnOn(surfaces[thread], *font, 2, 3, text) != expected.at(height)) {
                    unlike += 1;
                    int none = -1;
                    firstUnlike.compare_exchange_strong(none, height);
                }
                overfull += GlyphCacheSize() > kGlyphCacheBound;
            }
    };
    {
        std::jthread other(draw, 1);
        draw(0);
    }
    EXPECT_EQ(0, missing) << "fonts not made";
    EXPECT_EQ(0, unlike) << "pictures unlike FreeType's, the first at height " << firstUnlike;
    EXPECT_EQ(0, overfull) << "times the cache held more than its bound";
    EXPECT_LE(GlyphCacheSize(), kGlyphCacheBound);
}

struct PictureCase {
    const char* name;
    int height, weight;
    const char* file;
    int x, y;
    const char* text;
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class CachedText : public GlyphCacheTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(CachedText, IsPixelForPixelWhatFreeTypeRenders) {
    const PictureCase& c = GetParam();
    auto font = Font::Create(c.height, c.weight, "Arial");
    ASSERT_NE(nullptr, font);
    const std::vector<uint32_t> expected = FreeTypesPicture(c.file, c.height, c.x, c.y, c.text);
    int inked = 0;
    for (uint32_t p : expected)
        inked += p != 0;
    EXPECT_GT(inked, 20) << "some of the text lies on the surface";
    EXPECT_EQ(expected, Drawn(*font, c.x, c.y, c.text)) << "as rendered";
    EXPECT_EQ(expected, Drawn(*font, c.x, c.y, c.text)) << "from the cache";
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, CachedText,
    ::testing::Values(PictureCase{"small", 10, 400, "DejaVuSans.ttf", 2, 3, "HIT DETECTED TO Engines 0.25"},
                      PictureCase{"overlay", 14, 400, "DejaVuSans.ttf", 0, 0, "FIRE ADDED: 0 1 325 {gjpqy}"},
                      PictureCase{"large_bold", 26, 700, "DejaVuSans-Bold.ttf", 5, 6, "PAUSE Wg@"},
                      PictureCase{"cut_at_the_edges", 20, 400, "DejaVuSans.ttf", -7, 25, "Meridane Meridane Meridane"}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

} // namespace
