// The surface table, locks, blits, fills, primitives and text of the 2D
// projector, with the faults of the original design mended.
#include <gtest/gtest.h>

#include <cstring>

#include "render/projectors/Projector2DDX.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/render/ProjectorFixture.h"

namespace {

// Gives each test its own projector and the id of its back buffer. Tests name surfaces by slot id,
// draw through the projector, and read the result back through At and CountPixels.
class Projector2DDrawTest : public ProjectorFixture {
protected:
    void SetUp() override {
        ProjectorFixture::SetUp();
        p = std::make_unique<Projector2DDX>(window.get(), true);
        back = p->GetBackSurf();
    }
    void TearDown() override {
        // The projector goes before the base fixture takes down what it was built on, such as the
        // window.
        p.reset();
        ProjectorFixture::TearDown();
    }

    // A failed creation is reported but does not stop the test; the id returned may then be 0,
    // which is the slot of the primary surface.
    unsigned short Make(int w, int h, const char* name = "test") {
        unsigned short id = 0;
        EXPECT_TRUE(p->CreateQevSurf(&id, w, h, name));
        return id;
    }

    // Locks the surface directly and not through LockSurf, so the projector's list of locks is
    // untouched. It reads two bytes per pixel and therefore suits 16-bit surfaces only. Rows are
    // pitch bytes apart, which may be more than the width times two. Call it when the surface is
    // not already locked.
    uint32_t At(unsigned short id, int x, int y) {
        plat::LockedBits bits;
        plat::Surface* s = p->GetDDSurface(id);
        EXPECT_EQ(plat::Result::Ok, s->Lock(&bits));
        const uint32_t v = plat::ReadPixel(bits.bits + size_t(y) * bits.pitch + size_t(x) * 2, 2);
        s->Unlock();
        return v;
    }

    // Compares whole pixel values, so value must be in the surface's own 16-bit format, such as
    // 0xF800 for full red.
    int CountPixels(unsigned short id, uint32_t value) {
        int w, h, n = 0;
        p->GetSurfSize(id, &w, &h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                n += At(id, x, y) == value;
        return n;
    }

    std::unique_ptr<Projector2DDX> p;
    unsigned short back = 0;
};

} // namespace

TEST_F(Projector2DDrawTest, LocksAreListedAndASixthIsRefused) {
    unsigned short ids[6];
    for (auto& id : ids)
        id = Make(4, 4);
    p->LockSurf(ids[0]);
    p->LockSurf(ids[1]);
    // Releases the older of two locks, so the entry that remains is not the one that was removed
    // last; it must still be found under its id.
    p->UnlockSurf(ids[0]);
    LockedSurfInfo* info = nullptr;
    EXPECT_TRUE(p->GetLockedSurfInfo(ids[1], &info));
    EXPECT_FALSE(p->IsSurfLocked(ids[0]));
    p->UnlockSurf(ids[1]);
    EXPECT_FALSE(p->IsSurfLocked(ids[1]));
    // With nothing locked the count is checked first. The later unlock of ids[5], made while five
    // others are locked, gets past that check and fails in the search instead.
    EXPECT_ASSERTION(p->UnlockSurf(ids[1]), "numLockedSurfs>0");

    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(p->LockSurf(ids[i]));
    EXPECT_ASSERTION(p->LockSurf(ids[5]), "numLockedSurfs<MAXLOCKEDSURFS");
    EXPECT_FALSE(p->IsSurfLocked(ids[5]));
    // The refusal must leave no trace: the id is not listed, and the surface underneath is not
    // left locked with nobody to unlock it.
    EXPECT_FALSE(p->GetDDSurface(ids[5])->IsLocked());
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(p->GetLockedSurfInfo(ids[i], &info));
        EXPECT_EQ(ids[i], info->id);
    }
    EXPECT_ASSERTION(p->UnlockSurf(ids[5]), "foundit");
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(p->UnlockSurf(ids[i]));
}

TEST_F(Projector2DDrawTest, ColourKeyOnAFreeSlotIsRefused) {
    const unsigned short id = Make(4, 4);
    ASSERT_TRUE(p->ReleaseQevSurf(id));
    EXPECT_FALSE(p->SetColorKey(id, 255, 0, 255));
}

TEST_F(Projector2DDrawTest, AFullSlotTableRefusesNewSurfacesAndKeepsSlotZero) {
    plat::Surface* first = p->GetDDSurface(0);
    int made = 0;
    unsigned short id = 0;
    // The bound on made ends the loop even if the table never refuses a surface.
    while (made < MAXQEVSURFS && p->CreateQevSurf(&id, 2, 2, "filler"))
        ++made;
    EXPECT_EQ(MAXQEVSURFS - 2, made); // the primary surface and the back buffer hold two slots
    EXPECT_EQ(first, p->GetDDSurface(0));
    EXPECT_EQ(0, p->GetSlotIndex("primary surface"));
    // Slot 40 is now the only free one, so the next surface has to land there. A null name is
    // stored as "un-named", by which the slot can be looked up.
    ASSERT_TRUE(p->ReleaseQevSurf(40));
    ASSERT_TRUE(p->CreateQevSurf(&id, 2, 2, nullptr));
    EXPECT_EQ(40, id);
    EXPECT_EQ(40, p->GetSlotIndex("un-named"));
}

TEST_F(Projector2DDrawTest, AReleasedImageSlotIsLoadedAgainNotHandedOutEmpty) {
    WriteBmp24("img.bmp", 2, 2, {0xFFFFFF, 0, 0, 0xFFFFFF});
    services.imageFiles[5] = "img.bmp";
    unsigned short id = 0;
    ASSERT_TRUE(p->LoadImageSurf(&id, 5));
    // Releasing the slot must also end the link from image 5 to it; otherwise the second load
    // would answer with a slot that no longer holds the picture.
    ASSERT_TRUE(p->ReleaseQevSurf(id));
    unsigned short again = 0;
    ASSERT_TRUE(p->LoadImageSurf(&again, 5));
    EXPECT_EQ(0xFFFFu, At(again, 0, 0));
    EXPECT_ASSERTION(p->LoadImageSurf(&again, IMAGE_MAX), "id<IMAGE_MAX");
}

TEST_F(Projector2DDrawTest, PrimitivesRefuseToDrawOutsideTheSurface) {
    const unsigned short s = Make(8, 8);
    p->ClearSurf(s, 0, 0, 0);
    p->LockSurf(s);
    // Both ends of a line are drawn, so on an 8 by 8 surface the last valid coordinate is 7 and 8
    // is refused.
    EXPECT_ASSERTION(p->DrawVLine(s, 8, 0, 3, 0xFFFF), "x<static_cast<int>(info->desc.dwWidth)");
    EXPECT_ASSERTION(p->DrawVLine(s, -1, 0, 3, 0xFFFF), "x>=0");
    EXPECT_ASSERTION(p->DrawVLine(s, 2, 3, 8, 0xFFFF), "endy<static_cast<int>(info->desc.dwHeight)");
    EXPECT_ASSERTION(p->DrawVLine(s, 2, -1, 3, 0xFFFF), "starty>=0");
    // A dot also covers the pixels around its centre, so the centre must keep one pixel away from
    // each edge: 1 to 6 here.
    EXPECT_ASSERTION(p->DrawDot(s, 7, 3, 0xFFFF), "x<w-1");
    EXPECT_ASSERTION(p->DrawDot(s, 0, 1, 0xFFFF), "x>0");
    EXPECT_ASSERTION(p->DrawHollowDot(s, 3, 7, 0xFFFF), "y<h-1");
    EXPECT_ASSERTION(p->DrawHollowDot(s, 3, 0, 0xFFFF), "y>0");
    // Unlocked before counting, because At takes a lock of its own. The 64 black pixels show that
    // none of the refused calls wrote anything.
    p->UnlockSurf(s);
    EXPECT_EQ(64, CountPixels(s, 0));
    EXPECT_ASSERTION(p->DrawDot(s, 3, 3, 0xFFFF), "GetLockedSurfInfo(s, &info)");
}

TEST_F(Projector2DDrawTest, DotsLinesAndBorders) {
    const unsigned short dot = Make(3, 3);
    p->LockSurf(dot);
    ASSERT_TRUE(p->DrawDot(dot, 1, 1, 0xFFFF));
    p->UnlockSurf(dot);
    // The dot fills the whole 3 by 3 surface, 1 + 4 + 4 pixels, so no clearing is needed first.
    // 0x7BEF is white with each 5-6-5 channel halved (31 to 15, 63 to 31), and 0x39E7 is the same
    // halved again (7, 15, 7).
    EXPECT_EQ(1, CountPixels(dot, 0xFFFF));
    EXPECT_EQ(4, CountPixels(dot, 0x7BEF));
    EXPECT_EQ(4, CountPixels(dot, 0x39E7));

    const unsigned short s = Make(10, 10);
    p->ClearSurf(s, 0, 0, 0);
    // Unlike DrawDot, DrawLine is called without locking the surface first. Both end points count:
    // x from 0 to 4 makes five pixels, and y from 1 to 6 makes six.
    ASSERT_TRUE(p->DrawLine(s, 0, 0, 4, 0, 0xF800));
    EXPECT_EQ(5, CountPixels(s, 0xF800));
    ASSERT_TRUE(p->DrawLine(s, 2, 1, 2, 6, 0x07E0));
    EXPECT_EQ(6, CountPixels(s, 0x07E0));
    // A line of no length and an end past the right edge are answered with false, while a negative
    // start is an assertion.
    EXPECT_FALSE(p->DrawLine(s, 3, 3, 3, 3, 0x001F));
    EXPECT_FALSE(p->DrawLine(s, 0, 0, 10, 2, 0x001F));
    EXPECT_EQ(0, CountPixels(s, 0x001F));
    EXPECT_ASSERTION(p->DrawLine(s, -1, 0, 3, 3, 0x001F), "xOne>=0");

    const unsigned short border = Make(4, 3);
    p->ClearSurf(border, 0, 0, 0);
    p->DrawSurfBorder(border, plat::Rgb(255, 255, 255));
    // Of the 4 * 3 = 12 pixels only the two in the middle, (1, 1) and (2, 1), are not border.
    EXPECT_EQ(10, CountPixels(border, 0xFFFF));
    EXPECT_EQ(0u, At(border, 1, 1));
    EXPECT_EQ(0u, At(border, 2, 1));
}

TEST_F(Projector2DDrawTest, ClippedBlitsFollowTheEdges) {
    const unsigned short src = Make(100, 100);
    const unsigned short dst = Make(640, 480);
    p->ClearSurf(src, 255, 255, 255);
    p->ClearSurf(dst, 0, 0, 0);
    // Starting at -20 cuts 20 of the 100 columns, so the picture covers x 0 to 79 and y 10 to 109.
    // The pixels just past those limits must stay black.
    ASSERT_TRUE(p->BltSurfClipped(dst, src, -20, 10, false));
    EXPECT_EQ(0xFFFFu, At(dst, 0, 10));
    EXPECT_EQ(0xFFFFu, At(dst, 79, 109));
    EXPECT_EQ(0u, At(dst, 80, 10));
    EXPECT_EQ(0u, At(dst, 0, 110));
    // Only 40 by 10 pixels fit into the corner.
    ASSERT_TRUE(p->BltSurfClipped(dst, src, 600, 470, false));
    EXPECT_EQ(0xFFFFu, At(dst, 639, 479));
    EXPECT_EQ(0u, At(dst, 599, 479));
    p->ClearSurf(dst, 0, 0, 0);
    // A picture wholly outside is a success that draws nothing. 640 is the first column past the
    // right edge, and at -100 the last source column falls on -1.
    EXPECT_TRUE(p->BltSurfClipped(dst, src, 640, 0, false));
    EXPECT_TRUE(p->BltSurfClipped(dst, src, -100, 0, false));
    EXPECT_EQ(640 * 480, CountPixels(dst, 0));
}

TEST_F(Projector2DDrawTest, BlitsAndFillsOnLostSurfacesAnswerFalse) {
    const unsigned short s = Make(8, 8);
    EXPECT_FALSE(p->IsSurfaceLost());
    TheProjector2DDX()->GetDDraw()->LoseSurfaces();
    EXPECT_TRUE(p->IsSurfaceLost());
    // Loss is an ordinary result here, reported by the return value and not by an assertion.
    EXPECT_FALSE(p->BltSurfToBackSurf(s, 0, 0, false));
    EXPECT_FALSE(p->BltSurfClipped(back, s, -2, 0, false));
    EXPECT_FALSE(p->BltPartialSurf(back, s, 0, 0, plat::Rect{0, 0, 4, 4}, false));
    EXPECT_FALSE(p->ClearSurf(back, 0, 0, 0));
    p->Flip(); // dropped, restored on the next focus
    p->RestoreSurfaces();
    EXPECT_FALSE(p->IsSurfaceLost());
    EXPECT_TRUE(p->BltSurfToBackSurf(s, 0, 0, false));
}

TEST_F(Projector2DDrawTest, TextIsDrawnInTextModeOnly) {
    const unsigned short s = Make(200, 40);
    p->ClearSurf(s, 0, 0, 0);
    EXPECT_ASSERTION(p->SelectSmallFont(), "textMode");
    // Measuring needs the device context of text mode as well, but here it is the failing system
    // call that is reported, not a check of textMode.
    EXPECT_ASSERTION(p->GetTextExtent("abc", 3, nullptr, nullptr), "GetTextExtentPoint32A( hdc, str, strLen, &size )");
    unsigned short free = 0;
    ASSERT_TRUE(p->CreateQevSurf(&free, 2, 2, nullptr));
    p->ReleaseQevSurf(free);
    // A released slot has no surface to draw on and is refused; text mode stays off, so the next
    // start succeeds.
    EXPECT_FALSE(p->StartTextDraw(free));

    ASSERT_TRUE(p->StartTextDraw(s));
    EXPECT_ASSERTION(p->StartTextDraw(s), "textMode==false");
    p->SelectLargeFont();
    p->SetTextColorRGB(255, 0, 0);
    p->SetTextAlign(plat::AlignLeft | plat::AlignTop);
    EXPECT_ASSERTION(p->SetTextAlign(4), "::SetTextAlign( hdc, alignSpec ) != (0xFFFFFFFFL)");
    int w1, h1, w2, h2;
    // The length decides how much is measured, not the end of the string: 4 takes just "Meri",
    // which must be narrower than the whole word.
    p->GetTextExtent("Meridane", 4, &w1, &h1);
    p->GetTextExtent("Meridane", 8, &w2, &h2);
    EXPECT_GT(w1, 0);
    EXPECT_GT(w2, w1);
    EXPECT_EQ(26, h1);
    p->TextOut(s, 2, 2, "Meridane", 8);
    ASSERT_TRUE(p->StopTextDraw(s));
    EXPECT_GT(CountPixels(s, 0xF800), 20);
    // Every pixel is either pure red or untouched black, so the text has neither smoothed edges
    // nor a filled box behind it.
    EXPECT_EQ(200 * 40, CountPixels(s, 0xF800) + CountPixels(s, 0));

    // Every font measures consistently and grows with the text.
    ASSERT_TRUE(p->StartTextDraw(s));
    for (auto select : {&Projector2D::SelectVerySmallFont, &Projector2D::SelectSmallFont,
                        &Projector2D::SelectLargeFont, &Projector2D::SelectTavrinFont}) {
        (p.get()->*select)();
        // Below any width, so the empty text at n = 0 passes even when it measures 0. Later widths
        // may equal the one before but not shrink.
        int previous = -1;
        for (int n = 0; n <= 6; ++n) {
            int w, h;
            p->GetTextExtent("WWiill", n, &w, &h);
            EXPECT_GE(w, previous);
            previous = w;
        }
    }
    ASSERT_TRUE(p->StopTextDraw(s));
}

TEST_F(Projector2DDrawTest, PixelFormatCaptureAndBitIndices) {
    EXPECT_EQ(11, Projector2DDraw::LowestBitIndex(0xF800));
    EXPECT_EQ(15, Projector2DDraw::HighestBitIndex(0xF800));
    // An empty mask has no set bit; both functions answer 0 for it.
    EXPECT_EQ(0, Projector2DDraw::LowestBitIndex(0));
    EXPECT_EQ(0, Projector2DDraw::HighestBitIndex(0));
    // A 32-bit surface keeps 8-bit levels as they are.
    plat::Surface* wide = p->CreateSurface(2, 1, 1, 32);
    ASSERT_EQ(32, wide->Format().bitsPerPixel);
    // Pixels are stored blue, green, red: 7, 128, 255 becomes 0xFF8007. The two zeros at the end
    // pad the six bytes of the row to a multiple of four, as bitmap rows require.
    const unsigned char bmp[8] = {7, 128, 255, 1, 2, 3, 0, 0};
    p->CopyBmpTo32BitSurface(wide, bmp, 2, 1);
    plat::LockedBits bits;
    ASSERT_EQ(plat::Result::Ok, wide->Lock(&bits));
    EXPECT_EQ(0xFF8007u, reinterpret_cast<uint32_t*>(bits.bits)[0]);
    EXPECT_EQ(0x030201u, reinterpret_cast<uint32_t*>(bits.bits)[1]);
    wide->Unlock();
    // This surface was handed out as a pointer without a slot id, so the test releases it itself.
    wide->Release();
    // The display's format is back in force after the copy.
    EXPECT_EQ(0xFFFFu, p->MakePixelColor(255, 255, 255));
}
