/*
 * Builds the descriptions of pixel formats and converts colours through them, with 8-bit ARGB as
 * the common form between any two. Packing and unpacking work from the channel masks alone, so a
 * new packed layout needs only its masks. The block decoders reuse that path: they unpack a
 * block's two end colours as 5-6-5 pixels, blend the others from them and look up sixteen 2-bit
 * indices. Nothing here keeps state between calls.
 */
#include "platform/surface/PixelFormat.h"

#include <bit>

namespace plat {

namespace {

PixelFormat Packed(int bits, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    PixelFormat f;
    f.bitsPerPixel = bits;
    f.alphaMask = a;
    f.redMask = r;
    f.greenMask = g;
    f.blueMask = b;
    return f;
}

// An 8-bit level into a channel mask, keeping the level's top bits.
uint32_t ToChannel(uint32_t level, uint32_t mask) {
    // An absent channel must leave here: a zero mask has no lowest set bit to shift to.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    // Needs a mask of one unbroken run of at most 8 bits, or the shift count goes negative. Level
    // 255 in mask 0x07E0 becomes 255 >> 2 = 63, then 63 << 5 = 0x07E0.
    return ((level >> (8 - bits)) << shift) & mask;
}

// A channel back to 8 bits, replicating its bits into the low ones so that
// the channel's maximum becomes 255.
uint32_t FromChannel(uint32_t pixel, uint32_t mask, uint32_t absent) {
    if (mask == 0)
        return absent;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    uint32_t v = (pixel & mask) >> shift;
    uint32_t out = 0;
    for (int filled = 0; filled < 8; filled += bits)
        out = (out << bits) | v;
    // The loop overshoots 8 bits unless the width divides 8, so the surplus low bits are dropped.
    // A 5-bit 16 is written twice, giving 10 bits, 1000010000, and shifting by 2 leaves 132.
    const int total = ((8 + bits - 1) / bits) * bits;
    return (out >> (total - 8)) & 0xFF;
}

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// The four colours of a DXT block; the 3-colour mode (c0 <= c1) only where
// the format allows it, with the fourth colour transparent black.
void BlockColours(const uint8_t* block, bool allowThreeColour, uint32_t colours[4]) {
    const uint16_t c0 = uint16_t(block[0] | (block[1] << 8));
    const uint16_t c1 = uint16_t(block[2] | (block[3] << 8));
    const PixelFormat f = Rgb565Format();
    // 5-6-5 has no alpha mask, so both end colours come out with alpha 255.
    const uint32_t a = UnpackArgb(f, c0), b = UnpackArgb(f, c1);
    auto ch = [](uint32_t v, int s) { return (v >> s) & 0xFF; };
    auto mix = [&](int wa, int wb, int d) {
        return Argb(255, (ch(a, 16) * wa + ch(b, 16) * wb) / d, (ch(a, 8) * wa + ch(b, 8) * wb) / d,
                    (ch(a, 0) * wa + ch(b, 0) * wb) / d);
    };
    colours[0] = a;
    colours[1] = b;
    // The raw 16-bit values are compared, not the unpacked colours; equal ones select the
    // three-colour mode where it is allowed.
    if (c0 > c1 || !allowThreeColour) {
        colours[2] = mix(2, 1, 3);
        colours[3] = mix(1, 2, 3);
    } else {
        colours[2] = mix(1, 1, 2);
        colours[3] = 0;
    }
}

void DecodeColourIndices(const uint8_t* indices, const uint32_t colours[4], uint32_t out[16]) {
    // Each byte holds a row of four pixels, the leftmost in its lowest two bits: pixel 5 is bits 2
    // and 3 of byte 1.
    for (int i = 0; i < 16; ++i)
        out[i] = colours[(indices[i / 4] >> (2 * (i % 4))) & 3];
}

} // namespace

PixelFormat Rgb565Format() { return Packed(16, 0, 0xF800, 0x07E0, 0x001F); }
PixelFormat Rgb555Format() { return Packed(16, 0, 0x7C00, 0x03E0, 0x001F); }
PixelFormat Xrgb8888Format() { return Packed(32, 0, 0xFF0000, 0xFF00, 0xFF); }
PixelFormat Rgb888Format() { return Packed(24, 0, 0xFF0000, 0xFF00, 0xFF); }
PixelFormat Argb8888Format() { return Packed(32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF); }
PixelFormat Argb4444Format() { return Packed(16, 0xF000, 0x0F00, 0x00F0, 0x000F); }
PixelFormat Argb1555Format() { return Packed(16, 0x8000, 0x7C00, 0x03E0, 0x001F); }

PixelFormat Dxt1Format() {
    PixelFormat f;
    f.layout = PixelLayout::Dxt1;
    f.bitsPerPixel = 4;
    return f;
}

PixelFormat Dxt3Format() {
    PixelFormat f;
    f.layout = PixelLayout::Dxt3;
    f.bitsPerPixel = 8;
    return f;
}

PixelFormat DepthFormat(int bits) {
    PixelFormat f;
    f.layout = PixelLayout::Depth;
    f.bitsPerPixel = bits;
    // Shifting a 32-bit value by 32 is undefined, hence the separate case; 16 bits give 0xFFFF.
    f.depthMask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    return f;
}

PixelFormat DisplayFormat(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 16: return Rgb565Format();
    case 24: return Rgb888Format();
    // Any depth other than 16 or 24 ends up as the 32-bit format.
    default: return Xrgb8888Format();
    }
}

uint32_t PackArgb(const PixelFormat& f, uint32_t argb) {
    return ToChannel(argb >> 24, f.alphaMask) | ToChannel((argb >> 16) & 0xFF, f.redMask) |
           ToChannel((argb >> 8) & 0xFF, f.greenMask) | ToChannel(argb & 0xFF, f.blueMask);
}

uint32_t UnpackArgb(const PixelFormat& f, uint32_t pixel) {
    // Only a missing alpha reads as 255; missing colours read as 0.
    return Argb(FromChannel(pixel, f.alphaMask, 255), FromChannel(pixel, f.redMask, 0),
                FromChannel(pixel, f.greenMask, 0), FromChannel(pixel, f.blueMask, 0));
}

uint32_t ReadPixel(const uint8_t* p, int bytesPerPixel) {
    switch (bytesPerPixel) {
    case 2: return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
    case 3: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    default: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
}

void WritePixel(uint8_t* p, int bytesPerPixel, uint32_t pixel) {
    // Lowest byte first whatever the host's byte order, matching ReadPixel.
    for (int i = 0; i < bytesPerPixel; ++i)
        p[i] = uint8_t(pixel >> (8 * i));
}

void DecodeDxt1Block(const uint8_t* block, uint32_t out[16]) {
    uint32_t colours[4];
    BlockColours(block, true, colours);
    DecodeColourIndices(block + 4, colours, out);
}

void DecodeDxt3Block(const uint8_t* block, uint32_t out[16]) {
    uint32_t colours[4];
    // The first 8 bytes hold alpha, so the end colours start at byte 8 and the indices at 12.
    BlockColours(block + 8, false, colours);
    DecodeColourIndices(block + 12, colours, out);
    for (int i = 0; i < 16; ++i) {
        const uint32_t a4 = (block[i / 2] >> (4 * (i % 2))) & 0xF;
        // Multiplying by 17 repeats the four bits: 8 becomes 136 (0x88) and 15 becomes 255. It
        // replaces the opaque alpha left by the colour step.
        out[i] = (out[i] & 0x00FFFFFF) | ((a4 * 17) << 24);
    }
}

} // namespace plat
