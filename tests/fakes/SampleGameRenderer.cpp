/*
 * Brings up a software renderer over a game directory and takes it down again. One constructor
 * writes a sample directory first, the other takes an existing one, and both hand over to Start,
 * which builds the loader, the projectors, the texture manager and the store in that order. The
 * destructor undoes this in reverse. Fonts come later, through LoadFonts, and draw their textures
 * from the store.
 */
#include "tests/fakes/SampleGameRenderer.h"

#include <string>

#include "app/FontManager.h"
#include "foundation/AsyncLoader.h"
#include "foundation/ThreadLibrary.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DTextureDX.h"
#include "render/projectors/M3DTextureManagerDX.h"
#include "render/projectors/Projector2DDX.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "tools/sampledata/ModelData.h"
#include "tools/sampledata/SampleData.h"

SampleGameRenderer::SampleGameRenderer(plat::Window* window, bool fullScreen, const GameData& addData)
    : written(std::in_place) {
    directory = written->Path();
    sampledata::ResourcePack pack({"data/models.rsc"});
    sampledata::WriteModels(pack);
    // An empty function is skipped. It runs before pack.Write, so what it adds to the pack still
    // reaches the file.
    if (addData)
        addData(pack, directory);
    pack.Write(directory);
    Start(window, fullScreen, [] { return ModelCatalogue{}; });
}

SampleGameRenderer::SampleGameRenderer(plat::Window* window, const std::filesystem::path& gameDirectory,
                                       M3DModelResource::CatalogueSource catalogue)
    : directory(gameDirectory) {
    Start(window, false, std::move(catalogue));
}

void SampleGameRenderer::Start(plat::Window* window, bool fullScreen, M3DModelResource::CatalogueSource catalogue) {
    if (TheThreadLibrary().GetThreadID(THREAD_APP) == 0)
        TheThreadLibrary().RegisterAppThread();
    LoaderSetup setup;
    setup.gameDirectory = directory.string();
    loader = std::make_unique<AsyncIO>(setup);
    M3DModelResource::SetCatalogueSource(std::move(catalogue));
    RendererAbstractFactory::Reset();
    M3DTextureDX::ResetFormats();
    projector2D = std::make_unique<Projector2DDX>(window, fullScreen);
    projector3D = std::make_unique<Projector3DDX>(false);
    textures = std::make_unique<M3DTextureManagerDX>();
    store = std::make_unique<M3DModelResource>(0);
}

SampleGameRenderer::~SampleGameRenderer() {
    // Members would die in this same order by themselves, but only after this body. The explicit
    // resets put the process-wide ones below after the objects and before the loader goes.
    fonts.reset();
    store.reset();
    textures.reset();
    projector3D.reset();
    projector2D.reset();
    M3DTextureDX::ResetFormats();
    RendererAbstractFactory::Reset();
    M3DModelResource::SetCatalogueSource(nullptr);
    loader.reset();
}

FontManager& SampleGameRenderer::LoadFonts() {
    // The callback reads the store at each call, so the fonts must go before the store.
    fonts = std::make_unique<FontManager>(FontDirectory().string(),
                                          [this](const std::string& name) { return store->GetTexture(name.c_str()); });
    return *fonts;
}
