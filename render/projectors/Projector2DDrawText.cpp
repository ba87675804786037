// Projector2DDraw: text through a surface's text context, lines, pixel colours
// and surface descriptions.
#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "render/projectors/DXTrace.h"
#include "render/projectors/Projector2DDraw.h"

using plat::Surface;

// Opens text mode: fonts, colour, alignment, output and measuring all act on the one hdc obtained
// here, so only one surface can be in text mode at a time. A free slot returns false and leaves
// text mode off, in which case StopTextDraw must not be called.
bool Projector2DDraw::StartTextDraw(unsigned short s) {
    ASSERT(s<MAXQEVSURFS);
    ASSERT(textMode==false);
    Surface* surf = surfList[s].ddSurf;
    if (!surf)
        return false;
    DD_VERIFY(surf->GetDC(&hdc), "surf->GetDC( &hdc )");
    hdc->SetBackgroundTransparent();
    textMode = true;
    return true;
}

// Needs the id that was given to StartTextDraw, because the context is released through that
// slot's surface and the id is not remembered.
bool Projector2DDraw::StopTextDraw(unsigned short s) {
    ASSERT(s<MAXQEVSURFS);
    ASSERT(textMode==true);
    Surface* surf = surfList[s].ddSurf;
    ASSERT(surf);
    DD_VERIFY(surf->ReleaseDC(hdc), "surf->ReleaseDC( hdc )");
    hdc = nullptr;
    textMode = false;
    return true;
}

// The context gets a bare pointer while the projector keeps ownership, so the font must not be
// replaced while it is selected. The other font selectors work the same way.
void Projector2DDraw::SelectVerySmallFont() {
    ASSERT(textMode);
    hdc->SelectFont(verysmallFont.get());
}

void Projector2DDraw::SelectSmallFont() {
    ASSERT(textMode);
    hdc->SelectFont(smallFont.get());
}

void Projector2DDraw::SelectLargeFont() {
    ASSERT(textMode);
    hdc->SelectFont(largeFont.get());
}

void Projector2DDraw::SelectTavrinFont() {
    ASSERT(textMode);
    hdc->SelectFont(tavrinFont.get());
}

void Projector2DDraw::SetTextColor(plat::ColorRef colour) {
    ASSERT(textMode);
    hdc->SetTextColor(colour);
}

void Projector2DDraw::SetTextColorRGB(unsigned char red, unsigned char green, unsigned char blue) {
    ASSERT(textMode);
    // Red sits in the low byte, then green, then blue: 255, 128, 0 gives 255 + 32768 = 33023.
    hdc->SetTextColor(red + 256u * green + 65536u * blue);
}

void Projector2DDraw::SetTextAlign(unsigned alignSpec) {
    ASSERT(textMode);
    ASSERT_AS(hdc->SetTextAlign(alignSpec) != plat::kTextAlignError, "::SetTextAlign( hdc, alignSpec ) != (0xFFFFFFFFL)");
}

// The slot id is ignored: text goes to the surface that StartTextDraw opened.
void Projector2DDraw::TextOut(unsigned short, int x, int y, const char* msg, int len) {
    ASSERT(textMode);
    ASSERT_AS(hdc->TextOut(x, y, msg, len), "TextOutA( hdc, x, y, msg, len )");
}

void Projector2DDraw::GetTextExtent(const char* str, int strLen, int* width, int* height) {
    // Measuring needs the text context (and its font) of text mode.
    ASSERT_AS(hdc && hdc->GetTextExtent(str, strLen, width, height), "GetTextExtentPoint32A( hdc, str, strLen, &size )");
}

// Refuses rather than clips: an end on or past the surface's width or height returns false, and a
// negative coordinate asserts. Equal ends are refused too, because dx would be 0 and the while
// loop in `step` would never end.
bool Projector2DDraw::DrawLine(unsigned short s, int xOne, int yOne, int xTwo, int yTwo, unsigned pixel) {
    ASSERT(s<MAXQEVSURFS);
    Surface* ddSurf = surfList[s].ddSurf;
    ASSERT(ddSurf);
    ASSERT(xOne>=0);
    ASSERT(yOne>=0);
    ASSERT(xTwo>=0);
    ASSERT(yTwo>=0);
    const int width = ddSurf->Width(), height = ddSurf->Height();
    if (xOne >= width || xTwo >= width || yOne >= height || yTwo >= height || (xOne == xTwo && yOne == yTwo))
        return false;
    plat::LockedBits desc;
    if (plat::Failed(ddSurf->Lock(&desc)))
        return false;

    // Two walkers, one from each end, meet in the middle.
    struct Walker {
        int x, y, dx, dy, sx, sy, err;
        bool steep;
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    auto make = [&](int x0, int y0, int x1, int y1) {
        Walker w{x0, y0, std::abs(x1 - x0), std::abs(y1 - y0), sign(x1 - x0), sign(y1 - y0), 0, false};
        if (w.dy > w.dx) {
            // After the swap dx is the longer distance, along which every step moves, and `steep`
            // records that this axis is y.
            std::swap(w.dx, w.dy);
            w.steep = true;
        }
        w.err = 2 * w.dy - w.dx;
        return w;
    };
    Walker a = make(xOne, yOne, xTwo, yTwo);
    Walker b = make(xTwo, yTwo, xOne, yOne);
    const int d = a.dx;
    const bool drawable = desc.format.bitsPerPixel == 16 || desc.format.bitsPerPixel == 32;
    auto put = [&](int x, int y) {
        uint8_t* row = desc.bits + size_t(y) * desc.pitch;
        if (desc.format.bitsPerPixel == 16)
            reinterpret_cast<uint16_t*>(row)[x] = uint16_t(pixel);
        else
            reinterpret_cast<uint32_t*>(row)[x] = pixel;
    };
    auto step = [](Walker& w) {
        while (w.err >= 0) {
            (w.steep ? w.x : w.y) += w.steep ? w.sx : w.sy;
            w.err -= 2 * w.dx;
        }
        (w.steep ? w.y : w.x) += w.steep ? w.sy : w.sx;
        w.err += 2 * w.dy;
    };
    // From (0,0) to (4,2), d is 4 and three rounds run: a visits (0,0), (1,1), (2,1) and b visits
    // (4,2), (3,1), (2,1). With an odd d the walkers end on neighbouring pixels. Depths other than
    // 16 and 32 skip the loop but still reach the unlock.
    for (int i = 0; drawable && i <= d / 2; ++i) {
        put(a.x, a.y);
        put(b.x, b.y);
        step(a);
        step(b);
    }
    DD_VERIFY(ddSurf->Unlock(), "ddSurf->Unlock( 0 )");
    return true;
}

// Scales each channel to its bit count, rounding down: with 5 bits, 255 gives 31 and 200 gives 200
// * 31 / 255 = 24. CopyBmpTo16BitSurface drops low bits instead and stores 25 for 200, so a colour
// made here need not equal a loaded pixel.
unsigned Projector2DDraw::MakePixelColor(unsigned char red, unsigned char green, unsigned char blue) {
    auto channel = [](unsigned c, unsigned bits, unsigned shift) { return (c * ((1u << bits) - 1) / 255) << shift; };
    return channel(red, redBits, redShift) | channel(green, greenBits, greenShift) | channel(blue, blueBits, blueShift);
}

unsigned Projector2DDraw::MakePixelColorRef(plat::ColorRef colour) {
    return MakePixelColor(plat::RedOf(colour), plat::GreenOf(colour), plat::BlueOf(colour));
}

unsigned Projector2DDraw::ScalePixelColor(unsigned pixel, unsigned char rAmount, unsigned char gAmount,
                                          unsigned char bAmount) {
    ASSERT(rAmount==50 || rAmount==25);
    ASSERT(gAmount==50 || gAmount==25);
    ASSERT(bAmount==50 || bAmount==25);
    // The shift halves or quarters the channel in place, and the second mask removes bits that
    // slid into the neighbouring channel. Red 0xF800 at 50 becomes 0x7C00, then 0x7800, which is
    // 15 out of 31.
    auto scale = [pixel](unsigned mask, unsigned char amount) { return ((pixel & mask) >> (amount == 50 ? 1 : 2)) & mask; };
    return scale(redMask, rAmount) | scale(greenMask, gAmount) | scale(blueMask, bAmount);
}

// `name` serves only as the heading of the trace; the slot's stored name is neither read nor
// changed.
void Projector2DDraw::DescribeSurf(unsigned short s, const char* name) {
    ASSERT(s<MAXQEVSURFS);
    Surface* ddSurf = surfList[s].ddSurf;
    ASSERT(ddSurf);
    ASSERT(name);
    DebugTrace("Description for surface '%s':\n", name);
    DebugTrace("  %dx%d\n", ddSurf->Width(), ddSurf->Height());
    const struct {
        uint32_t cap;
        const char* line;
    } lines[] = {
        {plat::CapsComplex, "  Complex\n"},
        {plat::CapsFlip, "  Flipable\n"},
        {plat::CapsPrimary, "  Primary surface\n"},
        {plat::CapsFrontBuffer, "  Front buffer\n"},
        {plat::CapsBackBuffer, "  Back buffer\n"},
        {plat::CapsVideoMemory, "  Video memory\n"},
        {plat::CapsLocalVideoMemory, "  Local Video memory\n"},
        {plat::CapsSystemMemory, "  System memory\n"},
        {plat::CapsOffscreen, "  Offscreen/plain\n"},
        {plat::CapsDevice3D, "  3D device\n"},
    };
    // A surface can carry several of these bits, so each match prints its own line.
    for (const auto& l : lines)
        if (ddSurf->Caps() & l.cap)
            DebugTrace("%s", l.line);
}
