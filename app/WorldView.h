#pragma once
// Stand-in: the view of the player's space region as the shell draws it until
// the interface's space-region view exists (the user interface's issue
// replaces it). It keeps the region's scene list in step with each frame
// packet and draws it through the 3D projector: a camera behind the observed
// ship (or at the region's origin while there is none), the scene moved on by
// the frame's interpolation factor, then a far pass and a near pass, each
// collected into a rendering list. The region's own lights (its definition's
// directional key, fill and back lights) light both passes, as the region's
// background will once it is drawn.
#include <memory>
#include <vector>

#include "render/scene/M3DRenderingList.h"
#include "render/scene/M3DSceneList.h"
#include "world/ObjId.h"

class M3DCamera;
class M3DLight;
class Projector3D;
class RiffDataBuffer;

class WorldView {
public:
    // The two passes' clip planes; they overlap by the near pass's margin.
    static constexpr double NEAR_PASS_NEAR = 0.5, NEAR_PASS_FAR = 105.0;
    static constexpr double FAR_PASS_NEAR = 100.0, FAR_PASS_FAR = 100000.0;
    static constexpr double FIELD_OF_VIEW = 60.0;
    // The camera sits this many observer radii behind and above its ship.
    static constexpr double CHASE_BACK = 4.0, CHASE_UP = 0.8;
    // The radius assumed for a ship whose model gives none.
    static constexpr double DEFAULT_RADIUS = 10.0;

    WorldView();
    ~WorldView();
    WorldView(const WorldView&) = delete;
    WorldView& operator=(const WorldView&) = delete;

    // Brings the scene list in step with the packet's region. A packet
    // without a frame leaves everything as it was; a new region starts an
    // empty scene; a packet the scene list refuses keeps the last good
    // scene. False when the packet held a region that could not be read.
    bool ReadPacket(RiffDataBuffer* packet);
    // Draws the scene at `interpolation` (0 .. 1 of a cycle after the last
    // packet) between the 3D projector's begin and end of scene.
    void Draw(Projector3D* projector, double interpolation);

    M3DSceneList& GetSceneList() { return sceneList; }
    M3DCamera& GetCamera() { return *camera; }
    int GetRegion() const { return region; }
    ObjId GetObserverId() const { return observerId; }
    // What the last Draw drew: the fragments of components entered in
    // either pass.
    int GetItemsDrawn() const { return itemsDrawn; }
    // The lights of the region drawn: those of its definition.
    int GetRegionLightCount() const { return int(regionLights.size()); }

private:
    void PlaceCamera(double interpolation);
    void MakeRegionLights();

    M3DSceneList sceneList;
    std::unique_ptr<M3DCamera> camera;
    M3DRenderingList lists[2];
    std::vector<std::unique_ptr<M3DLight>> regionLights;
    int region = -1;
    ObjId observerId;
    bool newFrame = false;
    int itemsDrawn = 0;
    int packetsRead = 0;
    int framesDrawn = 0;
};
