/*
 * Checks how font descriptor files become fonts that can be looked up by style and pitch. The
 * tests write small descriptors into a temporary directory, load a FontManager from it, and read
 * back its list of problems and the fonts it chooses. Textures come from a finder in the fixture,
 * which records each name asked for and can be told to have none. A faulty descriptor is expected
 * to add one problem and leave the other fonts usable, while a faulty request to a loaded manager
 * is expected to assert. The style lookup and the descriptor's texture arithmetic are also tested
 * without any files.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>
#include <memory>
#include <string>

#include "app/FontManager.h"
#include "tests/fakes/CaseName.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TempDirectory.h"

namespace {

// A descriptor of `count` characters from 'A', each 8 by `pitch` pixels in a row.
std::string Descriptor(int pitch, int count = 3, int width = 10, int size = 64) {
    // The header holds pitch, first and last character, width and texture size, and one row per
    // character follows. Descriptor(10) gives "10", "A C", "10", "64", then "A 0 0 8 10 0", "B 8 0
    // 8 10 0" and "C 16 0 8 10 0".
    std::string fd = std::to_string(pitch) + "\nA " + std::string(1, char('A' + count - 1)) + "\n" +
                     std::to_string(width) + "\n" + std::to_string(size) + "\n";
    for (int i = 0; i < count; ++i)
        fd += std::string(1, char('A' + i)) + " " + std::to_string(8 * i) + " 0 8 " + std::to_string(pitch) + " 0\n";
    return fd;
}

class FontManagerTest : public ::testing::Test {
protected:
    // Every texture asked for exists, unless it is named in `missing`.
    FontManager::TextureFinder Finder() {
        // The finder captures the fixture, so it must not be called after the fixture is gone.
        return [this](const std::string& name) -> M3DTexture* {
            asked.push_back(name);
            if (missing.count(name))
                return nullptr;
            // The address of a map entry serves as the texture's identity; there is no M3DTexture
            // behind it. Map entries do not move when others are added, so a test can look up the
            // same name later and compare pointers.
            return reinterpret_cast<M3DTexture*>(&textures[name]);
        };
    }
    void Write(const std::string& name, const std::string& text) { dir.Write(name, text); }
    std::unique_ptr<FontManager> Load() {
        return std::make_unique<FontManager>(dir.Path().string(), Finder());
    }

    ScopedTempDirectory dir;
    std::map<std::string, int> textures;
    std::set<std::string> missing;
    std::vector<std::string> asked;
};

// Some keywords begin with another one: Tavrin_Black must give 1 and not Tavrin's 0, and
// DrovanReal must give 11 and not Drovan's 10. Case counts, so "tavrin12.fd" has no style.
TEST(FontStyle, TheFirstKeywordInTheNameDecides) {
    const std::pair<const char*, int> cases[] = {
        {"Tavrin_Black12.fd", 1}, {"Tavrin12.fd", 0},    {"Industrial8.fd", 2}, {"Quelvar20.fd", 3},
        {"Pellorin10.fd", 4},     {"Quoril16.fd", 5},    {"Ithari9.fd", 6},     {"Orrisk11.fd", 7},
        {"Umbrane13.fd", 8},      {"Quessan14.fd", 9},   {"Drovan10.fd", 10},   {"DrovanReal10.fd", 11},
        {"Arial12.fd", FONTSTYLE_INVALID},               {"tavrin12.fd", FONTSTYLE_INVALID},
    };
    for (const auto& [name, style] : cases)
        EXPECT_EQ(style, FontStyleOfFileName(name)) << name;
}

TEST(FontDescriptorTest, AspectAndCharacterRectangles) {
    FontDescriptor desc(20, 10, ' ', 'z', 256);
    EXPECT_DOUBLE_EQ(0.5, desc.GetAspect());
    // The rectangle is x, y, width and height in pixels, and the coordinates are fractions of the
    // 256-pixel texture: u runs from 32/256 = 0.125 to (32 + 16)/256 = 0.1875, v from 64/256 =
    // 0.25 to 80/256 = 0.3125.
    desc.SetCharRect('a', 32, 64, 16, 16, 0);
    double u0, v0, u1, v1, aspect;
    desc.GetCharCoords('a', &u0, &v0, &u1, &v1, &aspect);
    EXPECT_DOUBLE_EQ(0.125, u0);
    EXPECT_DOUBLE_EQ(0.25, v0);
    EXPECT_DOUBLE_EQ(0.1875, u1);
    EXPECT_DOUBLE_EQ(0.3125, v1);
    EXPECT_DOUBLE_EQ(1.0, aspect);
    EXPECT_EQ('a', desc.GetCharRect('a')->ch);
    // '{' directly follows 'z', the last character of this font, and the tab below comes before
    // its first, the space.
    EXPECT_ASSERTION(desc.SetCharRect('{', 0, 0, 1, 1, 0), "ch<=lastChar");
    EXPECT_ASSERTION(desc.GetCharRect('\t'), "ch>=firstChar");
}

// Single-precision quotients summed in double once put the far edge of a
// glyph that ends at the texture's edge just past 1.
TEST(FontDescriptorTest, AGlyphEndingAtTheTexturesEdgeEndsAtOne) {
    for (int size = 1; size <= 1024; ++size) {
        FontDescriptor desc(10, 10, 'A', 'A', size);
        for (int x = 0; x < size; ++x) {
            // x + (size - x) is the texture's size for every pair, so the far edges must be
            // exactly 1, with no tolerance.
            desc.SetCharRect('A', x, x, size - x, size - x, 0);
            const CharInfo* c = desc.GetCharRect('A');
            ASSERT_EQ(1.0, c->u1) << x << " of " << size;
            ASSERT_EQ(1.0, c->v1) << x << " of " << size;
            ASSERT_LE(c->u0, c->u1);
        }
    }
}

// The input its fuzz target found: two glyphs in a 12-pixel texture, the
// first ending at its right edge.
TEST_F(FontManagerTest, TheFuzzFoundDescriptorReadsInsideItsTexture) {
    // Fields may run together or spread over lines. This reads as pitch 10, '!' to '"', width 6,
    // texture size 12, then '!' at 8, 0 sized 4 by 10 and '"' at 5, 0 sized 4 by 10. The text left
    // over after the last row is not a problem.
    const std::string fd = "10\n! \" 6\n12!  8\n00 4 10 4\n\"5 0 4 10\n1@1~2\n1";
    Write("Tavrin10.fd", fd);
    auto fonts = Load();
    EXPECT_TRUE(fonts->Problems().empty());
    const FontDescriptor* desc = fonts->GetFontInfo(0, 10)->desc;
    ASSERT_EQ('!', desc->GetFirstChar());
    ASSERT_EQ('"', desc->GetLastChar());
    for (const signed char ch : {'!', '"'}) {
        const CharInfo* c = desc->GetCharRect(ch);
        EXPECT_GE(c->u0, 0.0) << ch;
        EXPECT_GE(c->v0, 0.0) << ch;
        EXPECT_LE(c->u1, 1.0) << ch;
        EXPECT_LE(c->v1, 1.0) << ch;
    }
    // The glyph ends at 8 + 4 = 12 of 12 pixels.
    EXPECT_EQ(1.0, desc->GetCharRect('!')->u1);
}

TEST_F(FontManagerTest, ChoosesTheExactPitchElseTheLargestBelowElseTheSmallest) {
    // Written out of order: each style is sorted after loading.
    Write("Quelvar20.fd", Descriptor(20));
    Write("Quelvar10.fd", Descriptor(10));
    Write("Quelvar14.fd", Descriptor(14));
    auto fonts = Load();
    EXPECT_TRUE(fonts->Problems().empty());
    // With pitches 10, 14 and 20 loaded, 17 falls back to 14, 40 to 20, and 8 to 10 because
    // nothing smaller exists.
    const std::pair<int, int> cases[] = {{14, 14}, {17, 14}, {8, 10}, {40, 20}, {10, 10}, {20, 20}};
    for (const auto& [asked_, got] : cases) {
        const FontInfo* info = fonts->GetFontInfo(3, asked_);
        EXPECT_EQ(got, info->pitch) << asked_;
        EXPECT_EQ(got, info->desc->GetPitch());
    }
    // Sorting must move a font's texture along with its descriptor.
    EXPECT_EQ(reinterpret_cast<M3DTexture*>(&textures["Quelvar14.bmp"]), fonts->GetFontInfo(3, 14)->texture);
}

// Only style 3 has a font here, so asking for style 0 fails on the empty slot, while the other
// requests fail on their arguments.
TEST_F(FontManagerTest, RequestsThatAreNotPreconditionsOfTheData) {
    Write("Quelvar10.fd", Descriptor(10));
    auto fonts = Load();
    EXPECT_ASSERTION(fonts->GetFontInfo(0, 10), "fontInfo[style][i].texture");
    EXPECT_ASSERTION(fonts->GetFontInfo(FONTSTYLE_INVALID, 10), "style != FONTSTYLE_INVALID");
    EXPECT_ASSERTION(fonts->GetFontInfo(FONTSTYLE_MAX, 10), "style < FONTSTYLE_MAX");
    EXPECT_ASSERTION(fonts->GetFontInfo(-2, 10), "style >= 0");
    EXPECT_ASSERTION(fonts->GetFontInfo(3, 0), "pitch > 0");
}

TEST_F(FontManagerTest, TheTextureIsTheDescriptorsNameWithBmp) {
    EXPECT_EQ("Tavrin12.bmp", FontManager::TextureName("Tavrin12.fd"));
    // The name is cut at its first dot, not at its extension.
    EXPECT_EQ("Ithari.bmp", FontManager::TextureName("Ithari.bold.fd"));
    // An upper-case extension counts as a descriptor too.
    Write("Ithari9.FD", Descriptor(9));
    Load();
    EXPECT_EQ(std::vector<std::string>{"Ithari9.bmp"}, asked);
}

// One faulty file and the text expected after "name: " in the list of problems.
struct BadDescriptor {
    const char* name;
    std::string text;
    const char* problem;
};

// CTest names a case by how it prints: by its problem, as one word, rather
// than by raw bytes that hold addresses.
void PrintTo(const BadDescriptor& bad, std::ostream* os) {
    PrintAsOneWord(bad.problem, os);
}

class BadDescriptorTest : public FontManagerTest, public ::testing::WithParamInterface<BadDescriptor> {};

TEST_P(BadDescriptorTest, IsRefusedByNameAndTheOthersLoad) {
    const BadDescriptor bad = GetParam();
    Write("Orrisk12.fd", Descriptor(12));
    Write(bad.name, bad.text);
    // This matters only to the Orrisk99.fd case; the other cases never ask for that texture.
    missing.insert("Orrisk99.bmp");
    auto fonts = Load();
    ASSERT_EQ(1u, fonts->Problems().size());
    EXPECT_EQ(std::string(bad.name) + ": " + bad.problem, fonts->Problems()[0]);
    EXPECT_EQ(12, fonts->GetFontInfo(7, 12)->pitch);
    // A refused font must leave no entry behind: had pitch 20 or 99 been kept, this request would
    // return it instead of 12.
    EXPECT_EQ(12, fonts->GetFontInfo(7, 99)->pitch);
}

// Characters are counted from 1 in the messages. A rectangle is outside when it passes the edge,
// as 60 + 8 = 68 does in 64 pixels, and also when its height is 0. The last case uses a 128-pixel
// texture because a glyph 99 high would not fit in 64, and the missing texture would not be what
// is reported.
INSTANTIATE_TEST_SUITE_P(
    Files, BadDescriptorTest,
    ::testing::Values(
        BadDescriptor{"Orrisk20.fd", "20\nZ A\n10\n64\n", "last character comes before the first"},
        BadDescriptor{"Orrisk20.fd", Descriptor(20, 3, 10, 0), "texture size 0 is not above 0"},
        BadDescriptor{"Orrisk20.fd", Descriptor(0), "pitch 0 is not above 0"},
        BadDescriptor{"Orrisk20.fd", "20\nA C\n10\n",
                      "header is not pitch, first and last character, width, texture size"},
        BadDescriptor{"Orrisk20.fd", "20\nA C\n10\n64\nA 0 0 8 20 0\nC 8 0 8 20 0\nB 16 0 8 20 0\n",
                      "character 2 is out of sequence"},
        BadDescriptor{"Orrisk20.fd", "20\nA C\n10\n64\nA 0 0 8 20 0\nB 8 0 8\n", "character 2 is missing or malformed"},
        BadDescriptor{"Orrisk20.fd", "20\nA B\n10\n64\nA 0 0 8 20 0\nB 60 0 8 20 0\n",
                      "character 2 lies outside the texture"},
        BadDescriptor{"Orrisk20.fd", "20\nA A\n10\n64\nA 0 0 8 0 0\n", "character 1 lies outside the texture"},
        BadDescriptor{"Arial20.fd", Descriptor(20), "Unknown font type"},
        BadDescriptor{"Orrisk99.fd", Descriptor(99, 3, 10, 128), "no texture Orrisk99.bmp"}));

TEST_F(FontManagerTest, ANinthFontOfAStyleIsRefused) {
    // Nine fonts with pitches 10 to 18 compete for the eight places of one style. Whichever is
    // refused, the largest one left is 18 or 17.
    for (int pitch = 10; pitch < 19; ++pitch)
        Write("Umbrane" + std::to_string(pitch) + ".fd", Descriptor(pitch));
    auto fonts = Load();
    ASSERT_EQ(1u, fonts->Problems().size());
    EXPECT_NE(std::string::npos, fonts->Problems()[0].find("fonts already"));
    // Which one is refused depends on the order the directory lists them in.
    EXPECT_GE(fonts->GetFontInfo(8, 40)->pitch, 17);
}

TEST_F(FontManagerTest, ADirectoryWithoutDescriptorsIsReported) {
    Write("readme.txt", "no fonts here");
    auto fonts = Load();
    ASSERT_EQ(1u, fonts->Problems().size());
    EXPECT_NE(std::string::npos, fonts->Problems()[0].find("no font descriptors"));
    // A directory that does not exist is reported as a problem as well, not thrown.
    auto none = std::make_unique<FontManager>((dir.Path() / "absent").string(), Finder());
    EXPECT_EQ(1u, none->Problems().size());
}

} // namespace
