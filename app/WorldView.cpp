/*
 * Turns frame packets into a drawn 3D region. ReadPacket feeds a packet's observer and region
 * chunks to the scene list and, when the region id changes, empties the scene and rebuilds the
 * lights. Draw moves that scene on by the interpolation factor, places the camera from the
 * observed ship's hull and renders a far and a near list, which it empties again at the end. The
 * newFrame flag links the two: ReadPacket sets it, the next PlaceCamera reloads the camera's
 * motion, and further draws extrapolate from what was loaded.
 */
#include "app/WorldView.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "foundation/FramePacketChunks.h"
#include "foundation/RiffDataBuffer.h"
#include "foundation/Trace.h"
#include "render/projectors/Projector3D.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/M3DRenderableComponent.h"
#include "render/scene/RenderListItems.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"
#include "world/SpaceRegionTables.h"

namespace {

// The first component of the observed ship: the hull whose record carries
// the ship's place and motion.
M3DRenderableComponent* ObserverHull(M3DShip* ship) {
    // Null for no ship, a ship without children or a first child of another type; PlaceCamera then
    // uses its motionless camera.
    if (!ship || ship->GetChildCount() == 0) return nullptr;
    return dynamic_cast<M3DRenderableComponent*>(ship->GetChild(0));
}

// The items below a list entry: one per fragment of a component entered.
int CountItems(const M3DListObject* first) {
    // Counts an entry plus everything below it: two entries, the first with three childless
    // children, give (1 + 3) + 1 = 5.
    int n = 0;
    for (const M3DListObject* o = first; o; o = o->GetNext()) n += 1 + CountItems(o->GetFirstChild());
    return n;
}

// The texture nodes themselves are not counted; counting starts at their children.
int CountItems(const M3DRenderingList& list) {
    int n = 0;
    for (const UsedTexture* t : {list.GetOpaqueList(), list.GetBlendedList()})
        for (const M3DListObject* u = t; u; u = u->GetNext()) n += CountItems(u->GetFirstChild());
    return n;
}

} // namespace

WorldView::WorldView() : camera(RendererAbstractFactory::CreateCamera()) {
    ASSERT(camera);
    camera->SetFieldOfView(FIELD_OF_VIEW);
    camera->SetViewport(0, 0, 1, 1);
    camera->SetClipPlanes(FAR_PASS_NEAR, FAR_PASS_FAR);
    camera->SetViewMode(0);
}

WorldView::~WorldView() {
    regionLights.clear();
    // Written while the scene still has its children, since the line reports their count.
    Dump("World view: %d frame packets read, %d frames drawn; region %d with %u things, %d fragments in the last frame\n",
         packetsRead, framesDrawn, region, sceneList.GetChildCount(), itemsDrawn);
    // The lists are built from the scene's objects, so they are emptied before those objects are
    // deleted, as on a region change.
    for (M3DRenderingList& list : lists) list.Clear();
    sceneList.DeleteChildren();
}

// The checked flag is raised for the length of the read and put back as the caller had it, also
// after a refused packet. A packet without a region chunk returns true and leaves newFrame alone.
bool WorldView::ReadPacket(RiffDataBuffer* packet) {
    ASSERT(packet);
    const bool wasChecked = packet->IsChecked();
    packet->SetChecked(true);
    bool read = true;
    try {
        packet->ResetRead();
        // Read before the region because ProcessBuffer needs the id; without this chunk the
        // previous observer stays in force.
        if (packet->FindFirstChunk(CHUNK_OBSERVER)) {
            packet->BeginReadChunk(CHUNK_OBSERVER);
            packet->Read(observerId);
            packet->EndReadChunk();
        }
        // The search starts from the beginning again, so the region chunk may also stand before
        // the observer chunk.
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
                    MakeRegionLights();
                }
                read = sceneList.ProcessBuffer(packet, observerId);
                newFrame = true;
                packetsRead += 1;
                packet->EndReadChunk();
            }
            packet->EndReadChunk();
        }
    } catch (const DataBufferError& e) {
        // The exception has skipped the EndReadChunk calls; the ResetRead below rewinds the packet
        // all the same. The message is cut to 60 characters.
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
void WorldView::MakeRegionLights() {
    regionLights.clear();
    if (region <= 0 || region >= NUMBER_OF_SPACE_REGIONS) return;
    const SpaceRegionDefinition& def = SpaceRegionDef(region);
    QevDoubleMatrix turn;
    turn.RotateAboutXAxis(def.backgroundAngles.x);
    turn.RotateAboutYAxis(def.backgroundAngles.y);
    turn.RotateAboutZAxis(def.backgroundAngles.z);
    // Keeps the index within the definition's arrays, whatever count the definition gives.
    const unsigned count = std::min(def.numberOfLights, SpaceRegionDefinition::MAX_LIGHTS);
    for (unsigned i = 0; i < count; ++i) {
        std::unique_ptr<M3DLight> light(RendererAbstractFactory::CreateLight());
        // When a light cannot be made, the ones already added stay in use.
        if (!light) return;
        const LightColor& c = def.lightColors[i];
        light->SetType(M3DLight::DIRECTIONAL);
        light->SetColor({c.red, c.green, c.blue, 1.0f});
        light->SetRange(100000);
        // Falloff 1 with attenuation 1, 0, 0 leaves just the constant term, so distance does not
        // dim the light.
        light->SetFalloff(1);
        light->SetAttenuation0(1);
        light->SetAttenuation1(0);
        light->SetAttenuation2(0);
        // Turned and normalised in double precision, then narrowed to float for the light.
        const Vector3d<double> d = def.lightDirections[i].Rotate(turn).Normalized();
        light->SetDirection({float(d.x), float(d.y), float(d.z)});
        regionLights.push_back(std::move(light));
    }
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
            // With the default radius of 10 the offset becomes (0, 8, -40): 0.8 * 10 up and 4 * 10
            // back.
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

void WorldView::Draw(Projector3D* projector, double interpolation) {
    ASSERT(projector);
    itemsDrawn = 0;
    // The scene moves on first: the camera keeps its distance from the
    // observed ship by the ship's sphere.
    M3DMatrixStack stack(16);
    // The root transform has to be on the stack before UpdateSphere walks the scene with it.
    stack.Push(QevDoubleMatrix());
    sceneList.UpdateSphere(interpolation, stack);
    PlaceCamera(interpolation);

    // Scene calls sit inside ASSERT here and below, so the macro must evaluate its argument in
    // every build or nothing is drawn.
    ASSERT(projector->BeginScene());
    {
        // Lives until the closing brace, so it spans both passes and is gone before EndScene.
        M3DRenderState frame(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
        projector->ClearZBuffer();
        // Far objects first; the near pass then draws over them on a cleared
        // depth buffer, so close things are never cut by distant ones.
        camera->SetClipPlanes(FAR_PASS_NEAR, FAR_PASS_FAR);
        M3DRenderingList& far = lists[M3DRenderingList::FAR_PASS];
        ASSERT(far.Build(sceneList, *camera, M3DRenderingList::FAR_PASS));
        // The list gets plain pointers; regionLights keeps ownership, and the lists are emptied
        // before a new region can replace the lights.
        for (const auto& light : regionLights) far.AddLight(light.get());
        ASSERT(far.RenderScene(*camera, M3DRenderingList::FAR_PASS));
        itemsDrawn += CountItems(far);

        // Set before Build, which takes the camera. The ranges 0.5 to 105 and 100 to 100000 share
        // five units, so something at distance 102 lies in both.
        camera->SetClipPlanes(NEAR_PASS_NEAR, NEAR_PASS_FAR);
        M3DRenderingList& near = lists[M3DRenderingList::NEAR_PASS];
        ASSERT(near.Build(sceneList, *camera, M3DRenderingList::NEAR_PASS));
        for (const auto& light : regionLights) near.AddLight(light.get());
        if (!near.IsEmpty()) {
            projector->ClearZBuffer();
            ASSERT(near.RenderScene(*camera, M3DRenderingList::NEAR_PASS));
            itemsDrawn += CountItems(near);
        } else {
            // With no near list to render, the camera is activated directly while it holds the
            // near planes.
            camera->Activate();
        }
    }
    ASSERT(projector->EndScene());
    for (M3DRenderingList& list : lists) list.Clear();
    framesDrawn += 1;
}
