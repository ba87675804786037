// Projector2DDraw: surfaces and textures, bitmap loading, the pixel-format
// record and slot lookup.
#include <cstring>
#include <functional>
#include <string>

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "render/projectors/BmpFile.h"
#include "render/projectors/DXTrace.h"
#include "render/projectors/Projector2DDraw.h"

using plat::Surface;

namespace {

// A bitmap that cannot be used is outside input: say which file and why.
void ReportBadImage(const std::string& error) {
    DebugTrace("%s\n", error.c_str());
    Trace(TRACE_ALWAYS, "%s", error.c_str());
}

} // namespace

// On failure neither output is written, so the caller must test the result before using width or
// height.
bool Projector2DDraw::GetBmpDimensions(const char* filename, int* width, int* height) {
    BmpImage image;
    std::string error;
    if (!ReadBmpHeader(filename, &image, &error)) {
        DebugTrace("GetBmpDimensions: %s\n", error.c_str());
        return false;
    }
    *width = image.width;
    *height = image.height;
    return true;
}

// Reads the bitmap first and calls `create` with its size only once that worked, so a bad file
// leaves no surface behind. The new surface's own depth then picks the copy routine. The result is
// not entered in surfList; the caller receives it.
Surface* Projector2DDraw::LoadBmp(const char* filename, const std::function<Surface*(int, int)>& create) {
    BmpImage image;
    std::string error;
    if (!ReadBmp(filename, &image, &error)) {
        ReportBadImage(error);
        return nullptr;
    }
    Surface* surf = create(image.width, image.height);
    ASSERT(surf);
    DebugTrace("loading '%s': width=%d height=%d depth=%d\n", filename, image.width, image.height, 24);
    switch (surf->Format().bitsPerPixel) {
    case 16: CopyBmpTo16BitSurface(surf, image.pixels.data(), image.width, image.height); break;
    case 32: CopyBmpTo32BitSurface(surf, image.pixels.data(), image.width, image.height); break;
    default: break; // other depths stay unfilled
    }
    return surf;
}

Surface* Projector2DDraw::LoadSurface(const char* filename, int placement, int pixelDepth) {
    return LoadBmp(filename, [&](int w, int h) { return CreateSurface(w, h, placement, pixelDepth); });
}

Surface* Projector2DDraw::LoadTexture(const char* filename, int placement) {
    return LoadBmp(filename, [&](int w, int h) { return CreateTexture(w, h, placement); });
}

// Placement 0 and 2 try video memory first and fall back to system memory; any other value goes
// straight to system memory. A pixelDepth of 0 leaves the pixel format out of the request. Failure
// gives no null result: the function ends in FATAL_ERROR, which must not return because no return
// statement follows.
Surface* Projector2DDraw::CreateSurface(int width, int height, int placement, int pixelDepth) {
    ASSERT(ddraw4);
    plat::SurfaceDesc desc;
    desc.width = width;
    desc.height = height;
    if (pixelDepth != 0) {
        desc.hasPixelFormat = true;
        desc.pixelFormat = plat::DisplayFormat(pixelDepth);
    }
    Surface* surf = nullptr;
    if (placement == 0 || placement == 2) {
        desc.caps = plat::CapsOffscreen | plat::CapsVideoMemory;
        if (ddraw4->CreateSurface(desc, &surf) == plat::Result::Ok) {
            DebugTrace("CreateSurface(%d,%d) created in video memory\n", width, height);
            return surf;
        }
    }
    desc.caps = plat::CapsOffscreen | plat::CapsSystemMemory;
    const plat::Result r = ddraw4->CreateSurface(desc, &surf);
    if (r == plat::Result::Ok) {
        DebugTrace("CreateSurface(%d,%d,%d) allocated in system memory\n", width, height, surf->Format().bitsPerPixel);
        return surf;
    }
    TraceDDError(r);
    DebugTrace("CreateSurface(%d,%d) failed\n", width, height);
    FATAL_ERROR("CreateSurface() failed\n");
}

// Takes the same steps as CreateSurface, but requests no pixel format.
Surface* Projector2DDraw::CreateTexture(int width, int height, int placement) {
    ASSERT(ddraw4);
    plat::SurfaceDesc desc;
    desc.width = width;
    desc.height = height;
    Surface* surf = nullptr;
    if (placement == 0 || placement == 2) {
        desc.caps = plat::CapsTexture | plat::CapsVideoMemory;
        if (ddraw4->CreateSurface(desc, &surf) == plat::Result::Ok) {
            DebugTrace("CreateTexture(%d,%d) created in video memory\n", width, height);
            return surf;
        }
    }
    desc.caps = plat::CapsTexture | plat::CapsSystemMemory;
    if (ddraw4->CreateSurface(desc, &surf) == plat::Result::Ok) {
        DebugTrace("CreateTexture(%d,%d) allocated in system memory\n", width, height);
        return surf;
    }
    DebugTrace("CreateTexture(%d,%d) failed\n", width, height);
    FATAL_ERROR("CreateTexture() failed\n");
}

// Packs three-byte blue, green, red pixels into 16-bit ones. The surface must be 16 bits deep and
// at least width by height, which is not checked here; LoadBmp ensures it by testing the depth and
// creating the surface from the image size.
bool Projector2DDraw::CopyBmpTo16BitSurface(Surface* surf, const unsigned char* bmpbuf, int width, int height) {
    ASSERT(surf);
    ASSERT(bmpbuf);
    // The shifts and bit counts used below are members, so they are loaded from the target surface
    // for the copy. The call sits inside ASSERT, so the macro has to evaluate its argument in
    // every build.
    ASSERT(StorePixelFormatData(surf));
    plat::LockedBits desc;
    DD_VERIFY(surf->Lock(&desc), "surf->Lock( 0, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, 0 )");
    const int pitch = BmpRowPitch(width);
    for (int y = 0; y < height; ++y) {
        // Bitmap rows run from the bottom up: with height 3, surface row 0 is read from stored row
        // 2. Both pitches count bytes and can exceed the pixel data.
        const unsigned char* src = bmpbuf + size_t(height - 1 - y) * pitch;
        uint16_t* dst = reinterpret_cast<uint16_t*>(desc.bits + size_t(y) * desc.pitch);
        for (int x = 0; x < width; ++x, src += 3) {
            // Each channel keeps its top bits.
            const unsigned r = src[2] >> (8 - redBits), g = src[1] >> (8 - greenBits), b = src[0] >> (8 - blueBits);
            // With 5-6-5 channels at shifts 11, 5 and 0, red 200, green 100, blue 50 become 25, 25
            // and 6, giving 51200 + 800 + 6 = 52006.
            dst[x] = uint16_t((r << redShift) | (g << greenShift) | (b << blueShift));
        }
    }
    DD_VERIFY(surf->Unlock(), "surf->Unlock( 0 )");
    // Puts the record back to the primary surface's format; otherwise MakePixelColor and
    // ScalePixelColor would go on working in this surface's format. primSurf must be set by now,
    // since null makes the call return false.
    ASSERT(StorePixelFormatData( primSurf ));
    return true;
}

bool Projector2DDraw::CopyBmpTo32BitSurface(Surface* surf, const unsigned char* bmpbuf, int width, int height) {
    ASSERT(surf);
    ASSERT(bmpbuf);
    ASSERT(StorePixelFormatData(surf));
    plat::LockedBits desc;
    DD_VERIFY(surf->Lock(&desc), "surf->Lock( 0, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, 0 )");
    const int pitch = BmpRowPitch(width);
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = bmpbuf + size_t(height - 1 - y) * pitch;
        uint32_t* dst = reinterpret_cast<uint32_t*>(desc.bits + size_t(y) * desc.pitch);
        // Channels are shifted whole, with no bits dropped, so each must be 8 bits wide in the
        // target.
        for (int x = 0; x < width; ++x, src += 3)
            dst[x] = (unsigned(src[2]) << redShift) | (unsigned(src[1]) << greenShift) | (unsigned(src[0]) << blueShift);
    }
    DD_VERIFY(surf->Unlock(), "surf->Unlock( 0 )");
    ASSERT(StorePixelFormatData( primSurf ));
    return true;
}

// For a red mask of 0xF800 the lowest bit is 11 and the highest 15, so redShift is 11 and redBits
// 5. A zero mask yields shift 0 and 1 bit, because both index functions return 0 for it. A null
// surface leaves the record untouched.
bool Projector2DDraw::StorePixelFormatData(Surface* surf) {
    if (!surf)
        return false;
    const plat::PixelFormat& format = surf->Format();
    redMask = format.redMask;
    greenMask = format.greenMask;
    blueMask = format.blueMask;
    redShift = LowestBitIndex(redMask);
    redBits = HighestBitIndex(redMask) - redShift + 1;
    greenShift = LowestBitIndex(greenMask);
    greenBits = HighestBitIndex(greenMask) - greenShift + 1;
    blueShift = LowestBitIndex(blueMask);
    blueBits = HighestBitIndex(blueMask) - blueShift + 1;
    return true;
}

unsigned short Projector2DDraw::LowestBitIndex(unsigned mask) {
    for (unsigned short i = 0; i < 32; ++i)
        if (mask & (1u << i))
            return i;
    return 0;
}

unsigned short Projector2DDraw::HighestBitIndex(unsigned mask) {
    for (int i = 31; i >= 0; --i)
        if (mask & (1u << i))
            return static_cast<unsigned short>(i);
    return 0;
}

// To ask for a free slot, pass a null of type Surface*; a bare nullptr fits the const char*
// overload equally well and does not compile.
unsigned short Projector2DDraw::GetSlotIndex(Surface* surface) {
    for (unsigned short i = 0; i < MAXQEVSURFS; ++i)
        if (surfList[i].ddSurf == surface)
            return i;
    return MAXQEVSURFS;
}

// Released slots keep their name, so a match may have no surface; check ddSurf before use.
unsigned short Projector2DDraw::GetSlotIndex(const char* name) {
    for (unsigned short i = 0; i < MAXQEVSURFS; ++i)
        if (std::strcmp(surfList[i].name, name) == 0)
            return i;
    return MAXQEVSURFS;
}

void Projector2DDraw::GetDDSurfaceSize(Surface* ddSurf, int* width, int* height) {
    ASSERT(ddSurf);
    *width = ddSurf->Width();
    *height = ddSurf->Height();
}
