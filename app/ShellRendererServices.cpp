/*
 * Answers the renderer's requests for image names, screen coordinates and fonts from the
 * application's own objects.
 */
#include "app/ShellRendererServices.h"

#include "app/FontManager.h"
#include "app/ImageNames.h"
#include "app/ScreenManager.h"
#include "ui/core/AppNormalizedRect.h"

// The leading :: picks the free function; without it the method would call itself.
std::string ShellRendererServices::ImageFileName(int id) { return ::ImageFileName(id); }

void ShellRendererServices::SetScreenMapping(int width, int height) {
    if (AppNormalizedRect::HasRectStack())
        AppNormalizedRect::ResizeScreen(width, height);
}

void ShellRendererServices::NormalizedToScreen(double nx, double ny, double* x, double* y) {
    // Without a rectangle stack the base class's mapping applies.
    if (AppNormalizedRect::HasRectStack())
        AppNormalizedRect::NormalizedToScreen(nx, ny, x, y);
    else
        RendererServices::NormalizedToScreen(nx, ny, x, y);
}

FontInfo* ShellRendererServices::GetFontInfo(int style, int pitch) {
    return TheScreenManager()->GetFontManager()->GetFontInfo(style, pitch);
}
