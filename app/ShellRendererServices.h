#pragma once
// What the renderer asks of the shell: where the built-in images are and
// the screen manager's fonts, and the normalised screen mapping of the
// interface's rectangles while they exist (a display-mode switch resizes
// it). The program installs one for its life.
#include <string>

#include "render/projectors/RendererServices.h"

class ShellRendererServices : public RendererServices {
public:
    std::string ImageFileName(int id) override;
    void SetScreenMapping(int width, int height) override;
    void NormalizedToScreen(double nx, double ny, double* x, double* y) override;
    FontInfo* GetFontInfo(int style, int pitch) override;
};
