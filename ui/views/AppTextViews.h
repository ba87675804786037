#pragma once
// Leaf views of text and outline that layers place themselves: one string,
// a block of lines clipped to the view, and a rounded frame. None of them
// owns the strings it shows.
#include <cstdint>

#include "render/scene/Color.h"
#include "ui/core/AppView.h"

class AppStringView : public AppView {
public:
    // Only the top-left (x, y) counts; the rectangle reaches one unit past it.
    AppStringView(const char* text, double x, double y, int fontStyle, const ColorRGBA& colour, double size);
    void HandleEvent(AppEvent*) override {}
    void Draw() override;
    void SetColor(const ColorRGBA& c) { colour = c; }
    const ColorRGBA& GetColor() const { return colour; }

private:
    const char* text;
    int fontStyle;
    ColorRGBA colour;
    double size;
};

class AppTextView : public AppView {
public:
    // `lineHeight` (normalised) is both the spacing and the font's size.
    AppTextView(const AppNormalizedRect& rect, const char* const* lines, int numberOfLines, int fontStyle,
                const ColorRGBA& colour, double lineHeight);
    void HandleEvent(AppEvent*) override {}
    void Draw() override;
    void SetText(const char* const* lines, int numberOfLines);
    void SetNumberOfLines(int n, bool updateLast);
    void SetFirstLine(int i) { _first_line = i; }
    void SetLastLine(int i) { _last_line = i; }
    void SetOffset(double x, double y) { _x_offset = x, _y_offset = y; }
    int GetFirstLine() const { return _first_line; }
    int GetLastLine() const { return _last_line; }

private:
    const char* const* _text_lines;
    int _number_of_lines;
    int _font_style;
    ColorRGBA _color;
    int _first_line = 0;
    int _last_line;
    double _line_height;
    double _x_offset = 0, _y_offset = 0;
};

// The same view under a second name, as some layers use it.
class AppMultiTextView : public AppTextView {
public:
    using AppTextView::AppTextView;
};

class AppFrame : public AppView {
public:
    static constexpr float CORNER_RADIUS = 8.0f;
    AppFrame(const AppNormalizedRect& rect, const ColorRGBA& colour) : AppView(rect), colour(colour) {}
    void HandleEvent(AppEvent*) override {}
    void Draw() override;

private:
    ColorRGBA colour;
};
