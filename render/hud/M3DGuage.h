#pragma once
// Bar gauges of the flat heads-up display: a row of equal segments lit up to
// the gauge's value, with an optional title above the bar and a label at each
// end. Lit segments can take threshold colours (danger, then warning, then
// the lit colour as the value rises) and brighten along the bar from a third
// of their colour. Sizes are given for a 640 x 480 screen and scaled to the
// real one; the rectangle a gauge draws into is in screen pixels.
#include <cstdint>
#include <optional>
#include <string>

#include "render/scene/Color.h"
#include "render/scene/M3DInterface.h"

struct GuageLayout {
    int blWidth = 0;  // one segment's width
    int blHeight = 0; // the bar's height
    int gap = 0;      // between two segments
    int beginLabelWidth = 0;
    int endLabelWidth = 0;
    int capHeight = 0;   // the title's height
    int labelHeight = 0; // the end labels' height
};

class M3DGuage : public M3DInterface {
public:
    static constexpr uint32_t DRAW_BAR = 1;    // the segmented bar is drawn
    static constexpr uint32_t GROWS_RIGHT = 2; // begin < end: the bar grows from the left
    // The rim round the title's and labels' letters, which reads on any sky.
    static inline const ColorRGBA RIM_COLOUR{0, 0, 0, 255};

    M3DGuage(uint8_t segments, ColorRGBA unlit, ColorRGBA lit, uint32_t flags, int segmentWidth, int barHeight,
             int segmentGap, bool shadeSegments);
    virtual ~M3DGuage() = default;

    void Draw(double left, double top, double right, double bottom) override;
    // The rectangle the gauge covers with its labels and title when drawn
    // into the given one, widened by `margin` (a fraction of the screen width).
    virtual void GetExtent(int* left, int* top, int* right, int* bottom, float margin);
    virtual float GetValue() { return value; }

    void SetTitle(const char* text) { title = std::string(text); }
    void SetBeginLabel(const char* text) { beginLabel = std::string(text); }
    void SetEndLabel(const char* text) { endLabel = std::string(text); }
    void SetRange(float begin, float end);
    void SetThresholdFlags(bool lowOn, bool highOn, bool fadeOn);
    // Percentages of the bar; `high` lies below `low`.
    void SetThresholds(int low, int high);
    void SetValue(float v) { value = v; }
    void SetBackground(bool on, ColorRGBA colour) {
        drawBackground = on;
        backgroundColour = colour;
    }
    void SetFrame(bool on, ColorRGBA colour) {
        drawFrame = on;
        frameColour = colour;
    }
    void SetTextColour(ColorRGBA colour) { textColour = colour; }
    void SetFont(int style, int size) {
        fontStyle = style;
        fontSize = size;
    }

    // The last lit segment for the value v: -1 lights none, N + 1 (past
    // the end) lights all.
    int LitIndex(float v) const;
    // The colour the lit segments take when segments 0..L are lit, before
    // they brighten along the bar.
    ColorRGBA BaseSegmentColor(int L) const;
    // The colour of lit segment s when segments 0..L are lit.
    ColorRGBA GetSegmentColor(int s, int L) const;
    // The layout for an integer rectangle on a screen of W x H pixels.
    GuageLayout ComputeLayout(int left, int top, int right, int bottom, int W, int H) const;
    // The end labels' height for a bar of `barHeight` pixels: the bar's,
    // but never below the smallest pitch of the gauge's font.
    int LabelHeight(int barHeight) const;

    uint8_t GetSegmentCount() const { return segments; }
    float GetBegin() const { return begin; }
    float GetEnd() const { return end; }
    const std::optional<std::string>& GetTitle() const { return title; }
    const std::optional<std::string>& GetBeginLabel() const { return beginLabel; }
    const std::optional<std::string>& GetEndLabel() const { return endLabel; }

protected:
    // The screen's size, never less than 640 x 480.
    static void ScreenScale(int* W, int* H);
    void DrawBackground(int left, int top, int right, int bottom, float margin);
    void DrawSegments(int barTop, int left, int right, int bottom, const GuageLayout& layout, int L);
    void DrawLabels(int barTop, int left, int right, const GuageLayout& layout);
    void DrawString(const std::optional<std::string>& text, int x, int y, int size) const;
    double TextWidth(const std::string& text, int size) const;
    double TextHeight(const std::string& text, int size) const;
    bool GrowsRight() const { return (flags & GROWS_RIGHT) != 0; }

    std::optional<std::string> title, beginLabel, endLabel;
    ColorRGBA warningColour{255, 255, 0, 255};
    ColorRGBA dangerColour{255, 0, 0, 255};
    bool lowOn = false, highOn = false, fade = false;
    int low = 0, high = 0;
    ColorRGBA backgroundColour{0, 60, 0, 200};
    ColorRGBA frameColour{0, 255, 0, 160};
    bool drawBackground = false, drawFrame = false;
    ColorRGBA textColour{0, 255, 0, 255};
    int fontStyle = 0;
    int fontSize = 12;
    float value = 0;
    float begin = 0, end = 1;
    int segmentWidth, barHeight, segmentGap;
    uint8_t segments;
    ColorRGBA unlitColour, litColour;
    bool shadeSegments;
    uint32_t flags;
};

// Forward and reverse speed as two half bars growing outwards from the middle.
class M3DGuageVelocity : public M3DGuage {
public:
    // `flags` is taken for symmetry with the other gauges and not used.
    M3DGuageVelocity(uint8_t segments, ColorRGBA unlit, ColorRGBA lit, uint32_t flags, int segmentWidth,
                     int barHeight, int segmentGap, bool shadeSegments);
    ~M3DGuageVelocity() override = default;

    void Draw(double left, double top, double right, double bottom) override;
    void GetExtent(int* left, int* top, int* right, int* bottom, float margin) override;
    // The player's forward speed over its maximum, -1..1; the reverse half
    // is given the same value.
    float GetValue() override;

    M3DGuage& Reverse() { return reverse; }

private:
    M3DGuage reverse;
};

// The current weapon's charge, 0% to 100%, red when nearly empty.
class M3DGuageWeaponCharge : public M3DGuage {
public:
    M3DGuageWeaponCharge(uint8_t segments, ColorRGBA unlit, ColorRGBA lit, uint32_t flags, int segmentWidth,
                         int barHeight, int segmentGap, bool shadeSegments);
    ~M3DGuageWeaponCharge() override = default;

    float GetValue() override;
};
