/*
 * Picks one pixel format from an offered list by running a callback over it until the callback
 * answers false. The search object carries the wishes in and the result out, so a format taken
 * early can still be replaced by a better one later in the list.
 */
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
    // Six green bits identify 5-6-5; a 5-5-5 format is passed over.
    if (f.greenMask == 0x07E0) {
        take();
        return false;
    }
    return true;
}

namespace {
std::vector<plat::PixelFormat>& Offered() {
    static std::vector<plat::PixelFormat> formats;
    return formats;
}
} // namespace

const std::vector<plat::PixelFormat>& OfferedTextureFormats() {
    static const std::vector<plat::PixelFormat> device = {plat::Rgb565Format(), plat::Argb1555Format(),
                                                          plat::Argb4444Format(), plat::Argb8888Format()};
    return Offered().empty() ? device : Offered();
}

// M3DTextureDX keeps its earlier search results, so a new list reaches it only after ResetFormats.
void SetOfferedTextureFormats(std::vector<plat::PixelFormat> formats) { Offered() = std::move(formats); }

bool FindTextureFormat(int bits, bool alpha, plat::PixelFormat* out) {
    TextureFormatSearch search;
    search.alpha = alpha;
    search.bits = bits;
    for (const plat::PixelFormat& f : OfferedTextureFormats())
        if (!FindTextureFormatCallback(&f, &search)) break;
    // On failure the caller's format is left untouched.
    if (!search.found) return false;
    *out = search.format;
    return true;
}
