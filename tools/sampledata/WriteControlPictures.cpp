// The dialog controls' pictures: the layout editor's palette, a button per
// kind of control it makes ("pushbutton.bmp" and its pressed "pushbuttondep.bmp",
// and so on), and the scroller's arrow and thumb ("scrollbutton.bmp",
// "scrollbuttondwn.bmp", "scrollthumb.bmp"), which the bitmap buttons and
// scrollers the editor places show too.
#include <algorithm>
#include <cmath>

#include "tools/sampledata/ArtTexture.h"
#include "tools/sampledata/SampleData.h"

namespace sampledata {

namespace {

const Rgba kInk{0.85f, 0.92f, 1.0f, 1};
const Rgba kPressedInk{1.0f, 0.95f, 0.6f, 1};

// Distance to a box of half-sizes (hx, hy) about (cx, cy): negative inside.
float Box(float u, float v, float cx, float cy, float hx, float hy) {
    return std::max(std::fabs(u - cx) - hx, std::fabs(v - cy) - hy);
}
// Distance to the segment from (x0, y0) to (x1, y1).
float Segment(float u, float v, float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float t = std::clamp(((u - x0) * dx + (v - y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(u - x0 - t * dx, v - y0 - t * dy);
}
// Distance to a triangle pointing up, apex at (cx, top), base at y = bottom.
float UpTriangle(float u, float v, float cx, float top, float bottom, float halfBase) {
    const float slope = halfBase / (bottom - top);
    const float side = (std::fabs(u - cx) - (v - top) * slope) / std::sqrt(1 + slope * slope);
    return std::max({side, v - bottom, top - v});
}

// The glyph of each palette button, as coverage at (u, v).
float Glyph(int kind, float u, float v) {
    const float line = 0.025f;
    switch (kind) {
    case 0: // push button: a raised key
        return std::max(Inside(Box(u, v, 0.5f, 0.5f, 0.3f, 0.13f)) * 0.55f, Band(Box(u, v, 0.5f, 0.5f, 0.3f, 0.13f), line));
    case 1: // scroll bar: a track with both arrows and a thumb
        return std::max({Band(Box(u, v, 0.5f, 0.5f, 0.09f, 0.34f), line * 0.7f),
                         Inside(UpTriangle(u, v, 0.5f, 0.2f, 0.3f, 0.08f)),
                         Inside(UpTriangle(u, 1 - v, 0.5f, 0.2f, 0.3f, 0.08f)),
                         Inside(Box(u, v, 0.5f, 0.45f, 0.06f, 0.07f))});
    case 2: // line: branches from one stem
        return std::max({Band(Segment(u, v, 0.25f, 0.5f, 0.75f, 0.5f), line),
                         Band(Segment(u, v, 0.5f, 0.25f, 0.5f, 0.75f), line),
                         Band(Segment(u, v, 0.25f, 0.3f, 0.25f, 0.7f), line)});
    case 3: // check box: a square with a tick
        return std::max({Band(Box(u, v, 0.5f, 0.5f, 0.22f, 0.22f), line),
                         Band(Segment(u, v, 0.36f, 0.5f, 0.46f, 0.62f), line * 1.4f),
                         Band(Segment(u, v, 0.46f, 0.62f, 0.66f, 0.36f), line * 1.4f)});
    case 4: { // edit box: a field with text and the caret
        float a = Band(Box(u, v, 0.5f, 0.5f, 0.36f, 0.13f), line);
        for (int i = 0; i < 3; ++i) a = std::max(a, Inside(Box(u, v, 0.24f + i * 0.1f, 0.5f, 0.035f, 0.05f)));
        return std::max(a, Inside(Box(u, v, 0.58f, 0.5f, 0.012f, 0.09f)));
    }
    case 5: // frame: an empty double outline
        return std::max(Band(Box(u, v, 0.5f, 0.5f, 0.32f, 0.32f), line),
                        Band(Box(u, v, 0.5f, 0.5f, 0.26f, 0.26f), line * 0.6f));
    case 6: { // list: a box of rows, one of them picked
        float a = Band(Box(u, v, 0.5f, 0.5f, 0.3f, 0.32f), line);
        for (int i = 0; i < 4; ++i) a = std::max(a, Inside(Box(u, v, 0.46f, 0.3f + i * 0.13f, 0.2f, 0.025f)));
        return std::max(a, 0.45f * Inside(Box(u, v, 0.5f, 0.43f, 0.27f, 0.055f)));
    }
    case 7: { // radio button: a ring with its dot
        const float r = std::hypot(u - 0.5f, v - 0.5f);
        return std::max(Band(r - 0.22f, line), Inside(r - 0.1f));
    }
    default: { // static text: lines of words
        float a = 0;
        for (int i = 0; i < 3; ++i) {
            const float y = 0.32f + i * 0.18f;
            a = std::max({a, Inside(Box(u, v, 0.3f, y, 0.1f, 0.035f)), Inside(Box(u, v, 0.58f, y, 0.14f - i * 0.03f, 0.035f))});
        }
        return a;
    }
    }
}

// A palette key: a dark plate with a rim, the glyph on it; pressed, the
// plate is lit and the glyph turns warm.
Art PaletteKey(int kind, bool pressed) {
    return [=](float u, float v) {
        const float plate = Box(u, v, 0.5f, 0.5f, 0.46f, 0.46f);
        Rgba c{pressed ? 0.16f : 0.07f, pressed ? 0.26f : 0.12f, pressed ? 0.42f : 0.2f, 0.9f * Inside(plate)};
        c = Over(c, pressed ? kPressedInk : Rgba{0.35f, 0.55f, 0.8f, 1}, Band(plate + 0.02f, 0.015f));
        return Over(c, pressed ? kPressedInk : kInk, Glyph(kind, u, v));
    };
}

// The scroller's arrow (pointing up; the scroller turns it for the other end).
Art ScrollArrow(bool pressed) {
    return [=](float u, float v) {
        const float plate = Box(u, v, 0.5f, 0.5f, 0.46f, 0.46f);
        Rgba c{pressed ? 0.2f : 0.08f, pressed ? 0.3f : 0.14f, pressed ? 0.48f : 0.24f, 0.9f * Inside(plate)};
        c = Over(c, kInk, Band(plate + 0.03f, 0.02f));
        return Over(c, pressed ? kPressedInk : kInk, Inside(UpTriangle(u, v, 0.5f, 0.25f, 0.7f, 0.28f)));
    };
}

Rgba ScrollThumb(float u, float v) {
    const float plate = Box(u, v, 0.5f, 0.5f, 0.42f, 0.46f);
    Rgba c{0.3f, 0.45f, 0.65f, 0.95f * Inside(plate)};
    c = Over(c, kInk, Band(plate + 0.03f, 0.02f));
    for (int i = -1; i <= 1; ++i) c = Over(c, kInk, Band(v - 0.5f - i * 0.12f, 0.02f) * Inside(std::fabs(u - 0.5f) - 0.22f));
    return c;
}

} // namespace

std::vector<std::string> SamplePaletteNames() {
    return {"pushbutton", "scrollbar", "branches", "checkbox", "edit", "frame", "listbox", "radiobutton", "text"};
}

void WriteControlPictures(ResourcePack& pack) {
    const std::vector<std::string> names = SamplePaletteNames();
    for (size_t i = 0; i < names.size(); ++i) {
        AddArtTexture(pack, names[i] + ".bmp", 2, PaletteKey(int(i), false));
        AddArtTexture(pack, names[i] + "dep.bmp", 2, PaletteKey(int(i), true));
    }
    AddArtTexture(pack, "scrollbutton.bmp", 3, ScrollArrow(false));
    AddArtTexture(pack, "scrollbuttondwn.bmp", 3, ScrollArrow(true));
    AddArtTexture(pack, "scrollthumb.bmp", 3, ScrollThumb);
}

} // namespace sampledata
