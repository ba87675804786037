#pragma once
// The search for a texture pixel format among those a device offers: 5-6-5
// without alpha; with alpha the first 32-bit format, else 4-4-4-4, else 1-5-5-5.
#include "platform/surface/PixelFormat.h"

struct TextureFormatSearch {
    bool found = false;
    bool alpha = false; // wanted
    int bits = 16;      // wanted
    plat::PixelFormat format;
};

// The enumeration callback: `search` is a TextureFormatSearch. Answers true
// to be offered the next format, false to stop.
bool FindTextureFormatCallback(const plat::PixelFormat* offered, void* search);

#include <vector>

// The texture formats the 3D device offers, in its order: the software device
// draws 5-6-5, 1-5-5-5, 4-4-4-4 and 8-8-8-8 textures. Tests may offer others
// (an empty list restores the device's).
const std::vector<plat::PixelFormat>& OfferedTextureFormats();
void SetOfferedTextureFormats(std::vector<plat::PixelFormat> formats);
// Runs the search over the offered formats.
bool FindTextureFormat(int bits, bool alpha, plat::PixelFormat* out);
