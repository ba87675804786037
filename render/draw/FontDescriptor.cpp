/*
 * Turns a text font descriptor into a table of glyph rectangles in texture coordinates. Read
 * checks the header before it builds the object, then passes each character line through
 * SetCharRect, which divides pixels by the texture size. The table is indexed by character minus
 * firstChar, so lookups rely on the character being in range. A failed check sets the error text
 * and returns null.
 */
#include "render/draw/FontDescriptor.h"

#include <cstdio>
#include <memory>

#include "foundation/Assert.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* fp) const { std::fclose(fp); }
};

} // namespace

// Both ends count: '!' (33) to '~' (126) makes 94 entries, zeroed until SetCharRect fills them.
FontDescriptor::FontDescriptor(int pitch_, int width, signed char first, signed char last, int size)
    : pitch(pitch_), aspect(double(width) / pitch_), firstChar(first), lastChar(last), count(last - first + 1),
      textureSize(size), chars(size_t(count)) {}

void FontDescriptor::SetCharRect(signed char ch, int x, int y, int width, int height, int) {
    ASSERT(ch>=firstChar);
    ASSERT(ch<=lastChar);
    const float size = float(textureSize);
    CharInfo& c = chars[size_t(ch - firstChar)];
    c.ch = ch;
    c.u0 = x / size;
    c.v0 = y / size;
    // The far edges as one quotient each: the sum of two rounded quotients
    // can land past 1 for a glyph that ends at the texture's edge.
    c.u1 = float(double(x) + width) / size;
    // With a 256 texture, y 240 and height 16 give exactly 1.
    c.v1 = float(double(y) + height) / size;
    c.aspect = double(width) / height;
}

const CharInfo* FontDescriptor::GetCharRect(signed char ch) const {
    ASSERT(ch>=firstChar);
    ASSERT(ch<=lastChar);
    return &chars[size_t(ch - firstChar)];
}

void FontDescriptor::GetCharCoords(signed char ch, double* u0, double* v0, double* u1, double* v1,
                                   double* aspect_) const {
    const CharInfo* c = GetCharRect(ch);
    *u0 = c->u0;
    *v0 = c->v0;
    *u1 = c->u1;
    *v1 = c->v1;
    *aspect_ = c->aspect;
}

FontDescriptor* FontDescriptor::Read(const std::string& path, std::string* error) {
    std::unique_ptr<std::FILE, FileCloser> fp(std::fopen(path.c_str(), "r"));
    if (!fp) {
        *error = "cannot be opened";
        return nullptr;
    }
    int pitch = 0, width = 0, size = 0;
    char first = 0, last = 0;
    // The blank before %c skips white space, so a space can never be read as a character here.
    if (std::fscanf(fp.get(), "%d ", &pitch) != 1 || std::fscanf(fp.get(), " %c %c ", &first, &last) != 2 ||
        std::fscanf(fp.get(), "%d ", &width) != 1 || std::fscanf(fp.get(), "%d ", &size) != 1) {
        *error = "header is not pitch, first and last character, width, texture size";
        return nullptr;
    }
    const signed char firstChar = static_cast<signed char>(first);
    const signed char lastChar = static_cast<signed char>(last);
    if (pitch <= 0) {
        *error = "pitch " + std::to_string(pitch) + " is not above 0";
        return nullptr;
    }
    // A reversed range could make the count negative, which as a size_t would ask for a huge
    // table.
    if (lastChar < firstChar) {
        *error = "last character comes before the first";
        return nullptr;
    }
    if (size <= 0) {
        *error = "texture size " + std::to_string(size) + " is not above 0";
        return nullptr;
    }
    auto desc = std::make_unique<FontDescriptor>(pitch, width, firstChar, lastChar, size);
    // An int counter can pass 127, where a signed char could not, so the loop ends.
    for (int expected = firstChar; expected <= lastChar; ++expected) {
        char ch = 0;
        int x = 0, y = 0, w = 0, h = 0, ignored = 0;
        const std::string which = "character " + std::to_string(expected - firstChar + 1);
        if (std::fscanf(fp.get(), " %c %d %d %d %d %d ", &ch, &x, &y, &w, &h, &ignored) != 6) {
            *error = which + " is missing or malformed";
            return nullptr;
        }
        if (static_cast<signed char>(ch) != expected) {
            *error = which + " is out of sequence";
            return nullptr;
        }
        // Height must be above 0 because the aspect divides by it. Subtracting from size avoids
        // the overflow x + w could cause.
        if (x < 0 || y < 0 || w < 0 || h <= 0 || x > size - w || y > size - h) {
            *error = which + " lies outside the texture";
            return nullptr;
        }
        desc->SetCharRect(static_cast<signed char>(ch), x, y, w, h, ignored);
    }
    // The caller owns the result; until here an early return frees it.
    return desc.release();
}
