// Projector2DDraw: the slot table, locks, blits, fills and the pixel
// primitives that work on locked surfaces.
#include "render/projectors/Projector2DDraw.h"

#include <algorithm>
#include <cstring>

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "render/projectors/DXTrace.h"
#include "render/projectors/RendererServices.h"

using plat::Rect;
using plat::Surface;

namespace {

// strncpy adds no terminator when the source fills the count, so the last byte is set by hand. A
// 70-character name keeps its first 59 characters; name must not be null.
void CopyName(char (&dst)[60], const char* name) {
    std::strncpy(dst, name, sizeof dst - 1);
    dst[sizeof dst - 1] = '\0';
}

// Rows are pitch bytes apart, which can be more than the visible width, while x counts whole
// pixels. At 16 bits with a pitch of 1280, pixel (10, 2) starts at byte 2 * 1280 + 10 * 2 = 2580.
// There is no bounds check: callers keep x and y inside the surface.
void PutPixel(const plat::LockedBits& d, int x, int y, unsigned pixel) {
    uint8_t* row = d.bits + size_t(y) * d.pitch;
    if (d.format.bitsPerPixel == 16)
        reinterpret_cast<uint16_t*>(row)[x] = uint16_t(pixel);
    else if (d.format.bitsPerPixel == 32)
        reinterpret_cast<uint32_t*>(row)[x] = pixel;
}

uint32_t KeyFlags(bool srcColorKey) { return srcColorKey ? uint32_t(plat::BltSrcColorKey) : 0u; }

bool Drawable(const plat::LockedBits& d) { return d.format.bitsPerPixel == 16 || d.format.bitsPerPixel == 32; }

} // namespace

Projector2DDraw::Projector2DDraw(plat::Window* window, bool full) : Projector2D(window, full) {
    verysmallFont = plat::Font::Create(10, 400, "Arial");
    ASSERT(verysmallFont);
    smallFont = plat::Font::Create(14, 400, "Arial");
    ASSERT(smallFont);
    largeFont = plat::Font::Create(26, 700, "Arial");
    ASSERT(largeFont);
    tavrinFont = plat::Font::Create(20, 400, "TavrinCondensed");
    ASSERT(tavrinFont);
}

Projector2DDraw::~Projector2DDraw() {
    ASSERT(ddraw4==0);
    DebugTrace("Projector2D (DirectDraw) shutting down...\n");
    // Reports the slots still in use without touching their surfaces, which ended with the display
    // object; only the slot's own size and name are read.
    for (const SurfSlot& slot : surfList) {
        if (!slot.ddSurf)
            continue;
        DebugTrace("surface (%dx%d) still allocated", slot.width, slot.height);
        if (slot.name[0])
            DebugTrace(" (%s)", slot.name);
        DebugTrace("\n");
    }
    primSurf = nullptr;
    backSurf = nullptr;
    hdc = nullptr;
}

// Hands the screen back without releasing anything: ddraw4 stays set, so the derived destructor
// still has its own clean-up to do.
void Projector2DDraw::RestoreDesktop() {
    if (!IsFullScreen())
        return;
    DebugTrace("Restoring desktop...\n");
    if (ddraw4) {
        DebugTrace("restoring display mode\n");
        ddraw4->RestoreDisplayMode();
        DebugTrace("finished restoring display mode\n");
        ddraw4->SetCooperativeLevel(GetHwnd(), plat::CoopNormal);
    }
    if (GetHwnd())
        GetHwnd()->SetPosition(0, 0, 100, 100);
}

// --- Slots -------------------------------------------------------------------

bool Projector2DDraw::PutInFreeSlot(Surface* surf, int width, int height, const char* name, unsigned short* id) {
    // A free slot is one whose ddSurf is null, so searching for null finds room. This method takes
    // over the caller's reference: it ends up in the slot or, when the table is full, is released,
    // with false returned and id left unwritten.
    const unsigned short s = GetSlotIndex(static_cast<Surface*>(nullptr));
    if (s >= MAXQEVSURFS) {
        // A full table refuses the new surface rather than overwrite one in use.
        Trace(TRACE_ALWAYS, "no free surface slot for '%s'", name);
        DebugTrace("GetSlotIndex: surface not found\n");
        surf->Release();
        return false;
    }
    SurfSlot& slot = surfList[s];
    slot.width = width;
    slot.height = height;
    slot.ddSurf = surf;
    CopyName(slot.name, name);
    *id = s;
    return true;
}

// The new surface belongs to the slot numbered by id until ReleaseQevSurf. A null name is
// replaced, because CopyName needs a string.
bool Projector2DDraw::CreateQevSurf(unsigned short* id, int width, int height, const char* name) {
    ASSERT(id);
    Surface* ddSurf = CreateSurface(width, height, 1, 0);
    ASSERT(ddSurf);
    return PutInFreeSlot(ddSurf, width, height, name ? name : "un-named", id);
}

// Loading the same image twice gives the same id, and sharers are not counted: a single
// ReleaseQevSurf frees the slot for each holder of the id. On failure id is left unwritten.
bool Projector2DDraw::LoadImageSurf(unsigned short* id, int imageId) {
    ASSERT(id);
    ASSERT_AS(imageId >= 0 && imageId < IMAGE_MAX, "id<IMAGE_MAX");
    const std::string filename = TheRendererServices().ImageFileName(imageId);
    // An image already loaded shares its slot; a released slot that still
    // carries the name is free and gets the image anew.
    char name[60];
    CopyName(name, filename.c_str()); // compared as the slot keeps it
    for (int i = 0; i < MAXQEVSURFS; ++i) {
        if (surfList[i].ddSurf && std::strcmp(name, surfList[i].name) == 0) {
            *id = static_cast<unsigned short>(i);
            return true;
        }
    }
    Surface* ddSurf = LoadSurface(filename.c_str(), 1, 0);
    if (!ddSurf)
        return false;
    int width = 0, height = 0;
    GetDDSurfaceSize(ddSurf, &width, &height);
    return PutInFreeSlot(ddSurf, width, height, filename.c_str(), id);
}

bool Projector2DDraw::ReleaseQevSurf(unsigned short s) {
    ASSERT(s<MAXQEVSURFS);
    SurfSlot& info = surfList[s];
    ASSERT(info.ddSurf);
    // Unlocking needs the surface pointer still in the slot, and a lock entry left behind would
    // refer to an empty slot, so this comes before the release.
    if (IsSurfLocked(s))
        UnlockSurf(s);
    // The count is kept aside so that the slot is already free when it is checked. Anything but 0
    // means another reference to the surface is still held elsewhere.
    const uint32_t left = info.ddSurf->Release();
    info.ddSurf = nullptr;
    info.width = 0;
    info.height = 0;
    ASSERT_AS(left == 0, "info.ddSurf->Release()==0");
    return true;
}

void Projector2DDraw::GetSurfSize(unsigned short s, int* width, int* height) {
    ASSERT(s<MAXQEVSURFS);
    *width = surfList[s].width;
    *height = surfList[s].height;
}

// A frame surface keeps the slot of the one it replaces, else takes a free one.
unsigned short Projector2DDraw::FillFrameSlot(bool replacing, Surface* ddSurf, const char* name) {
    // The old slot is found by name, so each caller must pass the same text each time. Reusing it
    // keeps the slot number the same across mode changes. The old surface is not released here;
    // ActivateDisplayMode has done that beforehand.
    unsigned short s = replacing ? GetSlotIndex(name) : GetSlotIndex(static_cast<Surface*>(nullptr));
    if (s >= MAXQEVSURFS)
        FATAL_ERROR("GetSlotIndex: surface not found");
    SurfSlot& slot = surfList[s];
    GetDDSurfaceSize(ddSurf, &slot.width, &slot.height);
    slot.ddSurf = ddSurf;
    CopyName(slot.name, name);
    return s;
}

void Projector2DDraw::SetPrimarySurface(Surface* ddSurf) {
    ASSERT(ddSurf);
    // primSurf still holds the previous surface at this point, and null means the first call;
    // assigning it earlier would make the first call search for a name no slot has.
    const unsigned short s = FillFrameSlot(primSurf != nullptr, ddSurf, "primary surface");
    primSurf = ddSurf;
    ASSERT(StorePixelFormatData( primSurf ));
    DescribeSurf(s, "Primary Surface");
}

void Projector2DDraw::SetBackSurface(Surface* ddSurf) {
    ASSERT(ddSurf);
    const unsigned short s = FillFrameSlot(backSurf != nullptr, ddSurf, "back buffer");
    backSurf = ddSurf;
    backSurfId = s;
    // Clears the new buffer to pixel 0 through the slot table, which is why the slot must be
    // filled first.
    FillRect(s, nullptr, 0);
    DescribeSurf(s, "Back Surface");
}

// Lends the slot's pointer without adding a reference, so the caller must not release it.
Surface* Projector2DDraw::GetDDSurface(unsigned short s) {
    ASSERT(s<MAXQEVSURFS);
    Surface* surf = surfList[s].ddSurf;
    ASSERT(surf);
    return surf;
}

// --- Locks -------------------------------------------------------------------

bool Projector2DDraw::LockSurf(unsigned short s) {
    ASSERT(s<MAXQEVSURFS);
    Surface* surf = surfList[s].ddSurf;
    ASSERT(surf);
    // Room is checked before the lock is taken, and the entry is added only after it succeeds, so
    // a failed lock leaves no entry behind.
    ASSERT(numLockedSurfs<MAXLOCKEDSURFS);
    plat::LockedBits desc;
    if (!DD_SUCCEEDED(surf->Lock(&desc), "surf->Lock( 0, &desc, DDLOCK_WAIT, 0 )"))
        return false;
    lockedSurfs[numLockedSurfs].id = s;
    lockedSurfs[numLockedSurfs].desc = desc;
    ++numLockedSurfs;
    return true;
}

bool Projector2DDraw::UnlockSurf(unsigned short s) {
    ASSERT(s<MAXQEVSURFS);
    ASSERT(numLockedSurfs>0);
    Surface* surf = surfList[s].ddSurf;
    ASSERT(surf);
    int i = 0;
    while (i < numLockedSurfs && lockedSurfs[i].id != s)
        ++i;
    const bool foundit = i < numLockedSurfs;
    ASSERT(foundit);
    DD_VERIFY(surf->Unlock(), "surf->Unlock(0)");
    // The entry is removed by moving the last one into its place, which keeps the used part
    // gapless. With ids 4, 7, 9 locked, unlocking 4 leaves 9, 7. Order is lost, and a
    // LockedSurfInfo pointer obtained earlier may now describe another surface.
    --numLockedSurfs;
    if (i != numLockedSurfs)
        lockedSurfs[i] = lockedSurfs[numLockedSurfs];
    else
        lockedSurfs[i].id = 0;
    return true;
}

// info points into the table itself, so it is good only until the next UnlockSurf. When s is not
// locked, info is left alone and false is returned.
bool Projector2DDraw::GetLockedSurfInfo(unsigned short s, LockedSurfInfo** info) {
    for (int i = 0; i < numLockedSurfs; ++i)
        if (lockedSurfs[i].id == s) {
            *info = &lockedSurfs[i];
            return true;
        }
    return false;
}

bool Projector2DDraw::IsSurfLocked(unsigned short s) {
    LockedSurfInfo* info = nullptr;
    return GetLockedSurfInfo(s, &info);
}

// --- Blits -------------------------------------------------------------------

bool Projector2DDraw::BltSurfToBackSurf(unsigned short s, int x, int y, bool srcColorKey) {
    ASSERT(s<MAXQEVSURFS);
    ASSERT(backSurf);
    Surface* srcSurf = surfList[s].ddSurf;
    ASSERT(srcSurf);
    const uint32_t flags = KeyFlags(srcColorKey);
    // BltFast does not clip: DirectDraw refuses a copy that would leave the destination, so the
    // whole source must fit at x, y. BltSurfClipped is for the other cases.
    return DD_SUCCEEDED(backSurf->BltFast(x, y, srcSurf, nullptr, flags), "backSurf->BltFast( x, y, srcSurf, 0, flags )");
}

bool Projector2DDraw::BltSurfToPrimSurf(unsigned short s, int x, int y, bool srcColorKey) {
    if (s >= MAXQEVSURFS || !primSurf || !surfList[s].ddSurf)
        return false;
    const Rect whole{0, 0, surfList[s].width, surfList[s].height};
    return BltPartialSurfToPrimSurf(s, x, y, whole, srcColorKey);
}

bool Projector2DDraw::BltPartialSurfToPrimSurf(unsigned short s, int x, int y, Rect srcRect, bool srcColorKey) {
    if (s >= MAXQEVSURFS || !primSurf || !surfList[s].ddSurf)
        return false;
    Surface* srcSurf = surfList[s].ddSurf;
    if (IsFullScreen())
        return primSurf->BltFast(x, y, srcSurf, &srcRect, KeyFlags(srcColorKey)) == plat::Result::Ok;
    // Windowed: into the client area, never keyed.
    Rect destRect;
    ASSERT(GetDestRect(destRect));
    // Moves the target to the client area, at the source's size so that Blt does not stretch. With
    // destRect starting at (100, 50), x = 10, y = 20 and a 64x32 source, d is 110, 70, 174, 102.
    const Rect d{destRect.left + x, destRect.top + y, destRect.left + x + srcRect.Width(),
                 destRect.top + y + srcRect.Height()};
    return primSurf->Blt(&d, srcSurf, &srcRect, 0) == plat::Result::Ok;
}

bool Projector2DDraw::BltSurf(unsigned short dst, unsigned short src, int x, int y, bool srcColorKey) {
    ASSERT(dst<MAXQEVSURFS);
    ASSERT(src<MAXQEVSURFS);
    Surface* dstSurf = surfList[dst].ddSurf;
    Surface* srcSurf = surfList[src].ddSurf;
    ASSERT(dstSurf);
    ASSERT(srcSurf);
    return dstSurf->BltFast(x, y, srcSurf, nullptr, KeyFlags(srcColorKey)) == plat::Result::Ok;
}

bool Projector2DDraw::BltSurfClipped(unsigned short dst, unsigned short src, int x, int y, bool srcColorKey) {
    ASSERT(dst<MAXQEVSURFS);
    ASSERT(src<MAXQEVSURFS);
    Surface* dstSurf = surfList[dst].ddSurf;
    Surface* srcSurf = surfList[src].ddSurf;
    ASSERT(dstSurf);
    ASSERT(srcSurf);
    return BltSurface(dstSurf, srcSurf, x, y, srcColorKey);
}

bool Projector2DDraw::BltPartialSurf(unsigned short dst, unsigned short src, int x, int y, Rect srcRect,
                                     bool srcColorKey) {
    ASSERT(dst<MAXQEVSURFS);
    ASSERT(src<MAXQEVSURFS);
    Surface* dstSurf = surfList[dst].ddSurf;
    Surface* srcSurf = surfList[src].ddSurf;
    ASSERT(dstSurf);
    ASSERT(srcSurf);
    const uint32_t flags = KeyFlags(srcColorKey);
    return DD_SUCCEEDED(dstSurf->BltFast(x, y, srcSurf, &srcRect, flags),
                        "dstSurf->BltFast( x, y, srcSurf, &srcRect, flags )");
}

bool Projector2DDraw::BltSurface(Surface* destSurf, Surface* srcSurf, int x, int y, bool srcColorKey) {
    ASSERT(destSurf);
    ASSERT(srcSurf);
    const int destWidth = destSurf->Width(), destHeight = destSurf->Height();
    Rect srcrect{0, 0, srcSurf->Width(), srcSurf->Height()};
    // Nothing would show, which counts as success. Past this test the trims below leave at least
    // one pixel in each direction of a source that is not empty.
    if (x >= destWidth || y >= destHeight || x + srcrect.right <= 0 || y + srcrect.bottom <= 0)
        return true;
    // Uses the original x: a 100-wide source at x = 600 on a 640-wide surface overhangs by 60, so
    // right becomes 40. A 700-wide one at x = -30 gets right = 670 here and left = 30 below,
    // exactly 640 columns.
    if (x + srcrect.right > destWidth)
        srcrect.right -= x + srcrect.right - destWidth;
    if (y + srcrect.bottom > destHeight)
        srcrect.bottom -= y + srcrect.bottom - destHeight;
    bool fast = true;
    Rect dr;
    if (x < 0) {
        srcrect.left = -x;
        x = 0;
        dr = {x, y, x + srcrect.Width(), y + srcrect.Height()};
        fast = false;
    }
    // When both left and top are cut, this rebuilds dr with x already 0 and both source edges
    // trimmed, so the rectangle set in the first block is replaced whole.
    if (y < 0) {
        srcrect.top = -y;
        y = 0;
        dr = {x, y, x + srcrect.Width(), y + srcrect.Height()};
        fast = false;
    }
    if (fast)
        return DD_SUCCEEDED(destSurf->BltFast(x, y, srcSurf, &srcrect, KeyFlags(srcColorKey)),
                            "destSurf->BltFast( static_cast<DWORD>(x), static_cast<DWORD>(y), srcSurf, &srcrect, flags )");
    return DD_SUCCEEDED(destSurf->Blt(&dr, srcSurf, &srcrect, KeyFlags(srcColorKey)),
                        "destSurf->Blt( &dr, srcSurf, &srcrect, flags, 0 )");
}

// --- Colour keys and fills -----------------------------------------------------

bool Projector2DDraw::SetColorKey(unsigned short s, unsigned char red, unsigned char green, unsigned char blue) {
    ASSERT(s<MAXQEVSURFS);
    if (!surfList[s].ddSurf)
        return false; // a free slot has no surface to key
    const unsigned colorkey = MakePixelColor(red, green, blue);
    // Low and high end of the key are the same, so exactly one colour is transparent, and only in
    // blits made with srcColorKey set.
    DD_VERIFY(surfList[s].ddSurf->SetColorKey(colorkey, colorkey),
              "surfList[s].ddSurf->SetColorKey( DDCKEY_SRCBLT, &colorkey )");
    return true;
}

bool Projector2DDraw::ClearSurf(unsigned short s, unsigned char red, unsigned char green, unsigned char blue) {
    ASSERT(s<MAXQEVSURFS);
    Surface* ddSurf = surfList[s].ddSurf;
    ASSERT(ddSurf);
    return DD_SUCCEEDED(ddSurf->ColorFill(nullptr, MakePixelColor(red, green, blue)),
                        "ddSurf->Blt( 0, 0, 0, DDBLT_COLORFILL | DDBLT_WAIT, &bltfx )");
}

// pixel is already in the surface's own format; a null r fills the whole surface, as
// SetBackSurface does.
bool Projector2DDraw::FillRect(unsigned short s, const Rect* r, unsigned pixel) {
    ASSERT(s<MAXQEVSURFS);
    Surface* surf = surfList[s].ddSurf;
    ASSERT(surf);
    return DD_SUCCEEDED(surf->ColorFill(r, pixel), "surf->Blt( r, 0, 0, DDBLT_COLORFILL | DDBLT_WAIT, &bltfx )");
}

bool Projector2DDraw::FillRectRGB(unsigned short s, Rect rect, plat::ColorRef colour) {
    ASSERT(s<MAXQEVSURFS);
    Surface* surf = surfList[s].ddSurf;
    ASSERT(surf);
    const unsigned pixel = MakePixelColor(plat::RedOf(colour), plat::GreenOf(colour), plat::BlueOf(colour));
    return DD_SUCCEEDED(surf->ColorFill(&rect, pixel), "surf->Blt( &rect, 0, 0, DDBLT_COLORFILL | DDBLT_WAIT, &bltfx )");
}

bool Projector2DDraw::ClearSurface(Surface* surf, unsigned pixel, const Rect* rect) {
    ASSERT(surf);
    return DD_SUCCEEDED(surf->ColorFill(rect, pixel), "surf->Blt( rect, 0, 0, DDBLT_COLORFILL | DDBLT_WAIT, &bltfx )");
}

bool Projector2DDraw::ClearSurface(Surface* surf, unsigned char red, unsigned char green, unsigned char blue,
                                   const Rect* rect) {
    return ClearSurface(surf, MakePixelColor(red, green, blue), rect);
}

// --- Pixel primitives -------------------------------------------------------

bool Projector2DDraw::DrawVLine(unsigned short s, int x, int y1, int y2, unsigned pixel) {
    ASSERT(s<MAXQEVSURFS);
    LockedSurfInfo* info = nullptr;
    // The lookup inside ASSERT sets info, which the next lines read, so it must run in each build.
    // The surface must have been locked through LockSurf; other locks are not in the table.
    ASSERT(GetLockedSurfInfo(s, &info));
    const int starty = std::min(y1, y2);
    const int endy = std::max(y1, y2);
    ASSERT(x>=0);
    ASSERT_AS(x < info->desc.width, "x<static_cast<int>(info->desc.dwWidth)");
    ASSERT(starty>=0);
    ASSERT_AS(starty < info->desc.height, "starty<static_cast<int>(info->desc.dwHeight)");
    ASSERT(endy>=0);
    ASSERT_AS(endy < info->desc.height, "endy<static_cast<int>(info->desc.dwHeight)");
    if (!Drawable(info->desc))
        return true;
    // Both ends are drawn and may come in either order: y1 = 10 and y2 = 7 paint rows 7 to 10,
    // four pixels.
    for (int y = starty; y <= endy; ++y)
        PutPixel(info->desc, x, y, pixel);
    return true;
}

bool Projector2DDraw::DrawDotBlock(unsigned short s, unsigned x, unsigned y, unsigned pixel, unsigned centre) {
    ASSERT(s<MAXQEVSURFS);
    LockedSurfInfo* info = nullptr;
    ASSERT(GetLockedSurfInfo(s, &info));
    const plat::LockedBits& d = info->desc;
    ASSERT_AS(d.bits, "surfMem");
    const unsigned w = unsigned(d.width), h = unsigned(d.height);
    ASSERT(w>0);
    ASSERT(h>0);
    // The centre must stay one pixel away from each edge, as the loop writes its eight neighbours:
    // on a 640-wide surface x runs from 1 to 638.
    ASSERT(x>0);
    ASSERT(y>0);
    ASSERT(x<w-1);
    ASSERT(y<h-1);
    if (!Drawable(d))
        return true;
    const unsigned edge = ScalePixelColor(pixel, 50, 50, 50);
    const unsigned corner = ScalePixelColor(pixel, 25, 25, 25);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const unsigned v = dx == 0 && dy == 0 ? centre : (dx == 0 || dy == 0) ? edge : corner;
            PutPixel(d, int(x) + dx, int(y) + dy, v);
        }
    return true;
}

bool Projector2DDraw::DrawDot(unsigned short s, unsigned x, unsigned y, unsigned pixel) {
    return DrawDotBlock(s, x, y, pixel, pixel);
}

bool Projector2DDraw::DrawHollowDot(unsigned short s, unsigned x, unsigned y, unsigned pixel) {
    return DrawDotBlock(s, x, y, pixel, 0);
}

void Projector2DDraw::DrawSurfBorder(unsigned short s, plat::ColorRef colour) {
    ASSERT(s<MAXQEVSURFS);
    Surface* surf = surfList[s].ddSurf;
    ASSERT(surf);
    const unsigned pixel = MakePixelColorRef(colour);
    plat::LockedBits desc;
    // Locks the surface directly, without an entry in lockedSurfs, so the caller need not call
    // LockSurf and IsSurfLocked does not see it.
    if (!DD_SUCCEEDED(surf->Lock(&desc), "surf->Lock( 0, &desc, DDLOCK_WAIT, 0 )"))
        return;
    // An if rather than an early return, so that the unlock below runs at other depths too.
    if (Drawable(desc)) {
        for (int x = 0; x < desc.width; ++x) {
            PutPixel(desc, x, 0, pixel);
            PutPixel(desc, x, desc.height - 1, pixel);
        }
        for (int y = 0; y < desc.height; ++y) {
            PutPixel(desc, 0, y, pixel);
            PutPixel(desc, desc.width - 1, y, pixel);
        }
    }
    DD_VERIFY(surf->Unlock(), "surf->Unlock( 0 )");
}
