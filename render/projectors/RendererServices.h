#pragma once
// What the renderer's display code asks of the application shell beyond its
// settings: the file names of the built-in images, the mapping of
// normalised screen coordinates onto the display and the bitmap fonts of
// the screen manager. The shell installs its own; until then no image has a
// file, the mapping covers the whole display and there are no fonts.
#include <string>

struct FontInfo;

class RendererServices {
public:
    virtual ~RendererServices() = default;
    // The bitmap file of a built-in image (0 <= id < IMAGE_MAX).
    virtual std::string ImageFileName(int id) = 0;
    // Normalised screen coordinates now map onto a screen of this size.
    virtual void SetScreenMapping(int width, int height) = 0;
    // The pixel a point of normalised screen coordinates maps onto, as the
    // interface's rectangles map it; by default across the whole display.
    virtual void NormalizedToScreen(double nx, double ny, double* x, double* y);
    // The font of a style that fits a pitch in pixels (the font manager's
    // choice), or null when there are no fonts.
    virtual FontInfo* GetFontInfo(int style, int pitch);
};

RendererServices& TheRendererServices();
// Installs the shell's services (null: none); returns the previous ones.
RendererServices* SetRendererServices(RendererServices* services);
