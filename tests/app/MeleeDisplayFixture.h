#pragma once
// The sample melee's game folder with the interface's drawing set up for it,
// so that every run draws the same frames: a manual clock, the game's model
// store (each type drawn with the model its definition names), no render
// type source of the tests' own, and the jets' flicker restarted.
#include <memory>

#include "app/GameModelCatalogue.h"
#include "app/Sim.h"
#include "foundation/RiffDataBuffer.h"
#include "platform/sys/Clock.h"
#include "render/model/M3DModelResource.h"
#include "render/scene/M3DBehaviours.h"
#include "render/scene/RenderTypeInfo.h"
#include "tests/fakes/WholeGame.h"
#include "tests/platform/RasterImage.h"
#include "tests/render/SampleModelScene.h"
#include "ui/core/AppManager.h"
#include "ui/views/AppSpaceRegionView.h"

class MeleeDisplayFixture : public SampleModelFixture {
protected:
    void SetUp() override {
        SampleModelFixture::SetUp();
        clock = std::make_unique<plat::ScopedManualClock>(10000);
        folder = std::make_unique<GameFolder>();
        store.reset();
        M3DModelResource::SetCatalogueSource(&GameModelCatalogue);
        store = std::make_unique<M3DModelResource>(0);
        previousTypes = SetRenderTypeSource(nullptr);
        M3DJetBehaviour::RestartJetRandom();
    }
    void TearDown() override {
        store.reset();
        SetRenderTypeSource(previousTypes);
        folder.reset();
        clock.reset();
        SampleModelFixture::TearDown(); // the sample game puts the catalogue source back
    }

    std::unique_ptr<plat::ScopedManualClock> clock;
    std::unique_ptr<GameFolder> folder;
    RenderTypeSource previousTypes = nullptr;
};

// The same with the interface's side: the application manager the frame
// packets go through and the space-region view that draws the player's
// region from behind the player's fighter (the rear camera).
class MeleeViewFixture : public MeleeDisplayFixture {
protected:
    void SetUp() override {
        MeleeDisplayFixture::SetUp();
        manager = std::make_unique<AppManager>(nullptr);
        view = std::make_unique<AppSpaceRegionView>();
        view->SetCameraMode(AppSpaceRegionView::REAR);
    }
    void TearDown() override {
        view.reset();
        manager.reset();
        MeleeDisplayFixture::TearDown();
    }

    RgbImage Draw() {
        projector2D->GetBackSurface()->ColorFill(nullptr, 0);
        EXPECT_TRUE(projector3D->BeginScene());
        view->Draw();
        EXPECT_TRUE(projector3D->EndScene());
        return ReadSurface(projector2D->GetBackSurface());
    }

    std::unique_ptr<AppManager> manager;
    std::unique_ptr<AppSpaceRegionView> view;
};

// The frame packet a whole game writes, as the simulation thread fills it;
// `written` tells whether the last cycle wrote one.
struct CaughtFramePacket {
    explicit CaughtFramePacket(WholeGame& game) {
        game.OnFramePacket([this](MultiverseMelee& world) {
            packet.ResetWrite();
            Sim::FillFramePacket(world, &packet);
            written = true;
        });
    }
    RiffDataBuffer packet;
    bool written = false;
};

