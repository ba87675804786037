/*
 * Binds the renderer's interfaces to concrete classes according to a setting that is read on first
 * need and then cached in a static. The creation functions here ask SelectedRenderer, and only the
 * value 1 yields an object; another value gives null, which the assert reports.
 * CreateTextureManager also needs its maker to have been registered first.
 */
#include "render/projectors/RendererAbstractFactory.h"

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "render/projectors/M3DTextureManager.h"
#include "render/projectors/Projector2DDX.h"

int RendererAbstractFactory::renderer = 0;
bool RendererAbstractFactory::requestedProjector2D = false;
bool RendererAbstractFactory::requestedProjector3D = false;
RendererAbstractFactory::TextureManagerMaker RendererAbstractFactory::textureManagerMaker = nullptr;

// 0 means both "not read yet" and "None", so "None" is read again on every call.
int RendererAbstractFactory::SelectedRenderer() {
    if (renderer == 0)
        renderer = TheApplicationSettings().GetRenderer();
    if (renderer == 0)
        ReleaseFatal("invalid renderer selected\n");
    return renderer;
}

Projector2D* RendererAbstractFactory::CreateProjector2D(plat::Window* window, bool fullScreen) {
    ASSERT(requestedProjector2D == false);
    // Set before anything is built and cleared only by Reset, so a second request is caught
    // whatever the first one returned.
    requestedProjector2D = true;
    Projector2D* p = SelectedRenderer() == 1 ? new Projector2DDX(window, fullScreen) : nullptr;
    ASSERT(p);
    return p;
}

M3DTextureManager* RendererAbstractFactory::CreateTextureManager() {
    M3DTextureManager* tm = SelectedRenderer() == 1 && textureManagerMaker ? textureManagerMaker() : nullptr;
    ASSERT(tm);
    return tm;
}

void RendererAbstractFactory::SetTextureManagerMaker(TextureManagerMaker maker) { textureManagerMaker = maker; }

// The registered texture manager maker survives a reset.
void RendererAbstractFactory::Reset() {
    renderer = 0;
    requestedProjector2D = false;
    requestedProjector3D = false;
}
