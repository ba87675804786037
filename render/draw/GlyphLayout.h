#pragma once
// How every text of the bitmap fonts is laid out: a newline starts the next
// line one line height lower at the left start, a space advances the pen,
// any other character is one cell `lineHeight` high and its aspect times
// that wide. A character the font has no glyph for (a control code, a code
// above 127, anything outside the descriptor's range) advances like a space
// and draws nothing: reading its glyph would read outside the descriptor.
#include "render/draw/FontDescriptor.h"

// The device samples a pixel at its whole coordinates and a texel at its
// middle. A cell placed on whole pixels would sample every glyph on the
// borders between its texels, where a rounding takes the row or column
// beside it (cutting descenders and picking up the neighbour's edge); moved
// half a pixel up and left, each pixel of the cell samples the middle of its
// texel and the same pixels are covered.
constexpr double kTexelCentring = 0.5;

// Calls `cell`(x, y, width, glyph) for each drawn character, in order.
template <class Cell>
void LayOutGlyphs(const char* text, const FontDescriptor& desc, double x, double y, double lineHeight,
                  double spaceAdvance, Cell&& cell) {
    const double left = x;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            y += lineHeight;
            x = left;
            continue;
        }
        const CharInfo* glyph = *p == ' ' ? nullptr : desc.FindChar(*p);
        if (!glyph) {
            x += spaceAdvance;
            continue;
        }
        const double w = lineHeight * glyph->aspect;
        cell(x, y, w, *glyph);
        x += w;
    }
}

// The six corners of a character cell, two triangles wound clockwise on
// screen: (x, y, u, v) with 0 for the near and 1 for the far edge.
constexpr int kCellCorners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
