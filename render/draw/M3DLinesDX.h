#pragma once
// Immediate-mode drawing for the user interface and the heads-up display:
// each function takes the device from the 3D projector, sends its vertices
// one by one between Begin and End and returns. Nothing is batched, kept or
// deferred, and nothing but the text functions touches a render state, a
// texture or a transform: the caller opens the scene and the render state
// (textures off, alpha blending on for translucent colours).
//
// Screen coordinates are float pixels of the render target, origin top left,
// y downwards; rectangles are (left, top, right, bottom). Colours are four
// channels red, green, blue, alpha of which only the low 8 bits count, or one
// packed value alpha << 24 | red << 16 | green << 8 | blue. Fills are wound
// clockwise on screen, the winding that the device's culling keeps.
#include <cstdint>

#include "foundation/Vector3d.h"

namespace M3DLinesDX {

// Straight screen primitives.
void DrawLine(float x1, float y1, float x2, float y2, unsigned red, unsigned green, unsigned blue, unsigned alpha);
void DrawRect(float x1, float y1, float x2, float y2, unsigned red, unsigned green, unsigned blue, unsigned alpha);
void FillRect(float x1, float y1, float x2, float y2, unsigned red, unsigned green, unsigned blue, unsigned alpha);
void FillRectColor(float x1, float y1, float x2, float y2, uint32_t color);
// With the texture current on stage 0, mapped (0, 0) at (x1, y1) to (1, 1) at (x2, y2).
void DrawTexturedRect(float x1, float y1, float x2, float y2);
void DrawTintedTexturedRect(float x1, float y1, float x2, float y2, unsigned red, unsigned green, unsigned blue,
                            unsigned alpha);
void FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3, unsigned red, unsigned green,
                  unsigned blue, unsigned alpha);
// Brackets of two strokes of `length` pixels meeting at the corner (x, y).
void DrawCornerTopLeft(float x, float y, float length, unsigned red, unsigned green, unsigned blue, unsigned alpha);
void DrawCornerTopRight(float x, float y, float length, unsigned red, unsigned green, unsigned blue, unsigned alpha);
void DrawCornerBottomLeft(float x, float y, float length, unsigned red, unsigned green, unsigned blue,
                          unsigned alpha);
void DrawCornerBottomRight(float x, float y, float length, unsigned red, unsigned green, unsigned blue,
                           unsigned alpha);
// `size` is the head's length (and width) as a fraction of the line's length.
void DrawArrow(float x1, float y1, float x2, float y2, float size, unsigned red, unsigned green, unsigned blue,
               unsigned alpha);
void FillArrowHead(float x1, float y1, float x2, float y2, float size, unsigned red, unsigned green, unsigned blue,
                   unsigned alpha);
// Whole dashes of `solid`, gaps of `blank`, both fractions of the line's
// length in (0, 1), from (x1, y1); a dash that would pass (x2, y2) is left out.
void DrawDashedLine(float x1, float y1, float x2, float y2, float solid, float blank, unsigned red, unsigned green,
                    unsigned blue, unsigned alpha);
// Unbinds the textures of stages 0 and 1.
void DisableTextures();

// Rounded screen primitives. A corner's (x, y) is the rectangle's corner; the
// circle's centre lies `radius` inside it on both axes.
void DrawArcTopLeft(float x, float y, float radius, unsigned red, unsigned green, unsigned blue, unsigned alpha);
void DrawArcTopRight(float x, float y, float radius, unsigned red, unsigned green, unsigned blue, unsigned alpha);
void DrawArcBottomLeft(float x, float y, float radius, unsigned red, unsigned green, unsigned blue, unsigned alpha);
void DrawArcBottomRight(float x, float y, float radius, unsigned red, unsigned green, unsigned blue, unsigned alpha);
void FillPieTopLeft(float x, float y, float radius, unsigned red, unsigned green, unsigned blue, unsigned alpha);
void FillPieTopRight(float x, float y, float radius, unsigned red, unsigned green, unsigned blue, unsigned alpha);
void FillPieBottomLeft(float x, float y, float radius, unsigned red, unsigned green, unsigned blue, unsigned alpha);
void FillPieBottomRight(float x, float y, float radius, unsigned red, unsigned green, unsigned blue, unsigned alpha);
void DrawRoundRect(float x1, float y1, float x2, float y2, float radius, unsigned red, unsigned green, unsigned blue,
                   unsigned alpha);
void FillRoundRect(float x1, float y1, float x2, float y2, float radius, unsigned red, unsigned green, unsigned blue,
                   unsigned alpha);
void FillRoundRectColor(float x1, float y1, float x2, float y2, float radius, uint32_t color);
// A twelve-sided outline through the ellipse's points at every 30 degrees.
void DrawEllipse(float cx, float cy, float rx, float ry, unsigned red, unsigned green, unsigned blue, unsigned alpha);

// Lines in the current world frame, through the device's transforms.
// DrawLine3D leaves stages 0 and 1 without a texture.
void DrawLine3D(const Vector3d<double>& from, const Vector3d<double>& to, unsigned red, unsigned green,
                unsigned blue, unsigned alpha);
// In the plane z = cz.
void DrawEllipse3D(float cx, float cy, float cz, float rx, float ry, unsigned red, unsigned green, unsigned blue,
                   unsigned alpha);
// The screen arcs of the same corners, in the plane z = 0.
void DrawArc3DTopLeft(float x, float y, float radius, unsigned red, unsigned green, unsigned blue, unsigned alpha);
void DrawArc3DTopRight(float x, float y, float radius, unsigned red, unsigned green, unsigned blue, unsigned alpha);
void DrawArc3DBottomLeft(float x, float y, float radius, unsigned red, unsigned green, unsigned blue,
                         unsigned alpha);
void DrawArc3DBottomRight(float x, float y, float radius, unsigned red, unsigned green, unsigned blue,
                          unsigned alpha);
// The twelve edges of the cube from -0.5 to 0.5 on every axis.
void DrawUnitCube3D(unsigned red, unsigned green, unsigned blue, unsigned alpha);

// Bitmap-font text: the font of `style` whose pitch fits `size` best, scaled
// so that every character cell is `size` pixels high, its top-left corner at
// (x, y). A newline starts the next line `size` lower at x; a character the
// font has no glyph for advances like a space. The text functions set their
// own render state (point filter, alpha blending) and the font's texture.
void DrawText(const char* text, float x, float y, unsigned red, unsigned green, unsigned blue, unsigned alpha,
              int style, uint32_t size);
void DrawTextWhite(const char* text, float x, float y, int style, uint32_t size);
// The extent DrawText covers: the widest line's advance, one cell a line.
void MeasureText(double* width, double* height, double* lines, const char* text, int style, uint32_t size);

} // namespace M3DLinesDX
