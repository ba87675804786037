/*
 * Builds a table of fonts, one row of up to 8 per style, and picks from it by pitch. Loading reads
 * each descriptor, looks up its texture and fills the row's first free slot; sorting then orders
 * each row by pitch, which the lookup relies on, so fonts added later need another sort. A slot
 * without a texture is empty, and the filled ones stay together at the front. The manager deletes
 * the descriptors but not the textures.
 */
#include "app/FontManager.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/Trace.h"

namespace {

FontManager::TextureFinder& InstalledFinder() {
    static FontManager::TextureFinder finder;
    return finder;
}

// Keywords in the order they are tried: a longer name before the name it contains.
const struct {
    const char* keyword;
    int style;
} fontKeywords[] = {
    {"Tavrin_Black", 1}, {"Tavrin", 0},  {"Industrial", 2}, {"Pellorin", 4},    {"Quelvar", 3},
    {"Quoril", 5},       {"Ithari", 6},  {"Orrisk", 7},     {"Umbrane", 8},     {"Quessan", 9},
    {"DrovanReal", 11},  {"Drovan", 10},
};

bool HasFontExtension(const std::string& name) {
    if (name.size() < 3)
        return false;
    const std::string ext = name.substr(name.size() - 3);
    // Setting bit 0x20 turns an ASCII capital into its small letter, so .FD and .fd both pass.
    return ext[0] == '.' && (ext[1] | 0x20) == 'f' && (ext[2] | 0x20) == 'd';
}

} // namespace

// The match is case-sensitive and may lie anywhere in the name.
int FontStyleOfFileName(const std::string& fileName) {
    for (const auto& k : fontKeywords)
        if (fileName.find(k.keyword) != std::string::npos)
            return k.style;
    return FONTSTYLE_INVALID;
}

void FontManager::SetTextureFinder(TextureFinder finder) { InstalledFinder() = std::move(finder); }

FontManager::FontManager() : FontManager(TheApplicationSettings().GetFontData(), InstalledFinder()) {}

FontManager::FontManager(const std::string& directory, TextureFinder finder) {
    if (!finder) {
        // Normal until the renderer's textures exist: the 3D fonts come with them.
        DebugTrace("FontManager: the 3D fonts come with the texture store\n");
        return;
    }
    LoadFonts(directory, finder);
    SortFonts();
}

FontManager::~FontManager() {
    for (auto& style : fontInfo)
        for (FontInfo& info : style) {
            delete info.desc;
            info = FontInfo{};
        }
}

// Cuts at the first period, not the last: Tavrin.12.fd gives Tavrin.bmp.
std::string FontManager::TextureName(const std::string& fileName) {
    return fileName.substr(0, fileName.find('.')) + ".bmp";
}

void FontManager::Refuse(const std::string& fileName, const std::string& what) {
    problems.push_back(fileName + ": " + what);
    DebugTrace("Font file %s: %s\n", fileName.c_str(), what.c_str());
    Trace(TRACE_APP, "Font file %.32s: %.50s\n", fileName.c_str(), what.c_str());
}

void FontManager::LoadFonts(const std::string& directory, const TextureFinder& finder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    int found = 0;
    // A directory that cannot be opened sets ec, so the loop is not entered and the found == 0
    // message below reports it.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!HasFontExtension(name))
            continue;
        ++found;
        const int style = FontStyleOfFileName(name);
        if (style == FONTSTYLE_INVALID) {
            Refuse(name, "Unknown font type");
            continue;
        }
        std::string error;
        std::unique_ptr<FontDescriptor> desc(FontDescriptor::Read(it->path().string(), &error));
        if (!desc) {
            Refuse(name, error);
            continue;
        }
        M3DTexture* texture = finder(TextureName(name));
        if (!texture) {
            Refuse(name, "no texture " + TextureName(name));
            continue;
        }
        // Slots fill from the front, so a texture in the last one means the row is full.
        if (fontInfo[style][FONTS_PER_STYLE - 1].texture) {
            Refuse(name, "its style has " + std::to_string(FONTS_PER_STYLE) + " fonts already");
            continue;
        }
        // Only here does the descriptor leave the unique_ptr; the refusals above let it be
        // deleted.
        AddFont(style, desc.release(), texture);
    }
    if (found == 0)
        Refuse(directory, "no font descriptors (*.fd) here");
}

void FontManager::AddFont(int style, FontDescriptor* desc, M3DTexture* texture) {
    ASSERT(desc);
    ASSERT(texture);
    bool done = false;
    for (FontInfo& info : fontInfo[style])
        if (!info.texture) {
            info = {desc->GetPitch(), desc, texture};
            done = true;
            break;
        }
    ASSERT(done);
}

void FontManager::SortFonts() {
    for (auto& style : fontInfo) {
        FontInfo* end = std::find_if(std::begin(style), std::end(style), [](const FontInfo& f) { return !f.texture; });
        // Stable, so fonts of equal pitch keep their loading order.
        std::stable_sort(std::begin(style), end, [](const FontInfo& a, const FontInfo& b) { return a.pitch < b.pitch; });
    }
}

// Picks the largest pitch not above the one asked for, or the smallest font when all are larger.
// With 8, 12 and 16 loaded, 14 gives 12, 5 gives 8 and 40 gives 16. An empty style fails the
// assertion at the end.
FontInfo* FontManager::GetFontInfo(int style, int pitch) {
    ASSERT(style != FONTSTYLE_INVALID);
    ASSERT(style < FONTSTYLE_MAX);
    ASSERT(style >= 0);
    ASSERT(pitch > 0);
    int i = 0;
    for (; i < FONTS_PER_STYLE - 1; ++i) {
        const FontInfo& next = fontInfo[style][i + 1];
        if (fontInfo[style][i].pitch == pitch || !next.texture || next.pitch > pitch)
            break;
    }
    ASSERT(fontInfo[style][i].texture);
    return &fontInfo[style][i];
}
