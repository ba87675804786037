// The model store on the sample game: how long its start-up takes, from the
// loader, texture manager and store being made (every ".dm" read, every
// texture object made) to the first frame drawing the player's fighter; and
// how many texture levels a second the device textures upload into video
// memory when more textures take turns than the slots hold.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/GameModelCatalogue.h"
#include "foundation/ApplicationSettings.h"
#include "foundation/AsyncLoader.h"
#include "foundation/ThreadLibrary.h"
#include "platform/video/Window.h"
#include "render/model/M3DDM.h"
#include "render/model/M3DModel.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DTextureDX.h"
#include "render/projectors/M3DTextureManagerDX.h"
#include "render/projectors/Projector2DDX.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/projectors/RendererServices.h"
#include "render/scene/M3DRenderState.h"
#include "tests/fakes/TempDirectory.h"
#include "tools/sampledata/ModelData.h"
#include "tools/sampledata/SampleData.h"

namespace {

class NoShell : public RendererServices {
public:
    std::string ImageFileName(int) override { return {}; }
    void SetScreenMapping(int, int) override {}
};

// A headless display with both projectors, as the shell makes them.
struct Display {
    NoShell shell;
    ApplicationSettings settings{std::string()};
    std::unique_ptr<plat::Window> window;
    std::unique_ptr<Projector2DDX> projector2D;
    std::unique_ptr<Projector3DDX> projector3D;

    Display() {
        setenv("MERIDANE_HEADLESS", "1", 0);
        SetRendererServices(&shell);
        ApplicationSettings::Install(&settings);
        if (TheThreadLibrary().GetThreadID(THREAD_APP) == 0) TheThreadLibrary().RegisterAppThread();
        RendererAbstractFactory::Reset();
        M3DTextureDX::ResetFormats();
        window = plat::Window::Create("Meridane", 0, 0, 644, 484);
        projector2D = std::make_unique<Projector2DDX>(window.get(), false);
        projector3D = std::make_unique<Projector3DDX>(false);
        M3DTextureManagerDX::Register();
    }
    ~Display() {
        projector3D.reset();
        projector2D.reset();
        M3DTextureDX::ResetFormats();
        RendererAbstractFactory::Reset();
        ApplicationSettings::Install(nullptr);
        SetRendererServices(nullptr);
    }
};

// The sample game directory, written once.
const TempDir& SampleGame() {
    static TempDir game;
    static const bool written = [] {
        sampledata::WriteGameDirectory(game.Path(), game.Path() / "no-hand-written-data");
        return true;
    }();
    (void)written;
    return game;
}

void ModelStoreStartUp(benchmark::State& state) {
    const TempDir& game = SampleGame();
    Display display;
    LoaderSetup setup;
    setup.gameDirectory = game.Path().string();
    M3DModelResource::SetCatalogueSource(&GameModelCatalogue);
    uint32_t textures = 0, types = 0;
    for (auto _ : state) {
        auto loader = std::make_unique<AsyncIO>(setup);
        std::unique_ptr<M3DTextureManager> manager(RendererAbstractFactory::CreateTextureManager());
        auto store = std::make_unique<M3DModelResource>(0);
        display.projector3D->BeginScene();
        {
            M3DRenderState frame(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
            store->GetModel("vft01", 0, 0)->Draw();
        }
        display.projector3D->EndScene();
        textures = store->GetTextureCount();
        types = 0;
        for (int t = 0; t < M3DModelResource::NUMBER_OF_EXACT_TYPES; ++t)
            types += store->GetDetailModel(t)->GetLevelCount() > 0;
        store.reset();
        manager.reset();
        loader.reset();
    }
    M3DModelResource::SetCatalogueSource(nullptr);
    state.counters["textures"] = textures;
    state.counters["types_with_models"] = types;
}

BENCHMARK(ModelStoreStartUp)->Unit(benchmark::kMillisecond)->UseRealTime();

// 300 textures of 64 pixels (a third of them compressed) take turns at
// level 0: more than the 64-pixel slots hold, so every turn takes back the
// oldest slot and uploads a level that waits in system memory.
void TextureUploads(benchmark::State& state) {
    TempDir game;
    sampledata::ResourcePack pack({"data/t0.rsc"});
    constexpr int kTextures = 300;
    for (int i = 0; i < kTextures; ++i)
        sampledata::AddSolidTexture(pack, 0, "t" + std::to_string(i) + ".bmp", 2, 0x10305u * uint32_t(i), i % 3 == 0);
    pack.Write(game.Path());
    Display display;
    LoaderSetup setup;
    setup.gameDirectory = game.Path().string();
    auto loader = std::make_unique<AsyncIO>(setup);
    std::unique_ptr<M3DTextureManager> manager(RendererAbstractFactory::CreateTextureManager());
    auto store = std::make_unique<M3DModelResource>();
    for (int i = 0; i < kTextures; ++i) store->AddTexture(RendererAbstractFactory::CreateTexture(uint32_t(4 * i), false));
    M3DRenderState renderState(0);
    display.projector3D->BeginScene();
    for (int i = 0; i < kTextures; ++i) store->GetTextureByIndex(uint32_t(i))->Apply(0); // read from disk once
    manager->ResetStatistics();
    int next = 0;
    for (auto _ : state) {
        store->GetTextureByIndex(uint32_t(next))->Apply(0);
        next = (next + 1) % kTextures;
    }
    display.projector3D->EndScene();
    state.counters["uploads/s"] = benchmark::Counter(double(manager->GetSwapCount(2)), benchmark::Counter::kIsRate);
    state.counters["slots"] = double(static_cast<M3DTextureManagerDX*>(manager.get())->GetSlotCount(2, false));
    store.reset();
    manager.reset();
    loader.reset();
}

BENCHMARK(TextureUploads)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
