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
