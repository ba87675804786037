/*
 * Keeps one static pointer to the installed services and answers with a stand-by object that does
 * nothing while the pointer is null, so callers get a usable reference either way.
 */
#include "render/projectors/RendererServices.h"

#include "render/projectors/Projector2D.h"

namespace {

class NoShell : public RendererServices {
public:
    std::string ImageFileName(int) override { return std::string(); }
    void SetScreenMapping(int, int) override {}
};

RendererServices*& Installed() {
    static RendererServices* services = nullptr;
    return services;
}

} // namespace

void RendererServices::NormalizedToScreen(double nx, double ny, double* x, double* y) {
    int w = 0, h = 0;
    // Needs the 2D projector to exist; on an 800 by 600 screen, (0.5, 0.5) gives (400, 300).
    TheProjector2D()->GetScreenSize(&w, &h);
    *x = nx * w;
    *y = ny * h;
}

FontInfo* RendererServices::GetFontInfo(int, int) { return nullptr; }

RendererServices& TheRendererServices() {
    static NoShell none;
    RendererServices* s = Installed();
    return s ? *s : none;
}

RendererServices* SetRendererServices(RendererServices* services) {
    RendererServices* previous = Installed();
    Installed() = services;
    return previous;
}
