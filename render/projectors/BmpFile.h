#pragma once
// Reading the pictures the projector loads: uncompressed 24-bit bottom-up
// Windows bitmaps. Every header field is checked against the file's real
// size before any pixel is read.
#include <cstdint>
#include <string>
#include <vector>

struct BmpImage {
    int width = 0;
    int height = 0;
    // The file's pixel rows as stored: bottom row first, blue-green-red,
    // each row padded to a multiple of 4 bytes.
    std::vector<unsigned char> pixels;
};

// Row length in bytes of a 24-bit row, padded to a multiple of 4.
inline int BmpRowPitch(int width) { return (width * 3 + 3) & ~3; }

// Reads the headers only (pixels stay empty) or the whole picture. On failure
// returns false with a message naming the file and what is wrong.
bool ReadBmpHeader(const char* filename, BmpImage* image, std::string* error);
bool ReadBmp(const char* filename, BmpImage* image, std::string* error);

// The bytes of an uncompressed 24-bit bottom-up bitmap file of the picture
// whose rows, top first, hold 0xRRGGBB pixels.
std::vector<unsigned char> EncodeBmp24(int width, int height, const std::vector<uint32_t>& rgbTopFirst);
