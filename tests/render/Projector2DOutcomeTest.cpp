// The 2D projector end to end on a fake two-driver machine: a 5-6-5 flip
// chain, a bitmap in a slot, a clipped keyed blit, fills, lines and dots,
// presentation, a screenshot and the gamma ramp.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/video/Presenter.h"
#include "render/projectors/Projector2DDX.h"
#include "tests/render/ProjectorFixture.h"

namespace {

uint32_t PixelAt(plat::Surface* s, int x, int y) {
    plat::LockedBits bits;
    EXPECT_EQ(plat::Result::Ok, s->Lock(&bits));
    const int bpp = bits.format.BytesPerPixel();
    const uint32_t v = plat::ReadPixel(bits.bits + size_t(y) * bits.pitch + size_t(x) * bpp, bpp);
    s->Unlock();
    return v;
}

uint32_t U32At(const std::vector<unsigned char>& f, size_t at) {
    return uint32_t(f[at]) | (uint32_t(f[at + 1]) << 8) | (uint32_t(f[at + 2]) << 16) | (uint32_t(f[at + 3]) << 24);
}

constexpr uint32_t kWhite = 0xFFFFFF, kKey = 0xFF00FF;

} // namespace

TEST_F(ProjectorFixture, FlipChainBitmapKeyedBlitFillsLinesDotsPresentationScreenshotAndGamma) {
    plat::GammaRamp player = plat::GammaRamp::Identity();
    player.red[128] = 0x1234; // the player's own calibration
    plat::SetMachineGammaRamp(player);
    settings->SetString(SETTING_Resolution, "800x600");
    WriteBmp24(Path("picture.bmp"), 4, 3,
               {kWhite, kKey, 0xFF0000, 0xFF8007,
                0x00FF00, 0x0000FF, kKey, 0x808080,
                0x000000, 0x090509, kWhite, kKey});
    services.imageFiles[3] = "picture.bmp"; // the working directory is the game directory

    auto* p = new Projector2DDX(window.get(), true);
    // Driver and mode: the deeper depth buffer wins, the configured mode is
    // found and written back in full.
    EXPECT_EQ(1, p->GetCurrentDriver());
    EXPECT_EQ(32, p->GetZBufferDepth());
    int w = 0, h = 0;
    p->GetScreenSize(&w, &h);
    EXPECT_EQ(800, w);
    EXPECT_EQ(600, h);
    EXPECT_EQ(16, p->GetPixelDepth());
    EXPECT_EQ("800x600x16", Resolution());
    EXPECT_EQ(800, services.mappedWidth);

    // Colours of the 5-6-5 display.
    EXPECT_EQ(0xFFFFu, p->MakePixelColor(255, 255, 255));
    EXPECT_EQ(0x7BEFu, p->MakePixelColor(128, 128, 128));
    EXPECT_EQ(0x0821u, p->MakePixelColor(9, 5, 9));
    EXPECT_EQ(0x7BEFu, p->ScalePixelColor(0xFFFF, 50, 50, 50));
    EXPECT_EQ(0x39E7u, p->ScalePixelColor(0xFFFF, 25, 25, 25));

    unsigned short img = 0;
    ASSERT_TRUE(p->LoadImageSurf(&img, 3));
    plat::Surface* pic = p->GetDDSurface(img);
    int iw = 0, ih = 0;
    p->GetSurfSize(img, &iw, &ih);
    EXPECT_EQ(4, iw);
    EXPECT_EQ(3, ih);
    // Each channel keeps its top bits; the file's last row is the top one.
    EXPECT_EQ(0xFFFFu, PixelAt(pic, 0, 0));
    EXPECT_EQ(0xF81Fu, PixelAt(pic, 1, 0));
    EXPECT_EQ(0xFC00u, PixelAt(pic, 3, 0));
    EXPECT_EQ(0x07E0u, PixelAt(pic, 0, 1));
    EXPECT_EQ(0x8410u, PixelAt(pic, 3, 1));
    EXPECT_EQ(0x0821u, PixelAt(pic, 1, 2));
    unsigned short again = 99;
    ASSERT_TRUE(p->LoadImageSurf(&again, 3));
    EXPECT_EQ(img, again);

    const unsigned short back = p->GetBackSurf();
    plat::Surface* bs = p->GetDDSurface(back);
    ASSERT_TRUE(p->ClearSurf(back, 0, 0, 128));
    EXPECT_EQ(0x000Fu, PixelAt(bs, 400, 300));
    ASSERT_TRUE(p->SetColorKey(img, 255, 0, 255));

    // Clipped at the left edge: source columns 1 to 3, magenta left out.
    ASSERT_TRUE(p->BltSurfClipped(back, img, -1, 2, true));
    const struct {
        int x, y;
        uint32_t pixel;
    } blitted[] = {{0, 2, 0x000F}, {1, 2, 0xF800}, {2, 2, 0xFC00}, {3, 2, 0x000F}, {0, 3, 0x001F},
                   {1, 3, 0x000F}, {2, 3, 0x8410}, {0, 4, 0x0821}, {1, 4, 0xFFFF}, {2, 4, 0x000F}};
    for (const auto& b : blitted)
        EXPECT_EQ(b.pixel, PixelAt(bs, b.x, b.y)) << b.x << "," << b.y;
    ASSERT_TRUE(p->BltSurfToBackSurf(img, 100, 100, false));
    EXPECT_EQ(0xF81Fu, PixelAt(bs, 101, 100));

    const plat::Rect r{10, 10, 12, 11};
    ASSERT_TRUE(p->FillRect(back, &r, 0xFFFF));
    EXPECT_EQ(0xFFFFu, PixelAt(bs, 11, 10));
    EXPECT_EQ(0x000Fu, PixelAt(bs, 12, 10));

    ASSERT_TRUE(p->DrawLine(back, 20, 20, 25, 22, 0xF800));
    for (auto [x, y] : {std::pair{20, 20}, {21, 20}, {22, 21}, {23, 21}, {24, 22}, {25, 22}})
        EXPECT_EQ(0xF800u, PixelAt(bs, x, y)) << x << "," << y;
    EXPECT_EQ(0x000Fu, PixelAt(bs, 21, 21));

    ASSERT_TRUE(p->LockSurf(back));
    ASSERT_TRUE(p->DrawDot(back, 50, 50, 0xFFFF));
    ASSERT_TRUE(p->DrawHollowDot(back, 60, 50, 0xFFFF));
    ASSERT_TRUE(p->DrawVLine(back, 70, 9, 2, 0x07E0));
    ASSERT_TRUE(p->UnlockSurf(back));
    EXPECT_EQ(0xFFFFu, PixelAt(bs, 50, 50));
    EXPECT_EQ(0x7BEFu, PixelAt(bs, 49, 50));
    EXPECT_EQ(0x7BEFu, PixelAt(bs, 50, 51));
    EXPECT_EQ(0x39E7u, PixelAt(bs, 51, 51));
    EXPECT_EQ(0x0000u, PixelAt(bs, 60, 50));
    EXPECT_EQ(0x7BEFu, PixelAt(bs, 61, 50));
    EXPECT_EQ(0x000Fu, PixelAt(bs, 70, 1));
    EXPECT_EQ(0x07E0u, PixelAt(bs, 70, 2));
    EXPECT_EQ(0x07E0u, PixelAt(bs, 70, 9));
    EXPECT_EQ(0x000Fu, PixelAt(bs, 70, 10));

    // The screenshot holds the frame the next flip shows.
    p->SaveScreenShot();
    std::ifstream in("screen001.bmp", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(54u + 800u * 600u * 3u, file.size());
    EXPECT_EQ('B', file[0]);
    EXPECT_EQ('M', file[1]);
    EXPECT_EQ(54u, U32At(file, 10));
    EXPECT_EQ(40u, U32At(file, 14));
    EXPECT_EQ(800u, U32At(file, 18));
    EXPECT_EQ(600u, U32At(file, 22));
    EXPECT_EQ(0x00180001u, U32At(file, 26)); // one plane, 24 bits
    EXPECT_EQ(0u, U32At(file, 30));
    auto bgr = [&](int x, int y) {
        const size_t at = 54 + size_t(599 - y) * 2400 + size_t(x) * 3;
        return (uint32_t(file[at]) << 16) | (uint32_t(file[at + 1]) << 8) | file[at + 2];
    };
    EXPECT_EQ(0x0000F8u, bgr(1, 2));
    EXPECT_EQ(0xF8FCF8u, bgr(1, 4));
    EXPECT_EQ(0x780000u, bgr(400, 300)); // blue 15 -> 120
    // A standard reader opens it.
    SDL_Surface* loaded = SDL_LoadBMP("screen001.bmp");
    ASSERT_NE(nullptr, loaded) << SDL_GetError();
    EXPECT_EQ(800, loaded->w);
    EXPECT_EQ(600, loaded->h);
    SDL_FreeSurface(loaded);

    // Flip presents the back buffer through the game's gamma ramp.
    EXPECT_EQ(DeepGammaRamp(), plat::MachineGammaRamp());
    const uint64_t before = plat::LastPresentedFrame().count;
    p->Flip();
    const plat::PresentedFrame& shown = plat::LastPresentedFrame();
    EXPECT_EQ(before + 1, shown.count);
    ASSERT_EQ(800, shown.width);
    ASSERT_EQ(600, shown.height);
    EXPECT_EQ(0xFF0000u, shown.pixels[2 * 800 + 1]);
    const uint32_t grey = (uint32_t(DeepGammaRamp().red[132] >> 8) << 16) |
                          (uint32_t(DeepGammaRamp().green[130] >> 8) << 8) | (DeepGammaRamp().blue[132] >> 8);
    EXPECT_EQ(grey, shown.pixels[3 * 800 + 2]);

    // Another mode: the setting follows, the player's ramp is still the one saved.
    int mode640 = -1;
    for (int i = 0; i < p->GetNumDisplayModes(); ++i) {
        int mw, mh, md;
        p->GetDisplayModeInfo(i, &mw, &mh, &md);
        if (mw == 640 && mh == 480 && md == 16)
            mode640 = i;
    }
    ASSERT_GE(mode640, 0);
    p->SelectDisplayMode(mode640);
    EXPECT_EQ(mode640, p->GetCurrentDisplayMode());
    EXPECT_EQ("640x480x16", Resolution());
    EXPECT_EQ(back, p->GetBackSurf());
    delete p;
    EXPECT_EQ(player, plat::MachineGammaRamp());
}
