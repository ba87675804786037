/*
 * Draws segmented bar gauges with labels, title and backing box. A draw turns the value into the
 * index of the last lit segment, scales the nominal 640 x 480 sizes to the screen, shrinks them to
 * fit the rectangle, and then paints box, segments and text in that order. The box is sized from
 * the same layout computation as the bar, so the two agree. The velocity gauge is itself the
 * forward half and owns a second gauge for reverse, which gets its value as a side effect of
 * reading the forward one.
 */
#include "render/hud/M3DGuage.h"

#include <algorithm>
#include <cmath>

#include "foundation/Assert.h"
#include "render/draw/M3DLinesDX.h"
#include "render/draw/FontDescriptor.h"
#include "render/hud/HudCockpitInfo.h"
#include "render/projectors/Projector2D.h"
#include "render/projectors/RendererServices.h"
#include "render/scene/M3DRenderState.h"

M3DGuage::M3DGuage(uint8_t segments_, ColorRGBA unlit, ColorRGBA lit, uint32_t flags_, int segmentWidth_,
                   int barHeight_, int segmentGap_, bool shadeSegments_)
    : segmentWidth(segmentWidth_), barHeight(barHeight_), segmentGap(segmentGap_), segments(segments_),
      unlitColour(unlit), litColour(lit), shadeSegments(shadeSegments_), flags(flags_) {}

// The range must run the way the bar grows, ascending with GROWS_RIGHT and descending without it.
// Unequal ends also keep the division in LitIndex from being by zero.
void M3DGuage::SetRange(float _begin, float _end) {
    ASSERT(_begin != _end);
    if (GrowsRight())
        ASSERT(_begin < _end);
    else
        ASSERT(_begin > _end);
    begin = _begin;
    end = _end;
}

void M3DGuage::SetThresholdFlags(bool lowOn_, bool highOn_, bool fadeOn) {
    lowOn = lowOn_;
    highOn = highOn_;
    fade = fadeOn;
}

// Here `high` is the danger limit and `low` the warning limit above it, which is why the larger
// number belongs to `low`.
void M3DGuage::SetThresholds(int _low, int _high) {
    ASSERT(_high < _low);
    low = _low;
    high = _high;
}

int M3DGuage::LitIndex(float v) const {
    const int N = segments;
    if (GrowsRight()) {
        if (v < begin) return -1;
        if (v > end) return N + 1;
    } else {
        if (v > begin) return -1;
        if (v < end) return N + 1;
    }
    // With 10 segments over 0..1, 0.55 gives 5, so segments 0 to 5 light. A value equal to begin
    // gives 0 and lights one segment; one equal to end gives N. On a descending range both
    // differences are negative and the quotient is still positive: -0.6 on -0.05..-1 gives 5.
    return int((v - begin) * float(N) / (end - begin));
}

namespace {
// a at t = 1, b at t = 0.
ColorRGBA Blend(ColorRGBA a, ColorRGBA b, double t) {
    auto mix = [t](uint8_t x, uint8_t y) { return uint8_t(int(x * t + y * (1 - t))); };
    return ColorRGBA(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), 255);
}
} // namespace

ColorRGBA M3DGuage::BaseSegmentColor(int L) const {
    const int N = segments;
    // A limit that is switched off becomes -1, below any lit segment index. With 20 segments and
    // limits of 50 and 10, lo is 10 and hi is 2.
    const int hi = highOn ? N * high / 100 : -1;
    const int lo = lowOn ? N * low / 100 : -1;
    ColorRGBA c = litColour;
    // With those limits, L up to 2 is plain danger, L = 6 is halfway from danger to warning (255,
    // 127, 0), L = 10 is full warning, and L = 15 is halfway from warning to the lit colour.
    if (fade) {
        if (L <= hi)
            c = dangerColour;
        else if (L <= lo)
            c = hi == -1 ? warningColour : Blend(warningColour, dangerColour, double(L - hi) / (lo - hi));
        else if (lo != -1)
            c = Blend(litColour, warningColour, double(L - lo) / (N - lo));
        else if (hi != -1)
            c = Blend(litColour, dangerColour, double(L - hi) / (N - hi));
        else
            c = litColour;
    }
    // Blend returns an opaque colour, so the lit colour's own alpha is put back here.
    c.a = litColour.a;
    return c;
}

ColorRGBA M3DGuage::GetSegmentColor(int s, int L) const {
    const ColorRGBA c = BaseSegmentColor(L);
    // A single lit segment has no ramp, and L is the divisor below.
    if (L == 0) return c;
    const ColorRGBA d(c.r / 3, c.g / 3, c.b / 3, c.a);
    // The integer steps round down: for a channel of 255 and L = 4 the ramp starts at 85 and
    // climbs by 42, so segment 4 ends at 253 rather than 255.
    const int sr = (c.r - d.r) / L, sg = (c.g - d.g) / L, sb = (c.b - d.b) / L;
    return ColorRGBA(uint8_t(d.r + s * sr), uint8_t(d.g + s * sg), uint8_t(d.b + s * sb), c.a);
}

// The lower limit keeps the scaled sizes from falling below their nominal values; on a smaller
// screen only the fitting in ComputeLayout shrinks them.
void M3DGuage::ScreenScale(int* W, int* H) {
    int w = 0, h = 0;
    TheProjector2D()->GetScreenSize(&w, &h);
    *W = std::max(w, 640);
    *H = std::max(h, 480);
}

double M3DGuage::TextWidth(const std::string& text, int size) const {
    double w = 0, h = 0, lines = 0;
    M3DLinesDX::MeasureText(&w, &h, &lines, text.c_str(), fontStyle, uint32_t(size));
    return w;
}

double M3DGuage::TextHeight(const std::string& text, int size) const {
    double w = 0, h = 0, lines = 0;
    M3DLinesDX::MeasureText(&w, &h, &lines, text.c_str(), fontStyle, uint32_t(size));
    return h;
}

// The fonts are bitmaps: drawn smaller than their smallest pitch, their
// letters lose whole rows and columns and "0%" and "100%" run into blobs
// (the bar is 6 pixels high on a 640 x 480 screen).
int M3DGuage::LabelHeight(int barHeight) const {
    const FontInfo* smallest = TheRendererServices().GetFontInfo(fontStyle, 1);
    return smallest ? std::max(barHeight, smallest->pitch) : barHeight;
}

GuageLayout M3DGuage::ComputeLayout(int left, int top, int right, int bottom, int W, int H) const {
    const int N = segments;
    GuageLayout g;
    g.blWidth = segmentWidth * W / 640;
    g.blHeight = barHeight * H / 480;
    g.gap = segmentGap * W / 640;
    g.capHeight = fontSize * H / 480;
    ASSERT(g.blHeight > 0);
    // The title's measured height replaces the scaled font size. Without a title the scaled font
    // size still stays reserved above the bar.
    if (title) g.capHeight = int(TextHeight(*title, g.capHeight));
    // Too low a rectangle is shared in proportion: a bar of 6 and a title of 12 in 12 pixels
    // become 4 and 8. The title takes the remainder, so the two add up exactly.
    if (bottom - top < g.blHeight + g.capHeight) {
        const int total = g.blHeight + g.capHeight;
        g.blHeight = int(std::lround(double(bottom - top) * g.blHeight / total));
        g.capHeight = (bottom - top) - g.blHeight;
    }
    // This must follow the shrinking, since the labels take their height from the final bar. The 2
    // extra pixels part the begin label from the bar.
    g.labelHeight = LabelHeight(g.blHeight);
    if (beginLabel) g.beginLabelWidth = int(std::lround(TextWidth(*beginLabel, g.labelHeight))) + 2;
    if (endLabel) g.endLabelWidth = int(std::lround(TextWidth(*endLabel, g.labelHeight)));
    // Too narrow a rectangle keeps the segment count and shrinks the pitch: 10 segments of 8 with
    // gaps of 2 in 50 pixels get 5 each, split into 4 and 1. Label widths are not counted, as the
    // labels hang outside the rectangle.
    if (N > 0 && right - left < N * (g.blWidth + g.gap)) {
        const int per = (right - left) / N;
        g.blWidth = int(std::lround(double(per) * g.blWidth / (g.blWidth + g.gap)));
        g.gap = per - g.blWidth;
    }
    ASSERT(g.blWidth > 0);
    ASSERT(g.blHeight > 0);
    ASSERT(g.capHeight > 0);
    return g;
}

void M3DGuage::Draw(double left_, double top_, double right_, double bottom_) {
    // GetValue is virtual and is read once per draw; in the velocity gauge this call also hands
    // the reverse half its value.
    const int L = LitIndex(GetValue());
    const int left = int(left_), top = int(top_), right = int(right_), bottom = int(bottom_);
    int W = 0, H = 0;
    ScreenScale(&W, &H);
    const GuageLayout layout = ComputeLayout(left, top, right, bottom, W, H);
    const int barTop = bottom - layout.blHeight;
    DrawBackground(left, top, right, bottom, 0.00625f);
    DrawSegments(barTop, left, right, bottom, layout, L);
    DrawLabels(barTop, left, right, layout);
}

void M3DGuage::DrawSegments(int barTop, int left, int right, int bottom, const GuageLayout& g, int L) {
    if (!(flags & DRAW_BAR)) return;
    M3DRenderState state(RS_EN_ALPHA_BLENDING | RS_NO_TEXTURES);
    // x is the edge where the bar begins. Growing left, each segment is filled to the left of x
    // before x moves on.
    int x = GrowsRight() ? left : right;
    for (int s = 0; s < segments; ++s) {
        ColorRGBA c = unlitColour;
        if (L >= 0 && s <= L) c = shadeSegments ? GetSegmentColor(s, L) : litColour;
        if (GrowsRight()) {
            M3DLinesDX::FillRect(float(x), float(barTop), float(x + g.blWidth), float(bottom), c.r, c.g, c.b, c.a);
            x += g.blWidth + g.gap;
        } else {
            M3DLinesDX::FillRect(float(x - g.blWidth), float(barTop), float(x), float(bottom), c.r, c.g, c.b, c.a);
            x -= g.blWidth + g.gap;
        }
    }
}

void M3DGuage::DrawString(const std::optional<std::string>& text, int x, int y, int size) const {
    ASSERT_MSG(text.has_value(), "string");
    // A dark rim round every letter, a pixel wide a 480 lines of screen:
    // the labels share the heads-up display's green with the nebulae, and
    // would vanish into a bright one.
    int W = 0, H = 0;
    ScreenScale(&W, &H);
    const float rim = float(std::max(1, H / 480));
    // Eight shifted copies make the rim; the unshifted position is left to the coloured text,
    // which is drawn last and so lies on top.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy)
                M3DLinesDX::DrawText(text->c_str(), float(x) + dx * rim, float(y) + dy * rim, RIM_COLOUR.r,
                                     RIM_COLOUR.g, RIM_COLOUR.b, textColour.a, fontStyle, uint32_t(size));
    M3DLinesDX::DrawText(text->c_str(), float(x), float(y), textColour.r, textColour.g, textColour.b, textColour.a,
                         fontStyle, uint32_t(size));
}

void M3DGuage::DrawLabels(int barTop, int left, int right, const GuageLayout& g) {
    // The width counts a gap after the last segment too, so the label at the growing end stands
    // one gap away from the bar.
    const int barWidth = segments * (g.blWidth + g.gap);
    // The labels sit against the bar's ends, wherever in the rectangle it
    // lies, level with the bar's foot: one taller than the bar rises beside it.
    const int barLeft = GrowsRight() ? left : right - barWidth;
    const int labelTop = barTop + g.blHeight - g.labelHeight;
    if (beginLabel) DrawString(beginLabel, barLeft - g.beginLabelWidth, labelTop, g.labelHeight);
    if (endLabel) DrawString(endLabel, barLeft + barWidth, labelTop, g.labelHeight);
    if (title) {
        const int titleWidth = int(TextWidth(*title, g.capHeight));
        DrawString(title, barLeft + (barWidth - titleWidth) / 2, barTop - g.capHeight - 1, g.capHeight);
    }
}

void M3DGuage::DrawBackground(int left, int top, int right, int bottom, float margin) {
    if (!drawBackground && !drawFrame) return;
    M3DRenderState state(RS_EN_ALPHA_BLENDING | RS_NO_TEXTURES);
    // This is a virtual call that rewrites the local edges. For a velocity gauge it widens the
    // forward half's rectangle over both halves, so one box backs the pair.
    GetExtent(&left, &top, &right, &bottom, margin);
    const ColorRGBA& b = backgroundColour;
    const ColorRGBA& f = frameColour;
    if (drawBackground) M3DLinesDX::FillRect(float(left), float(top), float(right), float(bottom), b.r, b.g, b.b, b.a);
    if (drawFrame) M3DLinesDX::DrawRect(float(left), float(top), float(right), float(bottom), f.r, f.g, f.b, f.a);
}

void M3DGuage::GetExtent(int* left, int* top, int* right, int* bottom, float margin) {
    int W = 0, H = 0;
    ScreenScale(&W, &H);
    const int m = int(float(W) * margin);
    const GuageLayout g = ComputeLayout(*left, *top, *right, *bottom, W, H);
    const int barWidth = segments * (g.blWidth + g.gap);
    // The far edge is computed first in both branches, because it needs the near edge before the
    // label's width moves it.
    if (GrowsRight()) {
        *right = *left + barWidth + g.endLabelWidth;
        *left = *left - g.beginLabelWidth;
    } else {
        *left = *right - barWidth - g.beginLabelWidth;
        *right = *right + g.endLabelWidth;
    }
    if (title) {
        const int titleWidth = int(TextWidth(*title, g.capHeight));
        // A title wider than bar and labels together widens the box equally on both sides, as the
        // title is centred over the bar.
        if (titleWidth > *right - *left) {
            const int d = (titleWidth - (*right - *left)) / 2;
            *left -= d;
            *right += d;
        }
    }
    *left -= m;
    *top = *bottom - g.blHeight - g.capHeight - 1 - m;
    *right += m;
    *bottom += m;
}

// Each half gets n / 2 segments, so 21 gives two bars of 10. The ranges start at 0.05 and -0.05,
// leaving both halves dark at speeds between. Setters called on this gauge do not reach the
// reverse half; use Reverse() for that.
M3DGuageVelocity::M3DGuageVelocity(uint8_t n, ColorRGBA unlit, ColorRGBA lit, uint32_t, int segmentWidth_,
                                   int barHeight_, int segmentGap_, bool shade)
    : M3DGuage(uint8_t(n / 2), unlit, lit, DRAW_BAR | GROWS_RIGHT, segmentWidth_, barHeight_, segmentGap_, shade),
      reverse(uint8_t(n / 2), unlit, lit, DRAW_BAR, segmentWidth_, barHeight_, segmentGap_, shade) {
    SetRange(0.05f, 1.0f);
    SetTitle("Velocity");
    SetEndLabel("+");
    reverse.SetRange(-0.05f, -1.0f);
    reverse.SetBeginLabel("-");
}

float M3DGuageVelocity::GetValue() {
    // One of the halves stays dark: at -0.5 the forward half's index is -1, while the reverse
    // half, with 10 segments, lights 0 to 4.
    const float v = float(HudCockpitInfo().forwardSpeed);
    reverse.SetValue(v);
    return v;
}

void M3DGuageVelocity::Draw(double left, double top, double right, double bottom) {
    const double mid = (left + right) / 2;
    int W = 0, H = 0;
    ScreenScale(&W, &H);
    const int g = segmentGap * W / 640;

    // The title is taken out while the forward half draws, or it would be centred over that half
    // alone. It is put back for the shared title below.
    std::optional<std::string> keptTitle;
    keptTitle.swap(title);
    M3DGuage::Draw(mid, top, right, bottom);
    keptTitle.swap(title);

    // This must come after the forward draw, whose GetValue call sets the reverse value. The shift
    // by g leaves one segment gap between the halves.
    reverse.Draw(left - g, top, mid - g, bottom);

    if (!title) return;
    std::optional<std::string> keptBegin, keptEnd;
    keptBegin.swap(beginLabel);
    keptEnd.swap(endLabel);
    const GuageLayout layout =
        reverse.ComputeLayout(int(left), int(top), int(mid + g), int(bottom), W, H);
    const int barTop = int(bottom) - layout.blHeight;
    const int titleWidth = int(TextWidth(*title, layout.capHeight));
    // Centres the title between the reverse label's left edge and the right edge: for 100 to 300
    // with a label of 8 and a title of 60, x is 92 + (208 - 60) / 2 = 166.
    const int x = int(left) - layout.beginLabelWidth +
                  (int(right) - int(left) + layout.beginLabelWidth - titleWidth) / 2;
    DrawString(title, x, barTop - layout.capHeight - 1, layout.capHeight);
    keptBegin.swap(beginLabel);
    keptEnd.swap(endLabel);
}

void M3DGuageVelocity::GetExtent(int* left, int* top, int* right, int* bottom, float margin) {
    // The given rectangle is the forward half's, and the reverse half is its mirror image: 200 to
    // 300 yields 100 to 200. The copies are taken first because the base call overwrites the
    // edges.
    int l = *left - (*right - *left), t = *top, r = *left, b = *bottom;
    reverse.GetExtent(&l, &t, &r, &b, margin);
    M3DGuage::GetExtent(left, top, right, bottom, margin);
    *left = l;
}

// The flags must include GROWS_RIGHT, since SetRange asserts that an ascending range goes with it.
M3DGuageWeaponCharge::M3DGuageWeaponCharge(uint8_t n, ColorRGBA unlit, ColorRGBA lit, uint32_t flags_,
                                           int segmentWidth_, int barHeight_, int segmentGap_, bool shade)
    : M3DGuage(n, unlit, lit, flags_, segmentWidth_, barHeight_, segmentGap_, shade) {
    SetTitle("Weapon Charge");
    SetBeginLabel("0%");
    SetEndLabel("100%");
    SetThresholdFlags(true, true, true);
    SetThresholds(50, 10);
    SetRange(0.0f, 1.0f);
}

// The charge is read afresh at each draw, so a value given through SetValue does not show on this
// gauge.
float M3DGuageWeaponCharge::GetValue() { return float(HudCockpitInfo().weaponCharge); }
