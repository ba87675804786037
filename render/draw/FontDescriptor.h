#pragma once
// Bitmap fonts for text drawn in 3D: each font is a texture holding the glyphs
// of one typeface at one pitch, and a font descriptor (".fd", text) that says
// where each character lies in it. The font manager of the shell loads and
// chooses them; the drawing functions read them through RendererServices.
#include <string>
#include <vector>

class M3DTexture;

enum FontStyle {
    FONTSTYLE_INVALID = -1,
    FONTSTYLE_MAX = 12,
};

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
    // The glyph of a character, or null when the font has none for it.
    const CharInfo* FindChar(char ch) const {
        const signed char c = static_cast<signed char>(ch);
        return c >= firstChar && c <= lastChar ? &chars[size_t(c - firstChar)] : nullptr;
    }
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
