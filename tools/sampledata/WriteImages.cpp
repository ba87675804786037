// The program's built-in 2D images and the splash pictures, as 24-bit
// bitmaps drawn from code. Black is the colour key of the images.
#include <cmath>
#include <cstdio>
#include <string>

#include "app/ImageNames.h"
#include "app/SplashWnd.h"
#include "tools/sampledata/Picture.h"
#include "tools/sampledata/SampleData.h"

namespace sampledata {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr Rgb kCyan = 0x30C0E0, kDimCyan = 0x185868, kWhite = 0xFFFFFF, kGrey = 0x606060;

// The back is a filled disc with its spokes flattened to 0.35 of their height. The front has no
// disc, so the black between its brighter lines stays the colour key.
Picture RadarGlobe(bool front) {
    Picture p(128, 128);
    if (!front)
        p.Disc(64, 64, 60, 0x082030);
    for (int i = 1; i <= 3; ++i)
        p.Ring(64, 64, 60.0 * i / 3, 1.2, front ? kCyan : kDimCyan);
    // Each line is a full diameter, so six of them at steps of 30 degrees make twelve spokes. At i
    // = 3 the front's runs from y = 4 to 124, the back's from 43 to 85.
    for (int i = 0; i < 6; ++i) {
        const double a = i * kPi / 6;
        p.Line(64 - 60 * std::cos(a), 64 - 60 * std::sin(a) * (front ? 1.0 : 0.35), 64 + 60 * std::cos(a),
               64 + 60 * std::sin(a) * (front ? 1.0 : 0.35), 1.0, front ? kDimCyan : 0x103848);
    }
    return p;
}

// The face stops one pixel short of each edge, where the frame goes in the text's colour. A label
// of pitch 16 at y = 8 leaves 8 rows above and below in the 32.
Picture Button(const std::string& label, Rgb face, Rgb text) {
    Picture p(96, 32);
    p.FillRect(1, 1, 94, 30, face);
    p.FrameRect(0, 0, 96, 32, text);
    GlyphSource font("DejaVuSans-Bold.ttf", 16);
    p.TextCentred(font, label, 48, 8, text);
    return p;
}

Picture RadioButton(bool active) {
    Picture p(16, 16);
    p.Ring(8, 8, 6, 1.5, kCyan);
    if (active)
        p.Disc(8, 8, 3.5, kWhite);
    return p;
}

Picture Cursor() {
    Picture p(32, 32);
    const double tip[][2] = {{1, 1}, {1, 22}, {7, 17}, {12, 27}, {15, 26}, {10, 16}, {17, 16}};
    // The remainder joins the seventh point back to the first and so closes the arrow. Just the
    // outline is drawn; its inside stays black, the colour key.
    for (int i = 0; i < 7; ++i)
        p.Line(tip[i][0], tip[i][1], tip[(i + 1) % 7][0], tip[(i + 1) % 7][1], 1.5, kWhite);
    return p;
}

// Frame n of 30: a bright dot leading a fading tail around a ring.
Picture Spinner(int n) {
    Picture p(32, 32);
    for (int k = 0; k < 12; ++k) {
        // Frames are 12 degrees apart and the tail's dots 10, so frame 30 would equal frame 0 and
        // the animation loops without a jump. Frame 0 has its head at the top, (16, 5), and the
        // head moves clockwise.
        const double a = 2 * kPi * (n / 30.0 - k / 36.0);
        // Falls from 255 at the head to 35 at the last dot, k = 11. More than 13 dots would make
        // it negative and spoil the packed colour.
        const int level = 255 - k * 20;
        p.Disc(16 + 11 * std::sin(a), 16 - 11 * std::cos(a), 3.0 - k * 0.15, Rgb(level / 4 << 16 | level << 8 | level));
    }
    return p;
}

Picture TargetDot() {
    Picture p(8, 8);
    p.Disc(4, 4, 3, 0xFF4020);
    return p;
}

Picture Reticle() {
    Picture p(64, 64);
    p.Ring(32, 32, 20, 1.5, 0x40FF40);
    for (int i = 0; i < 4; ++i) {
        // Each tick runs from 12 to 28 pixels out, crossing the ring at 20 and leaving the centre
        // open.
        const double a = i * kPi / 2;
        p.Line(32 + 12 * std::cos(a), 32 + 12 * std::sin(a), 32 + 28 * std::cos(a), 32 + 28 * std::sin(a), 1.5,
               0x40FF40);
    }
    return p;
}

// The ids 15 to 44 reach the default as frames 0 to 29. A new image needs a case of its own, or it
// is drawn as a spinner.
Picture Image(int id) {
    switch (id) {
    case 0: return RadarGlobe(false);
    case 1: return RadarGlobe(true);
    case 2: return Button("HOST", 0x204060, kWhite);
    case 3: return Button("HOST", 0x101820, kGrey);
    case 4: return Button("JOIN", 0x204060, kWhite);
    case 5: return Button("JOIN", 0x101820, kGrey);
    case 6: return RadioButton(true);
    case 7: return RadioButton(false);
    case 8: return Button("OK", 0x204060, kWhite);
    case 9: return Button("OK", 0x4080C0, kWhite);
    case 10: return Button("OK", 0x101820, kGrey);
    case 11: return Button("CANCEL", 0x204060, kWhite);
    case 12: return Button("CANCEL", 0x4080C0, kWhite);
    case 13: return Button("CANCEL", 0x101820, kGrey);
    case 14: return Cursor();
    case 45: return TargetDot();
    case 46: return Reticle();
    default: return Spinner(id - 15);
    }
}

// Deep space with a planet and the title; the stars come from a fixed sequence.
Picture Splash(int width, int height) {
    Picture p(width, height);
    p.VerticalGradient(0x000008, 0x101838);
    uint32_t x = 12345;
    // One star for every 400 pixels: 320 by 240 gives 192, fewer if two land on the same pixel.
    for (int i = 0; i < width * height / 400; ++i) {
        x = x * 1664525u + 1013904223u;
        // The shift leaves 24 bits, so the int is never negative and the remainder stays inside
        // the picture.
        const int sx = int(x >> 8) % width;
        x = x * 1664525u + 1013904223u;
        const int sy = int(x >> 8) % height;
        p.Set(sx, sy, (x >> 4 & 1) ? kWhite : 0x8090C0);
    }
    // The centre lies below the bottom edge, so just the planet's upper part shows, from half the
    // height down. It comes after the stars to cover them and before the texts, which lie on top.
    p.Disc(width * 0.75, height * 1.1, height * 0.6, 0x183048);
    p.Ring(width * 0.75, height * 1.1, height * 0.6, height * 0.01, 0x4080C0);
    GlyphSource title("DejaVuSans-Bold.ttf", std::max(12, height / 8));
    p.TextCentred(title, "MERIDANE", width / 2, height / 3, 0xE0E8FF);
    GlyphSource small("DejaVuSans.ttf", std::max(10, height / 24));
    p.TextCentred(small, "loading...", width / 2, height * 3 / 4, 0x8090A0);
    return p;
}

} // namespace

std::vector<int> SampleSplashWidths() { return {640, 800, 1024, 1152, 1280, 1366, 1440, 1600}; }

// The halved width and three eighths as height keep every splash at 4:3, rounded down: 1366 gives
// 683 by 512.
void WriteImages(const std::filesystem::path& game) {
    for (int id = 0; id < ImageCount(); ++id)
        Image(id).WriteBmp(game / ImageFileName(id));
    // A picture for each desktop width, half as wide as the desktop.
    for (int width : SampleSplashWidths())
        Splash(width / 2, width * 3 / 8).WriteBmp(game / SplashWnd::FileName(width));
}

} // namespace sampledata
