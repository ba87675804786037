#pragma once
// Bitmap fonts for text drawn in 3D: each font is a texture holding the glyphs
// of one typeface at one pitch, and a font descriptor (".fd", text) that says
// where each character lies in it. The font manager loads every descriptor of
// the font directory, pairs it with its texture, sorts the fonts into styles
// by a keyword in the file name, and answers which font of a style fits a
// pitch. Descriptors are outside input: a bad one is refused with a message
// naming the file and the fault, and the others load.
#include <functional>
#include <string>
#include <vector>

#include "render/draw/FontDescriptor.h"

constexpr int FONTS_PER_STYLE = 8;

// The style named by the first keyword found in a font file's name
// ("Tavrin_Black" before "Tavrin", "DrovanReal" before "Drovan"), or
// FONTSTYLE_INVALID.
int FontStyleOfFileName(const std::string& fileName);

class FontManager {
public:
    // Finds a font's texture by its file name (null when there is none).
    using TextureFinder = std::function<M3DTexture*(const std::string& name)>;
    // The model store installs its lookup here when it has loaded its textures.
    static void SetTextureFinder(TextureFinder finder);

    // Loads the fonts of the FontData directory with the installed finder.
    FontManager();
    FontManager(const std::string& directory, TextureFinder finder);
    ~FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    void AddFont(int style, FontDescriptor* desc, M3DTexture* texture);
    void SortFonts();
    FontInfo* GetFontInfo(int style, int pitch);

    // The descriptors refused while loading, one line each.
    const std::vector<std::string>& Problems() const { return problems; }

    // The texture of a descriptor file: its name with ".bmp" from the first period on.
    static std::string TextureName(const std::string& fileName);

private:
    void LoadFonts(const std::string& directory, const TextureFinder& finder);
    void Refuse(const std::string& fileName, const std::string& what);

    FontInfo fontInfo[FONTSTYLE_MAX][FONTS_PER_STYLE];
    std::vector<std::string> problems;
};
