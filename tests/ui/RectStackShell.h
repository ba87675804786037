#pragma once
// The program's own shell services, whose screen mapping the shapes take
// (the panel frames are drawn inside their panels) and a display-mode switch
// resizes; only the fonts are the test's, and no built-in image has a file.
#include <functional>
#include <string>

#include "app/ShellRendererServices.h"

struct RectStackShell : ShellRendererServices {
    std::function<FontInfo*(int style, int pitch)> fonts;
    std::string ImageFileName(int) override { return std::string(); }
    FontInfo* GetFontInfo(int style, int pitch) override { return fonts ? fonts(style, pitch) : nullptr; }
};
