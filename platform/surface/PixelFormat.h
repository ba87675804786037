#pragma once
// Pixel formats of surfaces: packed RGB(A) pixels of 16 or 32 bits described
// by channel masks, the two block-compressed texture formats, and depth
// buffers. Conversions go through 8-bit ARGB (0xAARRGGBB).
#include <cstdint>

namespace plat {

enum class PixelLayout : uint8_t {
    Rgb,   // packed pixels, channels given by the masks
    Dxt1,  // 4x4 blocks of 8 bytes, optional 1-bit alpha
    Dxt3,  // 4x4 blocks of 16 bytes, explicit 4-bit alpha
    Depth, // depth-buffer values, `depthMask` bits of each pixel
};

struct PixelFormat {
    PixelLayout layout = PixelLayout::Rgb;
    int bitsPerPixel = 0; // Rgb/Depth: 16, 24 or 32; Dxt1: 4; Dxt3: 8
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;
    uint32_t depthMask = 0;

    bool IsCompressed() const { return layout == PixelLayout::Dxt1 || layout == PixelLayout::Dxt3; }
    // Bytes of one pixel; 0 for the compressed formats (see BlockBytes).
    int BytesPerPixel() const { return IsCompressed() ? 0 : bitsPerPixel / 8; }
    // Bytes of one 4x4 block of a compressed format; 0 otherwise.
    int BlockBytes() const {
        return layout == PixelLayout::Dxt1 ? 8 : layout == PixelLayout::Dxt3 ? 16 : 0;
    }
    friend bool operator==(const PixelFormat&, const PixelFormat&) = default;
};

PixelFormat Rgb565Format();   // 16 bits, 5-6-5, the 16-bit display format
PixelFormat Rgb555Format();   // 16 bits, 5-5-5 (x-1-5-5-5)
PixelFormat Xrgb8888Format(); // 32 bits, 8-8-8 and an unused byte, the 32-bit display format
PixelFormat Rgb888Format();   // 24 bits, 8-8-8 packed (display modes only; never drawn on)
PixelFormat Argb8888Format(); // 32-bit texture with 8-bit alpha
PixelFormat Argb4444Format(); // 16-bit texture with 4-bit alpha
PixelFormat Argb1555Format(); // 16-bit texture with 1-bit alpha
PixelFormat Dxt1Format();
PixelFormat Dxt3Format();
PixelFormat DepthFormat(int bits); // 16, 24 or 32

// The display format for a pixel depth (16: 5-6-5, 24: packed 8-8-8, 32: x-8-8-8).
PixelFormat DisplayFormat(int bitsPerPixel);

// 8-bit ARGB to a pixel of `format` (each channel keeps its top bits; a
// format without alpha drops it) and back (channels widened by bit
// replication; a format without alpha gives alpha 255).
uint32_t PackArgb(const PixelFormat& format, uint32_t argb);
uint32_t UnpackArgb(const PixelFormat& format, uint32_t pixel);

// Reads and writes one pixel of 2, 3 or 4 bytes.
uint32_t ReadPixel(const uint8_t* p, int bytesPerPixel);
void WritePixel(uint8_t* p, int bytesPerPixel, uint32_t pixel);

// Decodes one 4x4 block into 16 ARGB values, row by row.
void DecodeDxt1Block(const uint8_t* block, uint32_t out[16]);
void DecodeDxt3Block(const uint8_t* block, uint32_t out[16]);

} // namespace plat
