// Projector2DDraw: presentation, surface loss and screenshots.
#include <cstdio>
#include <filesystem>
#include <string>
#include <memory>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "render/projectors/DXTrace.h"
#include "render/projectors/Projector2DDraw.h"

using plat::Surface;

namespace {

constexpr int kMaxScreenShots = 1000;

// Writes the low byte first whatever the host's byte order, as bitmap headers require: 24 becomes
// the bytes 24, 0.
void PutU16(unsigned char* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void PutU32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

bool FileExists(const char* name) {
    if (FILE* f = std::fopen(name, "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

// Writes the rows bottom-up, each padded to a multiple of 4 bytes; `pixel`
// gives the blue, green and red bytes of a source pixel.
template <typename PixelToBgr>
void WriteRows(const plat::LockedBits& desc, FILE* fp, unsigned width, unsigned height, PixelToBgr pixel) {
    const size_t rowLength = size_t(width) * 3;
    // Width 5 gives 15 bytes and 1 of fill; width 4 gives 12 and none. The buffer starts zeroed
    // and `pixel` writes only within the first rowLength bytes, so the fill stays zero in each
    // row.
    const size_t fill = ((rowLength + 3) & ~size_t(3)) - rowLength;
    std::vector<unsigned char> row(rowLength + fill, 0);
    // The counter is signed because the loop ends at -1; an unsigned one would wrap and the loop
    // would not end.
    for (int y = int(height) - 1; y >= 0; --y) {
        const uint8_t* src = desc.bits + size_t(y) * desc.pitch;
        for (unsigned x = 0; x < width; ++x)
            pixel(src, x, &row[size_t(x) * 3]);
        std::fwrite(row.data(), 1, row.size(), fp);
    }
}

// The channels of the surface being written: a screenshot of any surface
// comes out right, not only one in the display's format.
struct Channels {
    // The bit counts are computed from the shifts, so the shifts have to stay declared before
    // them: members are initialised in declaration order.
    explicit Channels(const plat::PixelFormat& f)
        : f(f), redShift(Projector2DDraw::LowestBitIndex(f.redMask)),
          greenShift(Projector2DDraw::LowestBitIndex(f.greenMask)),
          blueShift(Projector2DDraw::LowestBitIndex(f.blueMask)),
          redBits(Projector2DDraw::HighestBitIndex(f.redMask) - redShift + 1),
          greenBits(Projector2DDraw::HighestBitIndex(f.greenMask) - greenShift + 1),
          blueBits(Projector2DDraw::HighestBitIndex(f.blueMask) - blueShift + 1) {}
    // Returns the channel moved down to bit 0, not widened to 8 bits: 0xF800 under a 0xF800 mask
    // gives 31. Scaling is up to the caller.
    unsigned Red(unsigned p) const { return (p & f.redMask) >> redShift; }
    unsigned Green(unsigned p) const { return (p & f.greenMask) >> greenShift; }
    unsigned Blue(unsigned p) const { return (p & f.blueMask) >> blueShift; }
    const plat::PixelFormat f;
    const unsigned redShift, greenShift, blueShift, redBits, greenBits, blueBits;
};

} // namespace

// Full screen, the primary surface itself flips; windowed, the back surface is blitted into the
// rectangle that GetDestRect gives.
void Projector2DDraw::Flip() {
    ASSERT(primSurf);
    // Windowed too: a loop that presents every frame it draws is then paced
    // by the display instead of spinning a core.
    if (ddraw4)
        ddraw4->SetWaitForRefresh(!TheApplicationSettings().GetNoVSYNC());
    if (IsFullScreen()) {
        // A lost surface is not an error here: the focus handling restores it.
        if (TheApplicationSettings().GetNoVSYNC())
            DD_SUCCEEDED(primSurf->Flip(plat::FlipNoVSync), "primSurf->Flip( 0, DDFLIP_NOVSYNC )");
        else
            DD_SUCCEEDED(primSurf->Flip(plat::FlipWait), "primSurf->Flip(0, DDFLIP_WAIT )");
        return;
    }
    plat::Rect destrect;
    ASSERT(GetDestRect( destrect ));
    DD_SUCCEEDED(primSurf->Blt(&destrect, backSurf, nullptr, 0), "primSurf->Blt( &destrect, backSurf, 0, DDBLT_WAIT, 0 )");
}

// The order differs by mode: full screen clears the primary surface after the flip, while windowed
// clears the back surface first, because the blit then carries the cleared picture to the window.
void Projector2DDraw::FlipToGDISurface() {
    if (IsFullScreen()) {
        DD_VERIFY(ddraw4->FlipToGDISurface(), "ddraw4->FlipToGDISurface()");
        ClearSurface(primSurf, 0u);
        return;
    }
    ClearSurface(backSurf, 0u);
    plat::Rect destrect;
    ASSERT(GetDestRect( destrect ));
    DD_SUCCEEDED(primSurf->Blt(&destrect, backSurf, nullptr, 0), "primSurf->Blt( &destrect, backSurf, 0, DDBLT_WAIT, 0 )");
}

// Only the primary surface is asked; SaveSurfaceAsBmp checks the surface it is given separately.
bool Projector2DDraw::IsSurfaceLost() {
    ASSERT(primSurf);
    return primSurf->IsLost() == plat::Result::SurfaceLost;
}

void Projector2DDraw::RestoreSurfaces() {
    Trace(TRACE_APP, "Projector2DDraw::RestoreSurfaces()");
    DD_VERIFY(ddraw4->RestoreAllSurfaces(), "ddraw4->RestoreAllSurfaces()");
}

void Projector2DDraw::SaveScreenShot() {
    std::string folder;
    if (!screenShotDirectory.empty()) {
        std::error_code error;
        // This overload reports failure through `error` instead of throwing. The value is not
        // tested here; if the folder is missing, creating the file fails later and
        // SaveSurfaceAsBmp traces that.
        std::filesystem::create_directories(screenShotDirectory, error);
        folder = screenShotDirectory + "/";
    }
    char name[32];
    // Takes the first unused number, so a gap left by a deleted file is filled before the
    // numbering goes on. %03d sets only a minimum width: 7 gives screen007.bmp and 1000 gives
    // screen1000.bmp.
    for (int n = 1; n <= kMaxScreenShots; ++n) {
        std::snprintf(name, sizeof name, "screen%03d.bmp", n);
        const std::string path = folder + name;
        if (!FileExists(path.c_str())) {
            SaveSurfaceAsBmp(backSurf, path.c_str());
            Trace(TRACE_APP, "screenshot saved: %.60s", path.c_str());
            return;
        }
    }
    Trace(TRACE_ALWAYS, "no screenshot saved: screen001.bmp to screen1000.bmp all exist");
    DebugTrace("SaveScreenShot: no free file name, screenshot not saved\n");
}

// The checks on the surface come before the file is opened, so a refused surface leaves no empty
// file behind.
void Projector2DDraw::SaveSurfaceAsBmp(Surface* surf, const char* filename) {
    ASSERT(surf);
    const unsigned width = unsigned(surf->Width()), height = unsigned(surf->Height());
    if (surf->IsLost() == plat::Result::SurfaceLost) {
        Trace(TRACE_ALWAYS, "screenshot %s not saved: the surface is lost", filename);
        return;
    }
    // Rows are read at the depth the format gives, so only the packed RGB
    // depths below are written; a palette, block-compressed or depth surface
    // would be read past its end or as nonsense.
    const plat::PixelFormat format = surf->Format();
    const int depth = format.bitsPerPixel;
    if (format.layout != plat::PixelLayout::Rgb || (depth != 16 && depth != 24 && depth != 32)) {
        Trace(TRACE_ALWAYS, "screenshot %s not saved: %d-bit pixels of this format cannot be written", filename, depth);
        return;
    }
    // The sizes are filled in, though a reader could work them out: some
    // readers refuse a picture whose file says it is empty.
    const uint32_t imageBytes = uint32_t(((size_t(width) * 3 + 3) & ~size_t(3)) * height);
    // Fields not set below stay zero, among them the compression field, where zero means plain
    // pixels. The file size is the 54 header bytes plus the padded rows: width 5 and height 2 give
    // 54 + 2 * 16 = 86.
    unsigned char header[54] = {'B', 'M'};
    PutU32(header + 2, 54 + imageBytes);
    PutU32(header + 10, 54);
    PutU32(header + 14, 40);
    PutU32(header + 18, width);
    // A positive height tells readers that the rows run bottom-up, the order WriteRows uses.
    PutU32(header + 22, height);
    PutU16(header + 26, 1);
    PutU16(header + 28, 24);
    PutU32(header + 34, imageBytes);
    // The file is closed when fp goes out of scope, after the pixel writer has returned; the
    // deleter does not run for a null pointer.
    std::unique_ptr<FILE, int (*)(FILE*)> fp(std::fopen(filename, "wb"), &std::fclose);
    if (!fp) {
        Trace(TRACE_ALWAYS, "screenshot %s not saved: the file cannot be created", filename);
        return;
    }
    std::fwrite(header, 1, sizeof header, fp.get());
    // The depth check above leaves only 32 for the default case.
    switch (depth) {
    case 16: WriteBmpPixels16(surf, fp.get(), width, height); break;
    case 24: WriteBmpPixels24(surf, fp.get(), width, height); break;
    default: WriteBmpPixels32(surf, fp.get(), width, height); break;
    }
}

void Projector2DDraw::WriteBmpPixels16(Surface* surf, FILE* fp, unsigned width, unsigned height) {
    ASSERT(surf);
    ASSERT(fp);
    plat::LockedBits desc;
    DD_VERIFY(surf->Lock(&desc), "surf->Lock( 0, &desc, DDLOCK_WAIT | DDLOCK_READONLY, 0 )");
    const Channels c(desc.format);
    // Widens by multiplication: a 5-bit channel times 8 reaches 31 * 8 = 248 and a 6-bit one times
    // 4 reaches 63 * 4 = 252, so full white in 5-6-5 is written as 248, 252, 248.
    const unsigned rf = c.redBits == 5 ? 8 : 4, gf = c.greenBits == 5 ? 8 : 4, bf = c.blueBits == 5 ? 8 : 4;
    WriteRows(desc, fp, width, height, [&](const uint8_t* row, unsigned x, unsigned char* out) {
        const unsigned p = reinterpret_cast<const uint16_t*>(row)[x];
        out[0] = uint8_t(c.Blue(p) * bf);
        out[1] = uint8_t(c.Green(p) * gf);
        out[2] = uint8_t(c.Red(p) * rf);
    });
    DD_VERIFY(surf->Unlock(), "surf->Unlock( 0 )");
}

void Projector2DDraw::WriteBmpPixels24(Surface* surf, FILE* fp, unsigned width, unsigned height) {
    ASSERT(surf);
    ASSERT(fp);
    plat::LockedBits desc;
    DD_VERIFY(surf->Lock(&desc), "surf->Lock( 0, &desc, DDLOCK_WAIT | DDLOCK_READONLY, 0 )");
    const Channels c(desc.format);
    WriteRows(desc, fp, width, height, [&](const uint8_t* row, unsigned x, unsigned char* out) {
        // No integer type is three bytes wide, so the bytes are gathered into one value before the
        // masks are applied.
        const unsigned p = plat::ReadPixel(row + size_t(x) * 3, 3);
        out[0] = uint8_t(c.Blue(p));
        out[1] = uint8_t(c.Green(p));
        out[2] = uint8_t(c.Red(p));
    });
    DD_VERIFY(surf->Unlock(), "surf->Unlock( 0 )");
}

void Projector2DDraw::WriteBmpPixels32(Surface* surf, FILE* fp, unsigned width, unsigned height) {
    ASSERT(surf);
    ASSERT(fp);
    plat::LockedBits desc;
    DD_VERIFY(surf->Lock(&desc), "surf->Lock( 0, &desc, DDLOCK_WAIT | DDLOCK_READONLY, 0 )");
    const Channels c(desc.format);
    WriteRows(desc, fp, width, height, [&](const uint8_t* row, unsigned x, unsigned char* out) {
        const unsigned p = reinterpret_cast<const uint32_t*>(row)[x];
        // The channels go out unscaled, so each must be 8 bits wide; bits outside the three masks,
        // such as alpha, are dropped.
        out[0] = uint8_t(c.Blue(p));
        out[1] = uint8_t(c.Green(p));
        out[2] = uint8_t(c.Red(p));
    });
    DD_VERIFY(surf->Unlock(), "surf->Unlock( 0 )");
}
