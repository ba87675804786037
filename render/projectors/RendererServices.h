#pragma once
// What the renderer's display code asks of the application shell beyond its
// settings: the file names of the built-in images and the mapping of
// normalised screen coordinates onto the display. The shell installs its
// own; until then no image has a file and the mapping is not kept.
#include <string>

class RendererServices {
public:
    virtual ~RendererServices() = default;
    // The bitmap file of a built-in image (0 <= id < IMAGE_MAX).
    virtual std::string ImageFileName(int id) = 0;
    // Normalised screen coordinates now map onto a screen of this size.
    virtual void SetScreenMapping(int width, int height) = 0;
};

RendererServices& TheRendererServices();
// Installs the shell's services (null: none); returns the previous ones.
RendererServices* SetRendererServices(RendererServices* services);
