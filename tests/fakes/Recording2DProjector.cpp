/*
 * Answers the 2D drawing interface from a table of surfaces and a log of calls. Most surface
 * operations go through Simple or Blit, which refuse forced failures and unknown surfaces and
 * otherwise append a Call; the operation then fills in further fields on the newest entry. Font
 * and colour are kept between calls and copied into each TextOut entry. Tests read the outcome
 * through CallsOf, TextsOn and SurfNamed.
 */
#include "tests/fakes/Recording2DProjector.h"

#include <cstdio>

Recording2DProjector::Recording2DProjector(int screenWidth, int screenHeight) : Projector2D(nullptr, true) {
    SetScreenMode(screenWidth, screenHeight, 16);
    // The two fixed surfaces take ids 0 and 1, and created ones count up from 2. They must be in
    // the table, or every blit to the screen or back buffer would be refused.
    surfaces[PRIMARY_SURF] = {screenWidth, screenHeight, "primary surface", false};
    surfaces[BACK_SURF] = {screenWidth, screenHeight, "back buffer", false};
}

// Returns copies, so the result stays valid when more calls are recorded or the log is cleared.
std::vector<Recording2DProjector::Call> Recording2DProjector::CallsOf(const std::string& op) const {
    std::vector<Call> found;
    for (const Call& c : calls)
        if (c.op == op)
            found.push_back(c);
    return found;
}

std::vector<std::string> Recording2DProjector::TextsOn(unsigned short id) const {
    std::vector<std::string> texts;
    for (const Call& c : calls)
        if (c.op == "TextOut" && c.id == id)
            texts.push_back(c.text);
    return texts;
}

// The map runs in rising id order and later surfaces get higher ids, so the last match is the
// newest. The 0 for no match is also the primary surface's id.
unsigned short Recording2DProjector::SurfNamed(const std::string& name) const {
    unsigned short id = 0;
    for (const auto& [slot, surf] : surfaces)
        if (surf.name == name)
            id = slot;
    return id;
}

void Recording2DProjector::SelectDisplayMode(int index) {
    // The zeros matter: GetDisplayModeInfo leaves its outputs untouched for an index out of range.
    int w = 0, h = 0, d = 0;
    GetDisplayModeInfo(index, &w, &h, &d);
    SetScreenMode(w, h, d);
    Call c{"SelectDisplayMode"};
    c.x = index;
    Record(c);
}

void Recording2DProjector::GetDisplayModeInfo(int index, int* width, int* height, int* depth) {
    if (index < 0 || index >= int(displayModes.size()))
        return;
    // Mode 1, "800x600x16", gives width 800, height 600 and depth 16.
    std::sscanf(displayModes[size_t(index)].c_str(), "%dx%dx%d", width, height, depth);
}

void Recording2DProjector::RestoreSurfaces() {
    surfaceLost = false;
    Record({"RestoreSurfaces"});
}

// A forced failure returns before *id is written or an id is used up. A null name is stored as
// "un-named".
bool Recording2DProjector::CreateQevSurf(unsigned short* id, int width, int height, const char* name) {
    if (Fails("CreateQevSurf"))
        return false;
    *id = nextId_++;
    surfaces[*id] = {width, height, name ? name : "un-named", false};
    Call c{"CreateQevSurf", *id};
    c.x = width;
    c.y = height;
    c.text = surfaces[*id].name;
    Record(c);
    return true;
}

bool Recording2DProjector::LoadImageSurf(unsigned short* id, int imageId) {
    if (Fails("LoadImageSurf"))
        return false;
    *id = nextId_++;
    // Nothing is loaded: every image surface is 32 by 32, and the image id is kept in the call's
    // x.
    surfaces[*id] = {32, 32, "image", false};
    Call c{"LoadImageSurf", *id};
    c.x = imageId;
    Record(c);
    return true;
}

bool Recording2DProjector::ReleaseQevSurf(unsigned short id) {
    // The forced failure is tested first, so the surface then stays in the table. Erasing an
    // unknown id removes nothing and counts as a failure too.
    if (Fails("ReleaseQevSurf") || !surfaces.erase(id))
        return false;
    Record({"ReleaseQevSurf", id});
    return true;
}

void Recording2DProjector::GetSurfSize(unsigned short id, int* width, int* height) {
    *width = surfaces[id].width;
    *height = surfaces[id].height;
}

// On true, the new entry is calls.back(), which callers go on to complete. On false nothing was
// added, so they must return before touching calls.back(), which would be an earlier call or not
// exist.
bool Recording2DProjector::Simple(const char* op, unsigned short id) {
    if (Fails(op) || !surfaces.count(id))
        return false;
    Record({op, id});
    return true;
}

// Both surfaces must be in the table. Position and rectangle are recorded as given, without
// clipping or a check against the surfaces' sizes; whole-surface blits pass an empty rectangle.
bool Recording2DProjector::Blit(const char* op, unsigned short dst, unsigned short src, int x, int y, plat::Rect rect,
                                bool key) {
    if (Fails(op) || !surfaces.count(dst) || !surfaces.count(src))
        return false;
    Call c{op, dst, src, x, y};
    c.rect = rect;
    c.colorKey = key;
    Record(c);
    return true;
}

bool Recording2DProjector::BltSurfToBackSurf(unsigned short id, int x, int y, bool srcColorKey) {
    return Blit("BltSurfToBackSurf", BACK_SURF, id, x, y, {}, srcColorKey);
}

bool Recording2DProjector::BltSurfToPrimSurf(unsigned short id, int x, int y, bool srcColorKey) {
    return Blit("BltSurfToPrimSurf", PRIMARY_SURF, id, x, y, {}, srcColorKey);
}

bool Recording2DProjector::BltPartialSurfToPrimSurf(unsigned short id, int x, int y, plat::Rect srcRect,
                                                    bool srcColorKey) {
    return Blit("BltPartialSurfToPrimSurf", PRIMARY_SURF, id, x, y, srcRect, srcColorKey);
}

bool Recording2DProjector::BltSurf(unsigned short dst, unsigned short src, int x, int y, bool srcColorKey) {
    return Blit("BltSurf", dst, src, x, y, {}, srcColorKey);
}

bool Recording2DProjector::BltSurfClipped(unsigned short dst, unsigned short src, int x, int y, bool srcColorKey) {
    return Blit("BltSurfClipped", dst, src, x, y, {}, srcColorKey);
}

bool Recording2DProjector::BltPartialSurf(unsigned short dst, unsigned short src, int x, int y, plat::Rect srcRect,
                                          bool srcColorKey) {
    return Blit("BltPartialSurf", dst, src, x, y, srcRect, srcColorKey);
}

bool Recording2DProjector::SetColorKey(unsigned short id, unsigned char red, unsigned char green, unsigned char blue) {
    if (!Simple("SetColorKey", id))
        return false;
    surfaces[id].keyed = true;
    // The key is recorded as a plat::Rgb colour, whereas ClearSurf records a 5-6-5 pixel, so tests
    // must compare each in its own form.
    calls.back().pixel = plat::Rgb(red, green, blue);
    return true;
}

bool Recording2DProjector::ClearSurf(unsigned short id, unsigned char red, unsigned char green, unsigned char blue) {
    if (!Simple("ClearSurf", id))
        return false;
    calls.back().pixel = MakePixelColor(red, green, blue);
    return true;
}

bool Recording2DProjector::FillRect(unsigned short id, const plat::Rect* rect, unsigned pixel) {
    if (!Simple("FillRect", id))
        return false;
    calls.back().pixel = pixel;
    // A null rectangle means the whole surface: on the default back buffer it is recorded as {0,
    // 0, 640, 480}.
    if (rect)
        calls.back().rect = *rect;
    else
        calls.back().rect = {0, 0, surfaces[id].width, surfaces[id].height};
    return true;
}

// Logged, and made to fail, under the name "FillRect"; CallsOf("FillRectRGB") finds nothing.
bool Recording2DProjector::FillRectRGB(unsigned short id, plat::Rect rect, plat::ColorRef colour) {
    return FillRect(id, &rect, MakePixelColorRef(colour));
}

bool Recording2DProjector::StartTextDraw(unsigned short id) {
    // Simple comes last because it records: a second start while text mode is on is refused
    // without a trace in the log.
    if (textMode_ || !Simple("StartTextDraw", id))
        return false;
    textMode_ = true;
    textSurf_ = id;
    // Text drawn before a font is selected shows up as NoFont. The colour is not reset and carries
    // over from earlier calls.
    font_ = NoFont;
    return true;
}

bool Recording2DProjector::StopTextDraw(unsigned short id) {
    // Only the surface that started text mode can end it; after a refusal the mode stays on.
    if (!textMode_ || id != textSurf_ || !Simple("StopTextDraw", id))
        return false;
    textMode_ = false;
    return true;
}

void Recording2DProjector::SetTextColorRGB(unsigned char red, unsigned char green, unsigned char blue) {
    colour_ = plat::Rgb(red, green, blue);
}

void Recording2DProjector::SetTextAlign(unsigned alignSpec) {
    // Takes no surface of its own, so the entry names the one last given to StartTextDraw.
    Call c{"SetTextAlign", textSurf_};
    c.pixel = alignSpec;
    Record(c);
}

// Recorded without consulting text mode, the surface table or the forced failures. Exactly len
// characters are taken, so msg need not end in a null.
void Recording2DProjector::TextOut(unsigned short id, int x, int y, const char* msg, int len) {
    Call c{"TextOut", id, 0, x, y};
    c.text.assign(msg, size_t(len));
    c.font = font_;
    c.colour = colour_;
    Record(c);
}

// Depends on the length and the selected font only: four characters in SmallFont measure 4 * 7 =
// 28 by 14. With NoFont both results are 0.
void Recording2DProjector::GetTextExtent(const char* str, int strLen, int* width, int* height) {
    (void)str;
    *width = charWidth[font_] * strLen;
    *height = fontHeight[font_];
}

bool Recording2DProjector::DrawLine(unsigned short id, int xOne, int yOne, int xTwo, int yTwo, unsigned pixel) {
    if (!Simple("DrawLine", id))
        return false;
    // The reference points into the vector and holds only until the next call is recorded.
    Call& c = calls.back();
    c.x = xOne;
    c.y = yOne;
    c.x2 = xTwo;
    c.y2 = yTwo;
    c.pixel = pixel;
    return true;
}

void Recording2DProjector::DrawSurfBorder(unsigned short id, plat::ColorRef colour) {
    if (Simple("DrawSurfBorder", id))
        calls.back().pixel = colour;
}

// Each channel is scaled to its own bit range, rounding down. For (255, 128, 0), red gives 31,
// green 128 * 63 / 255 = 31 and blue 0, so the pixel is 31 << 11 | 31 << 5 = 0xFBE0.
unsigned Recording2DProjector::MakePixelColor(unsigned char red, unsigned char green, unsigned char blue) {
    return (unsigned(red) * 31 / 255) << 11 | (unsigned(green) * 63 / 255) << 5 | unsigned(blue) * 31 / 255;
}

unsigned Recording2DProjector::MakePixelColorRef(plat::ColorRef colour) {
    return MakePixelColor(plat::RedOf(colour), plat::GreenOf(colour), plat::BlueOf(colour));
}
