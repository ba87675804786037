#pragma once
// What the controls share when they draw: frames, the viewport inset by a
// pixel that clips their text, the placing of a text by its justification,
// and the check that a font exists for a text before it is drawn.
#include <cstdint>
#include <string>

#include "render/scene/Color.h"

namespace dialogdraw {

// Outline or filled, square (corner 0) or rounded by corner x height.
void DrawFrame(float x0, float y0, float x1, float y1, bool solid, float corner, const ColorRGBA& colour);

// Sets the 3D projector's viewport to a rectangle of whole pixels and puts
// the previous one back when it goes. Without a projector, or for an empty
// rectangle (which the device refuses), nothing is set.
class ClipViewport {
public:
    ClipViewport(int left, int top, int width, int height);
    ~ClipViewport();
    ClipViewport(const ClipViewport&) = delete;
    ClipViewport& operator=(const ClipViewport&) = delete;
    // No pixel inside: nothing is set, and the text is not drawn.
    bool IsEmpty() const { return !saved; }
    int Width() const { return width; }
    int Height() const { return height; }

private:
    bool saved = false;
    unsigned oldX = 0, oldY = 0, oldWidth = 0, oldHeight = 0;
    int width = 0, height = 0;
};

// The viewport (x0 + 1, y0 + 1)-(x1 - 1, y1 - 1): a control's inside.
class InsetViewport : public ClipViewport {
public:
    InsetViewport(float x0, float y0, float x1, float y1)
        : ClipViewport(int(x0) + 1, int(y0) + 1, int(x1 - x0) - 2, int(y1 - y0) - 2) {}
};

// Where a text of `extent` starts between `lo` and `hi` (the inset is one
// pixel each side): 0 near, 1 centred, 2 far; a text larger than the inset,
// or another value, at the near edge.
float Justify(uint32_t justification, float lo, float hi, double extent);

// True when a font of the style can draw text `pixels` high.
bool HasFont(uint32_t style, uint32_t pixels);

// A FONT_STYLE read from a layout must name one of the styles.
bool CheckFontStyle(uint32_t style, std::string* error);

} // namespace dialogdraw
