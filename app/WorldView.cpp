#include "app/WorldView.h"

#include <cstring>

#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/AsyncLoader.h"
#include "foundation/FramePacketChunks.h"
#include "foundation/ResourceTypes.h"
#include "foundation/RiffDataBuffer.h"
#include "foundation/Trace.h"
#include "render/model/M3DModel.h"
#include "render/projectors/Projector3D.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/M3DRenderableComponent.h"
#include "render/scene/RenderListItems.h"
#include "render/space/M3DBackground.h"
#include "render/space/M3DHyperSpace.h"
#include "render/space/M3DLensFlare.h"
#include "render/space/M3DParticles.h"
#include "render/space/M3DStarfield.h"
#include "render/space/M3DWorldSpaceArt.h"

namespace {

// The first component of the observed ship: the hull whose record carries
// the ship's place and motion.
M3DRenderableComponent* ObserverHull(M3DShip* ship) {
    if (!ship || ship->GetChildCount() == 0) return nullptr;
    return dynamic_cast<M3DRenderableComponent*>(ship->GetChild(0));
}

// The items below a list entry: one per fragment of a component entered.
int CountItems(const M3DListObject* first) {
    int n = 0;
    for (const M3DListObject* o = first; o; o = o->GetNext()) n += 1 + CountItems(o->GetFirstChild());
    return n;
}

int CountItems(const M3DRenderingList& list) {
    int n = 0;
    for (const UsedTexture* t : {list.GetOpaqueList(), list.GetBlendedList()})
        for (const M3DListObject* u = t; u; u = u->GetNext()) n += CountItems(u->GetFirstChild());
    return n;
}

} // namespace

WorldView::WorldView() : camera(RendererAbstractFactory::CreateCamera()), art(std::make_unique<M3DWorldSpaceArt>()) {
    ASSERT(camera);
    camera->SetFieldOfView(FIELD_OF_VIEW);
    camera->SetViewport(0, 0, 1, 1);
    camera->SetClipPlanes(FAR_PASS_NEAR, FAR_PASS_FAR);
    camera->SetViewMode(0);
}

WorldView::~WorldView() {
    Dump("World view: %d frame packets read, %d frames drawn; region %d with %u things, %d fragments in the last frame\n",
         packetsRead, framesDrawn, region, sceneList.GetChildCount(), itemsDrawn);
    for (M3DRenderingList& list : lists) list.Clear();
    sceneList.DeleteChildren();
    art->DeleteChildren();
    if (M3DWorldSpaceSphere::GetSphereModel() == sphereModel.get()) M3DWorldSpaceSphere::SetSphereModel(nullptr);
}

void WorldView::ReadArt(RiffDataBuffer* packet) {
    art->DeleteChildren();
    for (int kind : {int(CHUNK_WORLD_LINE), int(CHUNK_WORLD_SPHERE)}) {
        packet->ResetRead();
        if (!packet->FindFirstChunk(CHUNK_WORLD_ART)) return;
        packet->BeginReadChunk(CHUNK_WORLD_ART);
        for (bool found = packet->FindFirstSubChunk(kind); found; found = packet->FindNextSubChunk(kind)) {
            packet->BeginReadChunk(kind);
            // Each record is one item of its exact size; another size is refused.
            if (kind == CHUNK_WORLD_LINE) {
                uint8_t record[M3DWorldSpaceLine::RECORD_SIZE];
                std::memcpy(record, packet->ReadData(sizeof record), sizeof record);
                art->AddChild(new M3DWorldSpaceLine(record));
            } else {
                uint8_t record[M3DWorldSpaceSphere::RECORD_SIZE];
                std::memcpy(record, packet->ReadData(sizeof record), sizeof record);
                art->AddChild(new M3DWorldSpaceSphere(record));
            }
            packet->EndReadChunk();
        }
        packet->EndReadChunk();
    }
}

void WorldView::DrawArt() {
    if (art->GetChildCount() == 0) return;
    if (!sphereModel) {
        AsyncIO* io = AsyncIO::TheAsyncIO();
        if (io && io->FindIndex(MODEL_RES, SPHERE_MODEL) != -1) {
            sphereModel = std::make_unique<M3DModel>();
            sphereModel->SetName(SPHERE_MODEL);
            sphereModel->MoveToMemory();
            M3DWorldSpaceSphere::SetSphereModel(sphereModel.get());
        }
    }
    art->RenderTree(*camera);
}

bool WorldView::ReadPacket(RiffDataBuffer* packet) {
    ASSERT(packet);
    const bool wasChecked = packet->IsChecked();
    packet->SetChecked(true);
    bool read = true;
    try {
        packet->ResetRead();
        if (packet->FindFirstChunk(CHUNK_OBSERVER)) {
            packet->BeginReadChunk(CHUNK_OBSERVER);
            packet->Read(observerId);
            packet->EndReadChunk();
        }
        ReadArt(packet);
        packet->ResetRead();
        if (packet->FindFirstChunk(CHUNK_REGION)) {
            packet->BeginReadChunk(CHUNK_REGION);
            if (packet->FindFirstSubChunk(CHUNK_REGION_OBJECTS)) {
                packet->BeginReadChunk(CHUNK_REGION_OBJECTS);
                int32_t id = -1;
                packet->Read(id);
                if (id != region) {
                    // Another region: none of the old scene's objects are in it.
                    for (M3DRenderingList& list : lists) list.Clear();
                    sceneList.DeleteChildren();
                    region = id;
                }
                read = sceneList.ProcessBuffer(packet, observerId);
                newFrame = true;
                packetsRead += 1;
                packet->EndReadChunk();
            }
            // Hyperspace's header: its id, then the flash.
            if (packet->FindFirstSubChunk(CHUNK_REGION_HEADER)) {
                packet->BeginReadChunk(CHUNK_REGION_HEADER);
                int32_t id = -1;
                packet->Read(id);
                packet->Read(flashStart);
                packet->Read(flashDuration);
                for (double& d : flashDirection) packet->Read(d);
                packet->Read(flashIntensity);
                newFlash = true;
                packet->EndReadChunk();
            }
            packet->EndReadChunk();
        }
    } catch (const DataBufferError& e) {
        Trace(TRACE_APP, "World view: frame packet refused, %.60s\n", e.what());
        read = false;
    }
    packet->SetChecked(wasChecked);
    packet->ResetRead();
    return read;
}

// Directional lights of the definition's colours, shining the definition's
// way turned by the region's background orientation, as the background gives
// them at its start; hyperspace and unknown regions have none.
int WorldView::GetRegionLightCount() const {
    int n = 0;
    if (background)
        for (int i = 0; i < M3DBackground::MAX_LIGHTS; ++i) n += background->GetLight(i) != nullptr;
    return n;
}

void WorldView::PlaceCamera(double interpolation) {
    if (newFrame) {
        newFrame = false;
        M3DShip* observer = sceneList.GetObserver();
        if (M3DRenderableComponent* hull = ObserverHull(observer)) {
            camera->SetObserverMatrix(hull->GetBaseTransform());
            camera->SetLinearVelocity(hull->GetLinearVelocity());
            camera->SetLinearAcceleration(hull->GetLinearAcceleration());
            camera->SetAngularVelocity(hull->GetAngularVelocity());
            camera->SetAngularAcceleration(hull->GetAngularAcceleration());
            const double r = hull->GetSphere().radius > 0 ? hull->GetSphere().radius : DEFAULT_RADIUS;
            camera->SetOffset({0, CHASE_UP * r, -CHASE_BACK * r});
        } else {
            camera->SetObserverMatrix(QevDoubleMatrix());
            camera->SetLinearVelocity({0, 0, 0});
            camera->SetLinearAcceleration({0, 0, 0});
            camera->SetAngularVelocity({0, 0, 0});
            camera->SetAngularAcceleration({0, 0, 0});
            camera->SetOffset({0, 0, 0});
        }
    }
    camera->SetViewport(0, 0, 1, 1);
    camera->Extrapolate(interpolation);
}

void WorldView::MakeSpace() {
    if (background) return;
    background.reset(RendererAbstractFactory::CreateBackground());
    background->SetFarClip(BACKGROUND_FAR_CLIP);
    starfield.reset(RendererAbstractFactory::CreateStarfield());
    particles.reset(RendererAbstractFactory::CreateParticles());
    lensFlare = std::make_unique<M3DLensFlare>();
}

void WorldView::Draw(Projector3D* projector, double interpolation) {
    ASSERT(projector);
    itemsDrawn = 0;
    // The scene moves on first: the camera keeps its distance from the
    // observed ship by the ship's sphere.
    M3DMatrixStack stack(16);
    stack.Push(QevDoubleMatrix());
    sceneList.UpdateSphere(interpolation, stack);
    PlaceCamera(interpolation);

    ASSERT(projector->BeginScene());
    {
        M3DRenderState frame(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
        projector->ClearZBuffer();
        const bool normalRegion = region != HYPERSPACE_REGION && region != -1;
        if (normalRegion) {
            MakeSpace();
            lensFlare->SetSpaceRegion(region);
            ASSERT_AS(background->Load(region), "background->Load(srID)");
            background->Draw(camera.get());
            starfield->Draw(camera.get());
        } else if (background) {
            background->SwitchLightsOff();
        }
        const bool inHyperspace = region == HYPERSPACE_REGION;
        if (inHyperspace) {
            if (!hyperSpace) hyperSpace = std::make_unique<M3DHyperSpace>();
            if (newFlash) {
                newFlash = false;
                HyperspaceFlashState flash;
                flash.startTime = flashStart;
                flash.duration = flashDuration;
                flash.direction = {flashDirection[0], flashDirection[1], flashDirection[2]};
                flash.intensity = flashIntensity;
                hyperSpace->StartFlash(flash);
            }
        }
        // Far objects first; the near pass then draws over them on a cleared
        // depth buffer, so close things are never cut by distant ones.
        camera->SetClipPlanes(FAR_PASS_NEAR, FAR_PASS_FAR);
        M3DRenderingList& far = lists[M3DRenderingList::FAR_PASS];
        ASSERT(far.Build(sceneList, *camera, M3DRenderingList::FAR_PASS));
        if (inHyperspace) hyperSpace->PreRender(camera.get());
        ASSERT(far.RenderScene(*camera, M3DRenderingList::FAR_PASS));
        if (inHyperspace) {
            hyperSpace->Render(camera.get());
            hyperSpace->PostRender();
        }
        itemsDrawn += CountItems(far);
        if (normalRegion) lensFlare->TestVisibility(camera.get());
        DrawArt();

        camera->SetClipPlanes(NEAR_PASS_NEAR, NEAR_PASS_FAR);
        M3DRenderingList& near = lists[M3DRenderingList::NEAR_PASS];
        ASSERT(near.Build(sceneList, *camera, M3DRenderingList::NEAR_PASS));
        if (!near.IsEmpty()) {
            projector->ClearZBuffer();
            if (inHyperspace) hyperSpace->PreRender(camera.get());
            ASSERT(near.RenderScene(*camera, M3DRenderingList::NEAR_PASS));
            if (inHyperspace) hyperSpace->PostRender();
            itemsDrawn += CountItems(near);
            if (normalRegion) lensFlare->TestVisibility(camera.get());
        } else {
            camera->Activate();
        }
        DrawArt();
        if (normalRegion) {
            particles->Draw(*camera);
            lensFlare->Render(camera.get());
        }
    }
    ASSERT(projector->EndScene());
    for (M3DRenderingList& list : lists) list.Clear();
    framesDrawn += 1;
}
