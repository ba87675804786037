// The surface layer: formats, locks, blits, colour keys, fills, DXT decoding,
// the video-memory budget and surface loss.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/surface/Surface.h"
#include "platform/surface/Text.h"
#include "platform/video/Display.h"
#include "platform/video/Machine.h"

using namespace plat;

namespace {

// Gives each test a display made on the default machine, with helpers that create surfaces and
// reach single pixels through a lock.
class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The machine is set before the display is created, because the display takes its
        // video-memory budget from it.
        SetMachine(DefaultMachine());
        ASSERT_EQ(Result::Ok, Display::Create(nullptr, &display));
    }
    void TearDown() override {
        display->Release();
        // The machine description is shared beyond this fixture, and a test may have replaced it.
        SetMachine(DefaultMachine());
    }

    // The caller owns the surface and releases it. EXPECT is used because ASSERT cannot stand in a
    // function that returns a value.
    Surface* Make(int w, int h, PixelFormat format, uint32_t caps = CapsOffscreen | CapsSystemMemory) {
        SurfaceDesc d;
        d.caps = caps;
        d.width = w;
        d.height = h;
        d.hasPixelFormat = true;
        d.pixelFormat = format;
        Surface* s = nullptr;
        EXPECT_EQ(Result::Ok, display->CreateSurface(d, &s));
        return s;
    }

    // Returns the raw value in the surface's own format, not ARGB: red is 0xF800 in a 565 surface.
    // The lock is given back at once, since a locked surface refuses further work.
    static uint32_t Pixel(Surface* s, int x, int y) {
        LockedBits bits;
        EXPECT_EQ(Result::Ok, s->Lock(&bits));
        const int bpp = bits.format.BytesPerPixel();
        // Rows are pitch bytes apart, not width * bpp: with a pitch of 16 and 2 bytes a pixel, (3,
        // 1) lies at byte 16 + 6 = 22.
        const uint32_t v = ReadPixel(bits.bits + y * bits.pitch + x * bpp, bpp);
        s->Unlock();
        return v;
    }

    // Writes the raw value unconverted, so it has to be in the surface's format already.
    static void Put(Surface* s, int x, int y, uint32_t v) {
        LockedBits bits;
        ASSERT_EQ(Result::Ok, s->Lock(&bits));
        const int bpp = bits.format.BytesPerPixel();
        WritePixel(bits.bits + y * bits.pitch + x * bpp, bpp, v);
        s->Unlock();
    }

    Display* display = nullptr;
};

} // namespace

TEST(PixelFormatTest, PacksAndUnpacksEveryTextureFormat) {
    struct Case {
        PixelFormat format;
        uint32_t argb;
        uint32_t pixel;
    };
    // In 565, 0x80 becomes 16, 32 and 16 in the three channels: 0x8000 + 0x0400 + 0x10 = 0x8410.
    // In 1555 the alpha keeps its top bit only, so 0x80 sets it and 0x00 does not.
    const Case cases[] = {
        {Rgb565Format(), 0xFFFFFFFF, 0xFFFF},     {Rgb565Format(), 0xFF808080, 0x8410},
        {Rgb555Format(), 0xFFFFFFFF, 0x7FFF},     {Xrgb8888Format(), 0xFF123456, 0x123456},
        {Argb8888Format(), 0x80123456, 0x80123456}, {Argb4444Format(), 0xF0E0D0C0, 0xFEDC},
        {Argb1555Format(), 0x80FF0000, 0xFC00},   {Argb1555Format(), 0x00FF0000, 0x7C00},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.pixel, PackArgb(c.format, c.argb)) << std::hex << c.argb;
        // The round trip starts from the pixel, since packing drops low bits and a colour need not
        // come back unchanged.
        EXPECT_EQ(c.pixel, PackArgb(c.format, UnpackArgb(c.format, c.pixel))) << std::hex << c.pixel;
    }
    // Full 5- and 6-bit channels have to widen to 0xFF, not 0xF8 or 0xFC, and a format without
    // alpha reads as opaque.
    EXPECT_EQ(0xFFFFFFFFu, UnpackArgb(Rgb565Format(), 0xFFFF));
    EXPECT_EQ(0xFF000000u, UnpackArgb(Rgb565Format(), 0));
}

TEST(PixelFormatTest, DecodesDxt1FourAndThreeColourBlocks) {
    // Red and blue end points; the indices of the first row are 3, 2, 1, 0.
    const uint8_t four[8] = {0x00, 0xF8, 0x1F, 0x00, 0x1B, 0x00, 0x00, 0x00};
    uint32_t out[16];
    DecodeDxt1Block(four, out);
    // End points are stored low byte first: 0xF800 is red, 0x001F blue. Index 3 is (red + 2 *
    // blue) / 3, giving 0x55 and 0xAA, and index 2 is the reverse.
    EXPECT_EQ(0xFF5500AAu, out[0]);
    EXPECT_EQ(0xFFAA0055u, out[1]);
    EXPECT_EQ(0xFF0000FFu, out[2]);
    EXPECT_EQ(0xFFFF0000u, out[3]);
    // The other index bytes are 0, so the last pixel takes the first end point.
    EXPECT_EQ(0xFFFF0000u, out[15]);

    // c0 <= c1: the third colour is the mean and the fourth transparent black.
    const uint8_t three[8] = {0x1F, 0x00, 0x00, 0xF8, 0x0E, 0x00, 0x00, 0x00};
    // 0x0E holds the indices 2, 3, 0, 0, lowest bits first. Index 2 is the mean, 255 / 2 = 127 =
    // 0x7F in red and blue; index 0 is blue, now the first end point.
    DecodeDxt1Block(three, out);
    EXPECT_EQ(0xFF7F007Fu, out[0]);
    EXPECT_EQ(0x00000000u, out[1]);
    EXPECT_EQ(0xFF0000FFu, out[2]);
}

TEST(PixelFormatTest, DecodesDxt3AlphaAndAlwaysFourColours) {
    // Alphas 15, 0, 8, 1 in the first row; the colour block would be in
    // three-colour mode under DXT1 but is read with four colours here.
    uint8_t block[16] = {0x0F, 0x18, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0x0E, 0x00, 0x00, 0x00};
    uint32_t out[16];
    DecodeDxt3Block(block, out);
    // Alpha takes the first eight bytes, four bits a pixel with the low half first, so 0x0F, 0x18
    // reads 15, 0, 8, 1. Each is widened by 17: 8 becomes 0x88.
    EXPECT_EQ(0xFFu, out[0] >> 24);
    EXPECT_EQ(0x00u, out[1] >> 24);
    EXPECT_EQ(0x88u, out[2] >> 24);
    EXPECT_EQ(0x11u, out[3] >> 24);
    EXPECT_EQ(0x5500AAu, out[0] & 0xFFFFFF); // (2 * blue + red) / 3
    EXPECT_EQ(0xAA0055u, out[1] & 0xFFFFFF); // (blue + 2 * red) / 3, not transparent
}

TEST_F(SurfaceTest, LockGivesPitchPointerSizeAndFormat) {
    Surface* s = Make(10, 3, Rgb565Format());
    LockedBits bits;
    ASSERT_EQ(Result::Ok, s->Lock(&bits));
    EXPECT_NE(nullptr, bits.bits);
    // Ten pixels of 2 bytes need at least 20; the surface may pad its rows beyond that.
    EXPECT_GE(bits.pitch, 20);
    EXPECT_EQ(10, bits.width);
    EXPECT_EQ(3, bits.height);
    EXPECT_EQ(Rgb565Format(), bits.format);
    LockedBits again;
    // The refused lock must not count: the one Unlock() below ends the first lock, and a second
    // finds nothing locked.
    EXPECT_EQ(Result::SurfaceBusy, s->Lock(&again));
    EXPECT_EQ(Result::SurfaceBusy, s->ColorFill(nullptr, 0));
    EXPECT_EQ(Result::Ok, s->Unlock());
    EXPECT_EQ(Result::NotLocked, s->Unlock());
    s->Release();
}

TEST_F(SurfaceTest, BltFastCopiesWithAndWithoutColourKeyInBothDepths) {
    for (PixelFormat f : {Rgb565Format(), Xrgb8888Format()}) {
        Surface* src = Make(2, 1, f);
        Surface* dst = Make(4, 2, f);
        // The raw values fit in 16 bits, so the same numbers serve both formats.
        Put(src, 0, 0, 0x1234);
        Put(src, 1, 0, 0x001F);
        ASSERT_EQ(Result::Ok, dst->ColorFill(nullptr, 0x0777));
        ASSERT_EQ(Result::Ok, dst->BltFast(0, 0, src, nullptr, BltSrcColorKey)); // no key yet: all copied
        EXPECT_EQ(0x001Fu, Pixel(dst, 1, 0));
        // The key is a range; equal ends make it the single value 0x001F.
        ASSERT_EQ(Result::Ok, src->SetColorKey(0x001F, 0x001F));
        ASSERT_EQ(Result::Ok, dst->BltFast(2, 1, src, nullptr, BltSrcColorKey));
        EXPECT_EQ(0x1234u, Pixel(dst, 2, 1));
        // The keyed source pixel is skipped, so the fill shows through here.
        EXPECT_EQ(0x0777u, Pixel(dst, 3, 1));
        // Without the flag the key is ignored, although the source now has one.
        ASSERT_EQ(Result::Ok, dst->BltFast(0, 0, src, nullptr, 0));
        EXPECT_EQ(0x001Fu, Pixel(dst, 1, 0));
        // BltFast never clips.
        EXPECT_EQ(Result::InvalidRect, dst->BltFast(3, 0, src, nullptr, 0));
        src->Release();
        dst->Release();
    }
}

TEST_F(SurfaceTest, BlitsWithinOneSurfaceReadBeforeTheyWrite) {
    Surface* s = Make(2, 4, Rgb565Format());
    // Column 0 holds 1, 2, 3, 4 from top to bottom.
    for (int y = 0; y < 4; ++y)
        Put(s, 0, y, uint32_t(y + 1));
    const Rect top{0, 0, 1, 3};
    ASSERT_EQ(Result::Ok, s->BltFast(1, 1, s, &top, 0));
    // Source and destination overlap, one row apart. Copied plainly from the top down, the 1 would
    // spread to all four rows; the right result is 1, 1, 2, 3.
    ASSERT_EQ(Result::Ok, s->BltFast(0, 1, s, &top, 0));
    for (int y = 1; y < 4; ++y) {
        EXPECT_EQ(uint32_t(y), Pixel(s, 0, y));
        EXPECT_EQ(uint32_t(y), Pixel(s, 1, y));
    }
    s->Release();
}

TEST_F(SurfaceTest, BltStretchesAndConvertsFormats) {
    Surface* src = Make(2, 2, Rgb565Format());
    Put(src, 0, 0, 0xF800);
    Put(src, 1, 0, 0x07E0);
    Put(src, 0, 1, 0x001F);
    Put(src, 1, 1, 0xFFFF);
    Surface* big = Make(4, 4, Rgb565Format());
    // Null rectangles mean the whole surface, so each source pixel fills a 2 x 2 square: (1, 1)
    // comes from (0, 0) and (2, 0) from (1, 0).
    ASSERT_EQ(Result::Ok, big->Blt(nullptr, src, nullptr, 0));
    EXPECT_EQ(0xF800u, Pixel(big, 1, 1));
    EXPECT_EQ(0x07E0u, Pixel(big, 2, 0));
    EXPECT_EQ(0xFFFFu, Pixel(big, 3, 3));
    // Reaches to 6 on a surface 4 wide and high. Blt refuses it and does not cut it to fit.
    const Rect outside{2, 2, 6, 6};
    EXPECT_EQ(Result::InvalidRect, big->Blt(&outside, src, nullptr, 0));

    Surface* wide = Make(2, 2, Xrgb8888Format());
    ASSERT_EQ(Result::Ok, wide->Blt(nullptr, src, nullptr, 0));
    // The top byte carries no colour in this format, so it is masked out of the comparison.
    EXPECT_EQ(0xFF0000u, Pixel(wide, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(0x0000FFu, Pixel(wide, 0, 1) & 0xFFFFFF);
    src->Release();
    big->Release();
    wide->Release();
}

TEST_F(SurfaceTest, DxtTexturesAreDecompressedByBlit) {
    Surface* tex = Make(4, 4, Dxt1Format(), CapsTexture | CapsSystemMemory);
    LockedBits bits;
    ASSERT_EQ(Result::Ok, tex->Lock(&bits));
    // A 4 x 4 texture is a single block of 8 bytes, with red and blue end points and first-row
    // indices 3, 2, 1, 0.
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x1B, 0x00, 0x00, 0x00};
    std::memcpy(bits.bits, block, 8);
    tex->Unlock();
    Surface* out = Make(4, 4, Xrgb8888Format());
    ASSERT_EQ(Result::Ok, out->BltFast(0, 0, tex, nullptr, 0));
    EXPECT_EQ(0x5500AAu, Pixel(out, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(0xFF0000u, Pixel(out, 3, 0) & 0xFFFFFF);
    Surface* out16 = Make(4, 4, Rgb565Format());
    ASSERT_EQ(Result::Ok, out16->BltFast(0, 0, tex, nullptr, 0));
    // The last row has index 0 throughout, so red's 565 value comes out as it was stored.
    EXPECT_EQ(0xF800u, Pixel(out16, 0, 3));
    tex->Release();
    out->Release();
    out16->Release();
}

TEST_F(SurfaceTest, ColourAndDepthFillsWriteRawValues) {
    Surface* s = Make(4, 4, Xrgb8888Format());
    // Right and bottom are exclusive: only (1, 1) and (2, 1) are filled, and (2, 2) keeps its 0.
    const Rect r{1, 1, 3, 2};
    ASSERT_EQ(Result::Ok, s->ColorFill(&r, 0xABCDEF));
    EXPECT_EQ(0xABCDEFu, Pixel(s, 2, 1));
    EXPECT_EQ(0u, Pixel(s, 2, 2));
    Surface* z = Make(4, 4, DepthFormat(16), CapsZBuffer | CapsSystemMemory);
    // Colour fills refuse a depth format, which has a call of its own.
    EXPECT_EQ(Result::InvalidPixelFormat, z->ColorFill(nullptr, 1));
    ASSERT_EQ(Result::Ok, z->DepthFill(nullptr, 0xFFFFFFFF));
    // The 32-bit fill value is cut to the surface's 16 bits.
    EXPECT_EQ(0xFFFFu, Pixel(z, 3, 3));
    // A depth buffer attached to a render target, in the 16-bit depth format by default.
    SurfaceDesc d;
    d.caps = CapsZBuffer | CapsVideoMemory;
    d.width = d.height = 4;
    Surface* z2 = nullptr;
    ASSERT_EQ(Result::Ok, display->CreateSurface(d, &z2));
    EXPECT_EQ(DepthFormat(16), z2->Format());
    ASSERT_EQ(Result::Ok, s->AddAttachedSurface(z2));
    // The attachment keeps the depth buffer alive after this, so the lookup below still finds it.
    // What the lookup returns carries a reference that has to be released in turn.
    z2->Release();
    Surface* found = nullptr;
    ASSERT_EQ(Result::Ok, s->GetAttachedSurface(CapsZBuffer, &found));
    EXPECT_EQ(z2, found);
    found->Release();
    s->Release();
    z->Release();
}

TEST_F(SurfaceTest, VideoMemoryBudgetExhaustionFailsCreation) {
    MachineInfo m = DefaultMachine();
    // Room for exactly three 64 x 64 surfaces of 2 bytes a pixel, 24576 bytes.
    m.drivers[0].videoMemoryBytes = 3 * 64 * 64 * 2;
    SetMachine(m);
    // The fixture's display was made before the budget changed, so the test needs one of its own.
    Display* small = nullptr;
    ASSERT_EQ(Result::Ok, Display::Create(nullptr, &small));
    SurfaceDesc d;
    d.caps = CapsTexture | CapsVideoMemory;
    d.width = d.height = 64;
    d.hasPixelFormat = true;
    d.pixelFormat = Rgb565Format();
    Surface* s[4] = {};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Result::Ok, small->CreateSurface(d, &s[i]));
    EXPECT_EQ(0u, small->VideoMemoryFree());
    EXPECT_EQ(Result::OutOfVideoMemory, small->CreateSurface(d, &s[3]));
    // A failed creation leaves the caller's pointer null.
    EXPECT_EQ(nullptr, s[3]);
    // Without a placement the surface falls back to system memory.
    d.caps = CapsOffscreen;
    ASSERT_EQ(Result::Ok, small->CreateSurface(d, &s[3]));
    EXPECT_TRUE(s[3]->Caps() & CapsSystemMemory);
    s[0]->Release();
    // Releasing one texture gives its 8192 bytes back at once; the surface in system memory takes
    // none of them.
    EXPECT_EQ(64u * 64 * 2, small->VideoMemoryFree());
    small->Release(); // ends the surfaces still alive
}

TEST_F(SurfaceTest, LostSurfacesRefuseWorkUntilRestored) {
    Surface* video = Make(8, 8, Rgb565Format(), CapsOffscreen | CapsVideoMemory);
    Surface* system = Make(8, 8, Rgb565Format());
    // Only surfaces in video memory are lost; the one in system memory stays usable.
    display->LoseSurfaces();
    EXPECT_EQ(Result::SurfaceLost, video->IsLost());
    EXPECT_EQ(Result::Ok, system->IsLost());
    LockedBits bits;
    EXPECT_EQ(Result::SurfaceLost, video->Lock(&bits));
    // The destination is intact here: a lost source is enough to refuse the blit.
    EXPECT_EQ(Result::SurfaceLost, system->BltFast(0, 0, video, nullptr, 0));
    ASSERT_EQ(Result::Ok, display->RestoreAllSurfaces());
    EXPECT_EQ(Result::Ok, video->IsLost());
    EXPECT_EQ(Result::Ok, system->BltFast(0, 0, video, nullptr, 0));
    video->Release();
    system->Release();
}

TEST_F(SurfaceTest, PendingWorkIsFinishedBeforeAnyAccessToThePixels) {
    // Finish() only counts and does not touch the surface, so the null Pending() checked below is
    // the surface's own doing.
    struct Counted : PendingWork {
        int finished = 0;
        void Finish() override { ++finished; }
    };
    // Lambdas that capture nothing turn into plain function pointers, so each access fits in a
    // table row.
    struct Case {
        const char* name;
        void (*access)(Surface* s, Surface* other); // on `s`, pending, or `other`, not
        bool onOther;                               // the pending surface is the source of a blit
    } cases[] = {
        {"Lock", [](Surface* s, Surface*) { LockedBits b; s->Lock(&b); s->Unlock(); }, false},
        {"ColorFill", [](Surface* s, Surface*) { s->ColorFill(nullptr, 0); }, false},
        {"BltFast into", [](Surface* s, Surface* o) { s->BltFast(0, 0, o, nullptr, 0); }, false},
        {"BltFast from", [](Surface* s, Surface* o) { o->BltFast(0, 0, s, nullptr, 0); }, true},
        {"Blt into", [](Surface* s, Surface* o) { s->Blt(nullptr, o, nullptr, 0); }, false},
        {"Blt from", [](Surface* s, Surface* o) { o->Blt(nullptr, s, nullptr, 0); }, true},
        {"GetDC", [](Surface* s, Surface*) { TextContext* dc = nullptr; s->GetDC(&dc); s->ReleaseDC(dc); }, false},
        {"Restore", [](Surface* s, Surface*) { s->Restore(); }, false},
        {"Release", [](Surface* s, Surface*) { s->Release(); }, false},
    };
    for (const Case& c : cases) {
        Surface* s = Make(8, 8, Rgb565Format());
        Surface* other = Make(8, 8, Rgb565Format());
        Counted work;
        s->SetPendingWork(&work);
        EXPECT_EQ(&work, s->Pending());
        c.access(s, other);
        // Exactly one: the access must not skip the work, nor finish it again in a later step such
        // as Unlock().
        EXPECT_EQ(1, work.finished) << c.name;
        // After the Release case the surface may be gone, so it is neither asked for its work nor
        // released again.
        if (std::string(c.name) != "Release") {
            EXPECT_EQ(nullptr, s->Pending()) << c.name;
            s->Release();
        }
        other->Release();
    }
    // Reading the surface's description or cleared work finishes nothing.
    Surface* s = Make(8, 8, DepthFormat(16), CapsZBuffer | CapsSystemMemory);
    Counted work;
    s->SetPendingWork(&work);
    EXPECT_EQ(8, s->Width());
    s->DepthFill(nullptr, 0);
    EXPECT_EQ(1, work.finished);
    // Set once more and then cleared with null, the work is forgotten without being finished, so
    // Release() leaves the count at 1.
    s->SetPendingWork(&work);
    s->SetPendingWork(nullptr);
    s->Release();
    EXPECT_EQ(1, work.finished);
}
