#pragma once
// The renderer's two colour records: four bytes, and four floats in the
// layout of a device colour value. Both stream as their raw fields.
#include <cstdint>

class ifpstream;
class ofpstream;

struct ColorRGBA {
    uint8_t r = 0, g = 0, b = 0, a = 0;

    ColorRGBA() = default;
    ColorRGBA(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) : r(red), g(green), b(blue), a(alpha) {}
    bool operator==(const ColorRGBA&) const = default;
};

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;

    ColorValue() = default;
    ColorValue(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    bool operator==(const ColorValue&) const = default;
};
static_assert(sizeof(ColorRGBA) == 4 && sizeof(ColorValue) == 16);

ofpstream& operator<<(ofpstream& os, const ColorRGBA& c);
ifpstream& operator>>(ifpstream& is, ColorRGBA& c);
ofpstream& operator<<(ofpstream& os, const ColorValue& c);
ifpstream& operator>>(ifpstream& is, ColorValue& c);
