#pragma once
// The sample game's models as the drawing tests and the scene benchmark have
// them: a game directory holding their pack, the loader thread reading it,
// and a catalogue in which type i is the i-th sample model; and a fixture
// that draws them on the software device through a model store.
#include <memory>

#include <gtest/gtest.h>

#include "foundation/AsyncLoader.h"
#include "foundation/ThreadLibrary.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DTextureDX.h"
#include "render/projectors/M3DTextureManagerDX.h"
#include "render/projectors/Projector2DDX.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DGroup.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/M3DRenderingList.h"
#include "render/scene/RenderTypeInfo.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/platform/RasterImage.h"
#include "tests/render/ProjectorFixture.h"
#include "tools/sampledata/ModelData.h"
#include "tools/sampledata/SampleData.h"

// Lives while the models may be loaded: made before the store, ended after it.
class SampleModelGame {
public:
    SampleModelGame() {
        if (TheThreadLibrary().GetThreadID(THREAD_APP) == 0) TheThreadLibrary().RegisterAppThread();
        sampledata::ResourcePack pack({"data/models.rsc"});
        sampledata::WriteModels(pack);
        sampledata::WriteSpaceArt(pack);
        pack.Write(game.Path());
        LoaderSetup setup;
        setup.gameDirectory = game.Path().string();
        loader = std::make_unique<AsyncIO>(setup);
        M3DModelResource::SetCatalogueSource([] {
            ModelCatalogue c;
            for (const auto& m : sampledata::SampleModels()) c.types.push_back({m.code, 1, {}});
            return c;
        });
    }
    ~SampleModelGame() {
        loader.reset();
        M3DModelResource::SetCatalogueSource(nullptr);
    }
    SampleModelGame(const SampleModelGame&) = delete;
    SampleModelGame& operator=(const SampleModelGame&) = delete;

    // A render-type source drawing every type with the sample model of its number.
    static bool Types(int exactType, RenderTypeInfo& out) {
        out = RenderTypeInfo{};
        return exactType >= 0 && exactType < int(sampledata::SampleModels().size());
    }

    TempDir game;
    std::unique_ptr<AsyncIO> loader;
};

// The projectors on the software device, the texture manager and a store of
// the sample models.
class SampleModelFixture : public ProjectorFixture {
protected:
    void SetUp() override {
        ProjectorFixture::SetUp();
        RendererAbstractFactory::Reset();
        M3DTextureDX::ResetFormats();
        sampleGame = std::make_unique<SampleModelGame>();
        projector2D = std::make_unique<Projector2DDX>(window.get(), false);
        projector3D = std::make_unique<Projector3DDX>(false);
        textures = std::make_unique<M3DTextureManagerDX>();
        store = std::make_unique<M3DModelResource>(0);
    }
    void TearDown() override {
        store.reset();
        textures.reset();
        sampleGame.reset();
        projector3D.reset();
        projector2D.reset();
        M3DTextureDX::ResetFormats();
        RendererAbstractFactory::Reset();
        ProjectorFixture::TearDown();
    }

    // Draws the scene's near pass, seen by the camera, on a back surface
    // cleared to `background` (a pixel of its format) and reads the picture back.
    RgbImage DrawNearPass(M3DGroup& scene, M3DCamera& camera, uint32_t background = 0) {
        M3DMatrixStack stack(16);
        stack.Push(QevDoubleMatrix());
        scene.UpdateSphere(0, stack);
        EXPECT_TRUE(projector3D->BeginScene());
        projector2D->GetBackSurface()->ColorFill(nullptr, background);
        projector3D->ClearZBuffer();
        M3DRenderingList list;
        {
            M3DRenderState frame(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
            list.Build(scene, camera, M3DRenderingList::NEAR_PASS);
            list.RenderScene(camera, M3DRenderingList::NEAR_PASS);
        }
        EXPECT_TRUE(projector3D->EndScene());
        list.Clear();
        return ReadSurface(projector2D->GetBackSurface());
    }

    std::unique_ptr<SampleModelGame> sampleGame;
    std::unique_ptr<Projector2DDX> projector2D;
    std::unique_ptr<Projector3DDX> projector3D;
    std::unique_ptr<M3DTextureManagerDX> textures;
    std::unique_ptr<M3DModelResource> store;
};
