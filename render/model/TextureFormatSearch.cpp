#include "render/model/TextureFormatSearch.h"

bool FindTextureFormatCallback(const plat::PixelFormat* offered, void* context) {
    if (!offered || !context) return false;
    auto* search = static_cast<TextureFormatSearch*>(context);
    const plat::PixelFormat& f = *offered;
    const bool alphaOnly = f.layout == plat::PixelLayout::Rgb && f.alphaMask != 0 && f.redMask == 0 &&
                           f.greenMask == 0 && f.blueMask == 0;
    if (alphaOnly) return true;
    if (f.bitsPerPixel <= 8 || f.layout != plat::PixelLayout::Rgb) return true;
    if (f.bitsPerPixel != search->bits) return true;
    auto take = [search, &f] {
        search->format = f;
        search->found = true;
    };
    if (search->alpha) {
        if (f.alphaMask == 0) return true;
        if (f.bitsPerPixel == 32) {
            take();
            return false;
        }
        if (f.bitsPerPixel == 16 && f.alphaMask == 0xF000) {
            take();
            return false;
        }
        // 1-5-5-5 only while nothing better was found; a 4-4-4-4 may follow.
        if (f.bitsPerPixel == 16 && f.alphaMask == 0x8000 && !search->found) take();
        return true;
    }
    if (f.greenMask == 0x07E0) {
        take();
        return false;
    }
    return true;
}
