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

class M3DTexture;

enum FontStyle {
    FONTSTYLE_INVALID = -1,
    FONTSTYLE_MAX = 12,
};

constexpr int FONTS_PER_STYLE = 8;

// The style named by the first keyword found in a font file's name
// ("Tavrin_Black" before "Tavrin", "DrovanReal" before "Drovan"), or
// FONTSTYLE_INVALID.
int FontStyleOfFileName(const std::string& fileName);

struct CharInfo {
    signed char ch = 0;
    double u0 = 0, v0 = 0, u1 = 0, v1 = 0; // the glyph's rectangle in texture coordinates
    double aspect = 0;                     // width / height
};

class FontDescriptor {
public:
    FontDescriptor(int pitch, int width, signed char firstChar, signed char lastChar, int textureSize);
    FontDescriptor(const FontDescriptor&) = delete;
    FontDescriptor& operator=(const FontDescriptor&) = delete;

    void SetCharRect(signed char ch, int x, int y, int width, int height, int ignored);
    const CharInfo* GetCharRect(signed char ch) const;
    void GetCharCoords(signed char ch, double* u0, double* v0, double* u1, double* v1, double* aspect) const;
    int GetPitch() const { return pitch; }
    double GetAspect() const { return aspect; }
    signed char GetFirstChar() const { return firstChar; }
    signed char GetLastChar() const { return lastChar; }
    int GetTextureSize() const { return textureSize; }

    // Reads a descriptor file. Null, with `error` saying what is wrong, for a
    // file that cannot be read or does not hold a font descriptor.
    static FontDescriptor* Read(const std::string& path, std::string* error);

private:
    int pitch;
    double aspect;
    signed char firstChar;
    signed char lastChar;
    int count;
    int textureSize;
    std::vector<CharInfo> chars;
};

struct FontInfo {
    int pitch = 0;
    FontDescriptor* desc = nullptr; // owned by the font manager
    M3DTexture* texture = nullptr;  // the model store's; null: the slot is free
};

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
