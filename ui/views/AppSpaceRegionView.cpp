/*
 * Draws the region's 3D picture once per frame and answers queries for its camera. The order in
 * Draw carries the result: backdrop first, then the far list, then the near list over a cleared
 * depth buffer, then dust and flare on top. The camera exists from construction, while the
 * background and its companions are made on the first Draw. Observer data is taken in only on a
 * new frame; in every draw the camera and the scene are moved on by the same interpolation factor.
 */
#include "ui/views/AppSpaceRegionView.h"

#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "render/hud/M3DRadar.h"
#include "render/model/M3DModelResource.h"
#include "render/projectors/Projector2D.h"
#include "render/projectors/Projector3D.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/M3DSceneList.h"
#include "render/space/M3DBackground.h"
#include "render/space/M3DHyperSpace.h"
#include "render/space/M3DLensFlare.h"
#include "render/space/M3DParticles.h"
#include "render/space/M3DStarfield.h"
#include "ui/core/AppManager.h"

AppSpaceRegionView::AppSpaceRegionView() : camera(RendererAbstractFactory::CreateCamera()) {
    ASSERT(camera);
    camera->SetFieldOfView(FIELD_OF_VIEW);
}

AppSpaceRegionView::~AppSpaceRegionView() {
    for (M3DRenderingList& list : renderingLists) list.Clear();
}

// Works before the first Draw too: the state is kept, and MakeSpace hands it to the background it
// makes.
void AppSpaceRegionView::SetPaused(bool paused) {
    if (background)
        background->SetPaused(true, paused);
    pausedBackground = paused;
}

void AppSpaceRegionView::HandleEvent(AppEvent* event) {
    if (event->IsGenericInput())
        return;
    switch (event->type) {
    case APPEVENT_CAMERA_QUERY:
        // The pointer is only lent; the view goes on owning the camera.
        event->data.asPointer = camera.get();
        event->MarkConsumed();
        break;
    case APPEVENT_SURFACES_RESTORED:
        // The region's images come back with the next Load.
        if (background)
            background->ReleaseTextures();
        event->MarkConsumed();
        break;
    default: break;
    }
}

// The nebula, the stars, the dust and the flare take their images from the
// model store, which the shell has opened by the time a frame is drawn.
void AppSpaceRegionView::MakeSpace() {
    // The background stands for all five objects: they are made together, so once it exists the
    // others do too.
    if (background)
        return;
    background.reset(RendererAbstractFactory::CreateBackground());
    ASSERT(background);
    background->SetFarClip(BACKGROUND_FAR_CLIP);
    background->SetPaused(true, pausedBackground);
    particles.reset(RendererAbstractFactory::CreateParticles());
    starfield.reset(RendererAbstractFactory::CreateStarfield());
    lensFlare = std::make_unique<M3DLensFlare>();
    hyperSpace = std::make_unique<M3DHyperSpace>();
}

void AppSpaceRegionView::Draw() {
    M3DRenderState frame(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
    ASSERT_AS(HasProjector2D(), "projector2D");
    ASSERT_AS(HasProjector3D(), "projector3D");
    MakeSpace();
    const double f = GetInterpolation();
    M3DSceneList* sceneList = GetPlayerSceneList();
    ASSERT(sceneList);
    // Said before this frame is presented, so that whoever looks at the
    // window can tell the world's first picture from the black before it.
    if (!worldDrawn) {
        worldDrawn = true;
        DebugTrace("APP: first world frame drawn\n");
    }
    const int srID = GetPlayerSpaceRegion();
    AppRegionObserverInfo& info = GetPlayerRegionInfo();
    Projector3D* projector = TheProjector3D();

    projector->ClearZBuffer();
    lensFlare->SetSpaceRegion(srID);
    if (cameraMode == COCKPIT)
        MarkObserverForCockpit();
    else
        MarkObserverForOutside();
    // Draws between two packets keep this motion and only carry it on by f. The flash is started
    // here as well, so that it isn't started again on each draw.
    if (IsNewFrame()) {
        camera->SetViewMode(uint32_t(cameraMode));
        camera->SetObserverMatrix(info.transform);
        camera->SetLinearVelocity(info.linearVelocity);
        camera->SetLinearAcceleration(info.linearAcceleration);
        camera->SetAngularVelocity(info.angularVelocity);
        camera->SetAngularAcceleration(info.angularAcceleration);
        camera->SetOffset(info.eyeOffset);
        camera->SetViewDistance(info.viewDistance);
        hyperSpace->StartFlash(*GetAppManager()->GetHyperspaceInfo());
    }
    camera->SetViewport(0, 0, 1, 1);
    camera->Extrapolate(f);

    M3DMatrixStack stack(16);
    stack.Push(QevDoubleMatrix());
    // Uses the camera's factor, so objects and viewer stand at the same moment, and has to come
    // before the lists are built from the scene.
    sceneList->UpdateSphere(f, stack);

    const bool hyperspace = srID == HYPERSPACE_REGION;
    if (!hyperspace) {
        ASSERT_AS(background->Load(srID), "background->Load(srID)");
        background->Draw(camera.get());
        starfield->Draw(camera.get());
    } else {
        // The backdrop isn't drawn in hyperspace, so its images are let go until Load is called
        // for another region.
        background->ReleaseTextures();
    }

    M3DRenderingList& farList = renderingLists[M3DRenderingList::FAR_PASS];
    M3DRenderingList& nearList = renderingLists[M3DRenderingList::NEAR_PASS];
    // Far pass.
    camera->SetClipPlanes(FAR_PASS_NEAR, FAR_PASS_FAR);
    ASSERT_AS(farList.Build(*sceneList, *camera, M3DRenderingList::FAR_PASS),
              "renderingLists[1]->Build( sceneList, camera, 1 )");
    if (hyperspace)
        hyperSpace->PreRender(camera.get());
    ASSERT_AS(farList.RenderScene(*camera, M3DRenderingList::FAR_PASS), "renderingLists[1]->RenderScene( camera, 1 )");
    if (hyperspace) {
        hyperSpace->Render(camera.get());
        hyperSpace->PostRender();
    } else {
        // Has to come before the near pass clears the depth buffer, while distant objects can
        // still cover the sun.
        lensFlare->TestVisibility(camera.get());
    }
    RenderWorldSpaceArt(camera.get());

    // Near pass, on a cleared depth buffer.
    camera->SetClipPlanes(NEAR_PASS_NEAR, NEAR_PASS_FAR);
    ASSERT_AS(nearList.Build(*sceneList, *camera, M3DRenderingList::NEAR_PASS),
              "renderingLists[0]->Build( sceneList, camera, 0 )");
    if (!nearList.IsEmpty()) {
        projector->ClearZBuffer();
        if (hyperspace)
            hyperSpace->PreRender(camera.get());
        ASSERT_AS(nearList.RenderScene(*camera, M3DRenderingList::NEAR_PASS),
                  "renderingLists[0]->RenderScene( camera, 0 )");
        if (hyperspace)
            hyperSpace->PostRender();
        else
            lensFlare->TestVisibility(camera.get());
    } else {
        // Nothing near was rendered, so the camera is activated here for the new clip planes to
        // hold for the art and dust below.
        camera->Activate();
    }
    RenderWorldSpaceArt(camera.get());

    if (!hyperspace) {
        particles->Draw(*camera);
        lensFlare->Render(camera.get());
    }
    // The radar is made with its dish and dot images; a pack without them
    // (the sample pack has no cockpit yet) has no radar to feed.
    M3DModelResource* store = ModelResource();
    if (store && store->FindTexture(RADAR_DISH) != -1 && store->FindTexture(RADAR_DOT) != -1)
        TheRadar()->Update(sceneList, camera.get());
    // The lists are built anew for each frame and must not carry entries over, since the scene may
    // change before the next draw.
    for (M3DRenderingList& list : renderingLists) list.Clear();
}
