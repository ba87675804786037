#include "ui/core/AppManager.h"

#include <algorithm>
#include <cstring>

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/FramePacketChunks.h"
#include "foundation/RiffDataBuffer.h"
#include "foundation/ThreadQueue.h"
#include "foundation/Trace.h"
#include "foundation/AsyncLoader.h"
#include "platform/input/InputFeed.h"
#include "foundation/ResourceTypes.h"
#include "render/hud/M3DDamageIndicator.h"
#include "render/hud/M3DRadar.h"
#include "render/hud/M3DStripGauges.h"
#include "render/model/M3DModel.h"
#include "render/model/M3DModelResource.h"
#include "render/projectors/Projector2D.h"
#include "render/projectors/Projector3D.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DGroup.h"
#include "render/scene/M3DRenderableComponent.h"
#include "render/scene/M3DSceneList.h"
#include "render/space/M3DWorldSpaceArt.h"
#include "ui/core/AppOverlay.h"
#include "ui/core/AppRootView.h"
#include "ui/core/AppViewLayer.h"
#include "ui/views/AppViewImage.h"

namespace {

AppManager* appManager = nullptr;

// The observed ship's first component: the hull whose record carries the
// ship's place and motion.
M3DRenderableComponent* ObserverComponent(M3DSceneList* list) {
    M3DShip* ship = list ? list->GetObserver() : nullptr;
    if (!ship || ship->GetChildCount() == 0)
        return nullptr;
    return dynamic_cast<M3DRenderableComponent*>(ship->GetChild(0));
}

// The observed ship's own size: its model's radius at its scale (0 until
// the model is there). The scene's sphere round it also takes in what it
// carries, such as the fires of a hit, many times larger.
double OwnRadius(M3DRenderableComponent* component) {
    M3DModel* model = ModelResource() ? component->GetModel() : nullptr;
    return model ? model->GetRadius() * component->GetScale() : 0.0;
}

// The layer each mode starts in.
AppViewEnum StartLayer(ApplicationMode mode) {
    switch (mode) {
    case APPLICATIONMODE_FULL: return APPVIEW_MAIN_MENU;
    case APPLICATIONMODE_COMBAT: return APPVIEW_COMBAT;
    case APPLICATIONMODE_NETWORK: return APPVIEW_NETWORK;
    case APPLICATIONMODE_AUTOSTART: return APPVIEW_AUTOSTART;
    case APPLICATIONMODE_VIEWER: return APPVIEW_VIEWER;
    case APPLICATIONMODE_LAYOUT: return APPVIEW_LAYOUT_EDITOR;
    default: ReleaseFatal("unsupported INI files setting for ApplicationMode");
    }
}

} // namespace

AppManager* TheAppManager() {
    ASSERT(appManager);
    return appManager;
}

FlightPath::FlightPath(int maxSteps) : maxSteps(maxSteps), headStep(new Step) {
    ASSERT(headStep);
    headStep->prev = headStep->next = headStep;
}

FlightPath::~FlightPath() {
    Clear();
    delete headStep;
}

void FlightPath::Clear() {
    for (Step* s = headStep->next; s != headStep;) {
        Step* next = s->next;
        delete s;
        s = next;
    }
    headStep->prev = headStep->next = headStep;
    count = 0;
}

void FlightPath::AddStep(const QevDoubleMatrix& matrix) {
    Step* step;
    if (count >= maxSteps) {
        step = headStep->next;
        step->prev->next = step->next;
        step->next->prev = step->prev;
    } else {
        step = new Step;
        ASSERT(step);
        count += 1;
    }
    step->matrix = matrix;
    step->prev = headStep->prev;
    step->next = headStep;
    headStep->prev->next = step;
    headStep->prev = step;
}

AppManager::AppManager(AppOverlay* overlay)
    : overlay(overlay), info(new AppRegionInfo[NUMBER_OF_SPACE_REGIONS]), worldArt(std::make_unique<M3DWorldSpaceArt>()),
      flightPath(FLIGHT_PATH_STEPS) {
    appManager = this;
    AppView::appManager = this;
    threadQueue = new ThreadQueue(THREAD_APP);
    int w = 640, h = 480;
    if (HasProjector2D())
        TheProjector2D()->GetScreenSize(&w, &h);
    AppNormalizedRect::InitRectStack(w, h, 0, 0, RECT_STACK_SIZE);
    rootView = new AppRootView(this);
    rootView->RequestPush(APPVIEWLAYER_SYSTEM);
    rootView->RequestPush(StartLayer(TheApplicationSettings().GetApplicationMode()));
}

AppManager::~AppManager() {
    mouseCursor.reset();
    delete rootView;
    rootView = nullptr;
    // The renderer's shared instruments hold pictures of the model resource
    // they were first drawn with; the next game may come with another.
    ReleaseTheRadar();
    ReleaseTheDamageIndicator();
    ReleaseTheVelocityGuage();
    ReleaseTheWeaponsChargeIndicator();
    worldArt->DeleteChildren();
    if (M3DCameraView::GetCameraPath() == cameraPath.data())
        M3DCameraView::SetCameraPath(nullptr);
    if (M3DWorldSpaceSphere::GetSphereModel() == sphereModel.get())
        M3DWorldSpaceSphere::SetSphereModel(nullptr);
    AppNormalizedRect::ReleaseRectStack();
    delete threadQueue;
    threadQueue = nullptr;
    info.reset();
    if (AppView::appManager == this)
        AppView::appManager = nullptr;
    if (appManager == this)
        appManager = nullptr;
}

void AppManager::PostMessage(int type, intptr_t param1, int param2, int param3) {
    ASSERT(threadQueue);
    threadQueue->PostEvent(type, param1, param2, param3);
}

void AppManager::PostBindings(const InputBindingTable& table) {
    if (overlay)
        overlay->PostBindings(table);
}

void AppManager::PreloadModels(const void* table, int size) {
    using Table = uint8_t[M3DModelResource::NUMBER_OF_EXACT_TYPES][M3DModelResource::PRELOAD_SUBTYPES];
    // The table is the simulation's: one byte for every type and sub-type.
    if (!table || size != int(sizeof(Table))) {
        Trace(TRACE_ALWAYS, "APP: a heads-up table of %d bytes, not %d; nothing preloaded\n", size,
              int(sizeof(Table)));
        return;
    }
    M3DModelResource* store = ModelResource();
    if (!store)
        return; // tools and tests without a model store
    store->PreloadTypes(*static_cast<const Table*>(table));
}

void AppManager::ProcessEvents() {
    ASSERT(rootView);
    rootView->ProcessQueue(threadQueue);
}

// Frame packets come from our own simulation, but a chunk that does not
// read as written drops that packet's rest, not the program.
void AppManager::ProcessPacket(RiffDataBuffer* os) {
    ASSERT(os);
    const bool wasChecked = os->IsChecked();
    os->SetChecked(true);
    try {
        os->ResetRead();
        if (os->FindFirstChunk(CHUNK_OBSERVER)) {
            os->BeginReadChunk(CHUNK_OBSERVER);
            os->Read(observerShipId);
            os->EndReadChunk();
        }
        os->ResetRead();
        if (os->FindFirstChunk(CHUNK_REGION))
            ReadRegions(os);
        os->ResetRead();
        if (os->FindFirstChunk(CHUNK_COCKPIT)) {
            os->BeginReadChunk(CHUNK_COCKPIT);
            std::memcpy(&cockpitInfo, os->ReadData(sizeof cockpitInfo), sizeof cockpitInfo);
            os->EndReadChunk();
        }
        notice.clear();
        os->ResetRead();
        if (os->FindFirstChunk(CHUNK_NOTICE))
            ReadNotice(os);
        worldLines.clear();
        worldSpheres.clear();
        worldArt->DeleteChildren();
        os->ResetRead();
        if (os->FindFirstChunk(CHUNK_WORLD_ART))
            ReadWorldArt(os);
    } catch (const DataBufferError& e) {
        Trace(TRACE_APP, "frame packet refused, %.60s\n", e.what());
    }
    os->SetChecked(wasChecked);
    os->ResetRead();
    if (overlay)
        overlay->RestoreState(os);
    os->ResetRead();
    packetSeen = true;
    newFrame = true;
    packetsProcessed += 1;
}

void AppManager::ReadNotice(RiffDataBuffer* os) {
    os->BeginReadChunk(CHUNK_NOTICE);
    uint32_t length = 0;
    os->Read(length);
    if (length > MAX_NOTICE_LENGTH) {
        Trace(TRACE_APP, "frame packet notice of %u characters ignored\n", length);
    } else {
        const auto* text = static_cast<const char*>(os->ReadData(length));
        notice.assign(text, length);
    }
    os->EndReadChunk();
}

void AppManager::ReadRegions(RiffDataBuffer* os) {
    // The cockpit drops last frame's markers before the scene is read.
    AppEvent coming(APPEVENT_SCENE_COMING, APPEVENT_TO_OWNER, 0);
    rootView->SendEvent(&coming, APPVIEW_COMBAT);
    os->BeginReadChunk(CHUNK_REGION);
    for (bool found = os->FindFirstSubChunk(CHUNK_REGION_OBJECTS); found;
         found = os->FindNextSubChunk(CHUNK_REGION_OBJECTS))
        ReadRegion(os);
    os->EndReadChunk();
    os->ResetRead();
    os->FindFirstChunk(CHUNK_REGION);
    os->BeginReadChunk(CHUNK_REGION);
    if (os->FindFirstSubChunk(CHUNK_REGION_HEADER)) {
        os->BeginReadChunk(CHUNK_REGION_HEADER);
        int32_t id = -1;
        os->Read(id);
        // Only hyperspace has a header: the gate's flash.
        if (id == 0) {
            HyperspaceFlashState flash;
            os->Read(flash.startTime);
            os->Read(flash.duration);
            os->Read(flash.direction.x);
            os->Read(flash.direction.y);
            os->Read(flash.direction.z);
            os->Read(flash.intensity);
            hyperspace = flash;
        } else {
            Trace(TRACE_APP, "region header of region %d ignored\n", id);
        }
        os->EndReadChunk();
    }
    os->EndReadChunk();
}

void AppManager::ReadRegion(RiffDataBuffer* os) {
    os->BeginReadChunk(CHUNK_REGION_OBJECTS);
    int32_t id = INVALID_SPACE_REGION;
    os->Read(id);
    if (id <= INVALID_SPACE_REGION || id >= NUMBER_OF_SPACE_REGIONS) {
        Trace(TRACE_APP, "frame packet names region %d, not read\n", id);
        os->EndReadChunk();
        return;
    }
    playerSpaceRegionID = id;
    AppRegionInfo& region = info[id];
    std::memset(region.spectrumSums, 0, sizeof region.spectrumSums);
    std::memset(region.spectrumCounts, 0, sizeof region.spectrumCounts);
    region.spectrumMax = 0;
    if (!region.sceneList) {
        region.sceneList = std::make_unique<M3DSceneList>();
        Trace(TRACE_APP, "creating SceneList for SR %d\n", id);
    }
    if (!region.sceneList->ProcessBuffer(os, observerShipId))
        Trace(TRACE_APP, "region %d: scene not read: %s\n", id, region.sceneList->GetLastError().c_str());
    if (observerOverride)
        region.sceneList->UseObserverOverride();
    AppRegionObserverInfo& obs = region.observer;
    if (M3DRenderableComponent* component = ObserverComponent(region.sceneList.get())) {
        obs.transform = component->GetBaseTransform();
        obs.linearVelocity = component->GetLinearVelocity();
        obs.linearAcceleration = component->GetLinearAcceleration();
        obs.angularVelocity = component->GetAngularVelocity();
        obs.angularAcceleration = component->GetAngularAcceleration();
        // No ship definition gives an eye or a viewing distance yet: every
        // outside camera keeps the ship's own size away from it, whatever
        // burns on it. Until the model is there the scene's sphere round it
        // stands in.
        const double radius = OwnRadius(component);
        const double sphere = component->GetSphere().radius;
        obs.viewDistance = radius > 0 ? radius : sphere > 0 ? sphere : DEFAULT_VIEW_DISTANCE;
        if (overlay)
            overlay->SetObserverTransform(obs.transform);
        if (observerShipId != pathObserver || id != pathRegion) {
            // A new ship, the same one in another region, or made alive
            // again: the path flown so far is elsewhere, and the chase
            // camera would sweep across the region from it.
            StartFlightPath(obs);
            pathObserver = observerShipId;
            pathRegion = id;
        } else {
            flightPath.AddStep(obs.transform);
        }
        UpdateCameraPath(obs);
        observerGone = false;
        if (revivalPending) {
            revivalPending = false;
            rootView->EndDeathTint();
        }
    } else {
        obs.linearVelocity = obs.linearAcceleration = {0, 0, 0};
        obs.angularVelocity = obs.angularAcceleration = {0, 0, 0};
        obs.eyeOffset = {0, 0, 0};
        // Nothing to follow (the ship is gone): the chase camera holds still
        // where it was, looking at where the ship was last seen.
        observerGone = true;
        if (flightPath.GetCount() > 0 && id == pathRegion)
            UpdateCameraPath(obs);
    }
    os->EndReadChunk();
}

// The ship is taken to have come at its present velocity (one packet's way
// a step), so that the chase camera starts where steady flight would have
// put it: behind the ship, looking at it.
void AppManager::StartFlightPath(const AppRegionObserverInfo& obs) {
    flightPath.Clear();
    for (int k = FLIGHT_PATH_STEPS - 1; k >= 0; --k) {
        QevDoubleMatrix before = obs.transform;
        before.SetTranslation(obs.transform.Translation() - obs.linearVelocity * double(k));
        flightPath.AddStep(before);
    }
}

bool AppManager::PlayerAliveAgain() {
    pathObserver = ObjId();
    if (observerGone) {
        revivalPending = true;
        return false;
    }
    revivalPending = false;
    if (flightPath.GetCount() > 0 && pathRegion > INVALID_SPACE_REGION && pathRegion < NUMBER_OF_SPACE_REGIONS) {
        StartFlightPath(info[pathRegion].observer);
        UpdateCameraPath(info[pathRegion].observer);
    }
    return true;
}

// The chase camera keeps CHASE_DISTANCE ship sizes behind its ship along the
// way the ship flew, whatever its speed, so that the ship keeps its size on
// screen and the camera swings round behind it through a turn. Its eye for
// this packet is that far back along the flight path from the newest step;
// where the path is shorter (a slow or still ship), straight on behind its
// oldest step. The camera moves the ship on between packets by its velocity
// and acceleration (t and t squared); the eye moves with it, the path's
// next nodes being where it is one and two packets on. The path the view
// reads: an unused head node, then those three.
void AppManager::UpdateCameraPath(const AppRegionObserverInfo& obs) {
    const FlightPath::Step* head = flightPath.GetHead();
    const FlightPath::Step* step = head->prev;
    Vector3d<double> eye = step != head ? step->matrix.Translation() : obs.transform.Translation();
    double left = CHASE_DISTANCE * obs.viewDistance;
    for (; step != head && step->prev != head && left > 0; step = step->prev) {
        const Vector3d<double> to = step->prev->matrix.Translation();
        const double length = (to - eye).Length();
        if (length >= left) {
            eye += (to - eye) * (left / length);
            left = 0;
        } else {
            eye = to;
            left -= length;
        }
    }
    if (left > 0) {
        const Vector3d<double> ahead = (step != head ? step->matrix : obs.transform).ZAxis();
        if (!ahead.IsNegligable())
            eye -= ahead.Normalized() * left;
    }
    cameraPath.assign(4, M3DCameraPathNode());
    for (size_t n = 1; n < cameraPath.size(); ++n) {
        const double t = double(n - 1);
        cameraPath[n].matrix = obs.transform;
        cameraPath[n].matrix.SetTranslation(eye + obs.linearVelocity * t + obs.linearAcceleration * (t * t));
    }
    for (size_t n = 0; n + 1 < cameraPath.size(); ++n) cameraPath[n].next = &cameraPath[n + 1];
    M3DCameraView::SetCameraPath(cameraPath.data());
}

// Lines first, then spheres; each record is one mark of its exact size.
void AppManager::ReadWorldArt(RiffDataBuffer* os) {
    for (int kind : {int(CHUNK_WORLD_LINE), int(CHUNK_WORLD_SPHERE)}) {
        os->ResetRead();
        os->FindFirstChunk(CHUNK_WORLD_ART);
        os->BeginReadChunk(CHUNK_WORLD_ART);
        for (bool found = os->FindFirstSubChunk(kind); found; found = os->FindNextSubChunk(kind)) {
            os->BeginReadChunk(kind);
            if (kind == CHUNK_WORLD_LINE) {
                uint8_t record[M3DWorldSpaceLine::RECORD_SIZE];
                std::memcpy(record, os->ReadData(sizeof record), sizeof record);
                WorldSpaceLine line;
                std::memcpy(&line.colour, record, 4);
                std::memcpy(&line.start, record + 8, 24);
                std::memcpy(&line.end, record + 32, 24);
                worldLines.push_back(line);
                worldArt->AddChild(new M3DWorldSpaceLine(record));
            } else {
                uint8_t record[M3DWorldSpaceSphere::RECORD_SIZE];
                std::memcpy(record, os->ReadData(sizeof record), sizeof record);
                WorldSpaceSphere sphere;
                std::memcpy(&sphere.colour, record, 4);
                std::memcpy(&sphere.centre, record + 8, 24);
                std::memcpy(&sphere.radius, record + 32, 8);
                std::memcpy(&sphere.detail, record + 40, 4);
                worldSpheres.push_back(sphere);
                worldArt->AddChild(new M3DWorldSpaceSphere(record));
            }
            os->EndReadChunk();
        }
        os->EndReadChunk();
    }
}

void AppManager::Render(double interpolation) {
    ASSERT(rootView);
    // Drawn from the first frame: modes whose simulation is not running yet
    // still show their layers and the overlay.
    if (overlay) {
        overlay->StartFrame();
        overlay->UpdateRenderCounters();
    }
    rootView->Render(interpolation);
    RenderMouseCursor();
    if (overlay) {
        overlay->UpdateFrameStats();
        if (screenshotRequested && !screenshotAfterOverlay) {
            overlay->SaveScreenShot();
            screenshotRequested = false;
        }
        overlay->DrawTraceSurf();
        overlay->DrawScreenTabs();
        if (screenshotRequested && screenshotAfterOverlay) {
            overlay->SaveScreenShot();
            screenshotRequested = screenshotAfterOverlay = false;
        }
        overlay->Flip();
    }
    newFrame = false;
    framesRendered += 1;
}

M3DSceneList* AppManager::GetPlayerSceneList() {
    ASSERT(playerSpaceRegionID < NUMBER_OF_SPACE_REGIONS);
    if (playerSpaceRegionID <= INVALID_SPACE_REGION)
        return nullptr;
    return info[playerSpaceRegionID].sceneList.get();
}

AppRegionObserverInfo& AppManager::GetPlayerRegionInfo() {
    ASSERT(playerSpaceRegionID > INVALID_SPACE_REGION);
    ASSERT(playerSpaceRegionID < NUMBER_OF_SPACE_REGIONS);
    return info[playerSpaceRegionID].observer;
}

const AppRegionInfo& AppManager::GetRegionInfo(int region) const {
    ASSERT(region > INVALID_SPACE_REGION && region < NUMBER_OF_SPACE_REGIONS);
    return info[region];
}

void AppManager::MarkObserverForCockpit() {
    ASSERT(playerSpaceRegionID > INVALID_SPACE_REGION);
    ASSERT(playerSpaceRegionID < NUMBER_OF_SPACE_REGIONS);
    if (M3DRenderableComponent* c = ObserverComponent(GetPlayerSceneList()))
        c->SetStateFlags(uint8_t(c->GetStateFlags() | 0x08));
}

void AppManager::MarkObserverForOutside() {
    ASSERT(playerSpaceRegionID > INVALID_SPACE_REGION);
    ASSERT(playerSpaceRegionID < NUMBER_OF_SPACE_REGIONS);
    if (M3DRenderableComponent* c = ObserverComponent(GetPlayerSceneList()))
        c->SetStateFlags(uint8_t(c->GetStateFlags() & ~0x01));
}

// The spheres are drawn with the pack's unit sphere, loaded when first needed.
void AppManager::RenderWorldSpaceArt(M3DCamera* camera) {
    if (!HasProjector3D() || !camera || worldArt->GetChildCount() == 0)
        return;
    if (!sphereModel && !worldSpheres.empty()) {
        AsyncIO* io = AsyncIO::TheAsyncIO();
        if (io && io->FindIndex(MODEL_RES, SPHERE_MODEL) != -1) {
            sphereModel = std::make_unique<M3DModel>();
            sphereModel->SetName(SPHERE_MODEL);
            sphereModel->MoveToMemory();
            M3DWorldSpaceSphere::SetSphereModel(sphereModel.get());
        }
    }
    worldArt->RenderTree(*camera);
}

M3DCamera* AppManager::GetCombatCamera() {
    AppViewLayer* cl = rootView->FindLayer(APPVIEW_COMBAT);
    ASSERT(cl);
    AppEvent query(APPEVENT_CAMERA_QUERY, APPEVENT_IMMEDIATE, static_cast<void*>(nullptr));
    rootView->SendEvent(&query, APPVIEW_COMBAT);
    M3DCamera* cam = static_cast<M3DCamera*>(query.data.asPointer);
    ASSERT(cam);
    return cam;
}

void AppManager::AddSpectrum(const int16_t newSpectrum[32]) {
    ASSERT(newSpectrum);
    ASSERT(playerSpaceRegionID < NUMBER_OF_SPACE_REGIONS);
    if (playerSpaceRegionID <= INVALID_SPACE_REGION)
        return;
    AppRegionInfo& r = info[playerSpaceRegionID];
    for (int b = 0; b < 32; ++b) {
        const int16_t v = newSpectrum[b];
        if (v == 0)
            continue;
        r.spectrumSums[b] = int16_t(uint16_t(r.spectrumSums[b]) + uint16_t(v));
        if (v > r.spectrumMax)
            r.spectrumMax = v;
        r.spectrumCounts[b] += 1;
    }
}

void AppManager::SetPlayerScores(const void* records, int recordSize, int n) {
    if (!records || recordSize < int(2 * sizeof(int32_t)) || n <= 0)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(records);
    for (int i = 0; i < std::min(n, MAX_PLAYERS); ++i)
        std::memcpy(players[i].score, bytes + size_t(i) * size_t(recordSize), sizeof players[i].score);
}

const char* AppManager::SetPlayerName(int i, const char* name) {
    ASSERT(i >= 0);
    ASSERT(i < MAX_PLAYERS);
    ASSERT(name);
    std::strncpy(players[i].name, name, PLAYER_NAME_SIZE - 1);
    players[i].name[PLAYER_NAME_SIZE - 1] = '\0';
    return players[i].name;
}

const char* AppManager::GetPlayerName(int i) const {
    ASSERT(i >= 0);
    ASSERT(i < MAX_PLAYERS);
    return players[i].name;
}

const int32_t* AppManager::GetPlayerScore(int i) const {
    ASSERT(i >= 0);
    ASSERT(i < MAX_PLAYERS);
    return players[i].score;
}

// The cursor's place, inside the screen. The desktop's pointer is hidden
// over the game and the cursor stands where it is: motion summed from a start
// of our own would leave it elsewhere than the player points (and clicks),
// as the pointer enters and leaves a window. Without a pointer (scripted
// input) the motion moves it.
void AppManager::UpdateMouseCursor(int dx, int dy) {
    if (!cursorVisible)
        return;
    const double w = AppNormalizedRect::GetScreenWidth(), h = AppNormalizedRect::GetScreenHeight();
    if (w <= 0 || h <= 0)
        return;
    int32_t px = 0, py = 0;
    if (plat::InputFeed::PointerPosition(&px, &py)) {
        mouseX = std::clamp(px / w, 0.0, 1.0);
        mouseY = std::clamp(py / h, 0.0, 1.0);
        return;
    }
    mouseX = std::clamp(mouseX + dx / w, 0.0, 1.0);
    mouseY = std::clamp(mouseY + dy / h, 0.0, 1.0);
}

// Over every layer, in a scene of its own, while the top layer wants it.
// The picture is the game's: without a model resource there is none.
void AppManager::RenderMouseCursor() {
    if (!cursorVisible || !HasProjector3D() || !ModelResource())
        return;
    if (!mouseCursor)
        mouseCursor = std::make_unique<AppMouseCursor>(mouseX, mouseY);
    mouseCursor->SetPosition(mouseX, mouseY);
    if (!mouseCursor->GetTexture())
        return;
    Projector3D* projector = TheProjector3D();
    if (!projector->BeginScene())
        return;
    mouseCursor->Render();
    projector->EndScene();
}
