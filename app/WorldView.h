#pragma once
// Stand-in: the view of the player's space region as the shell draws it until
// the interface's space-region view exists (the user interface's issue
// replaces it). It keeps the region's scene list in step with each frame
// packet and draws it through the 3D projector: a camera behind the observed
// ship (or at the region's origin while there is none), the scene moved on by
// the frame's interpolation factor, then a far pass and a near pass, each
// collected into a rendering list. Around the scene it draws the space of a
// normal region in the order the space-region view will: the region's
// nebula, the stars, the far pass, the near pass, then the dust and the sun's lens flare. In hyperspace it wraps
// both passes in the look of hyperspace and draws its shells after the far one.
// The packet's world-space art is drawn after each pass.
#include <memory>
#include <vector>

#include "render/scene/M3DRenderingList.h"
#include "render/scene/M3DSceneList.h"
#include "world/ObjId.h"

class M3DBackground;
class M3DCamera;
class M3DHyperSpace;
class M3DModel;
class M3DWorldSpaceArt;
class M3DLensFlare;
class M3DParticles;
class M3DStarfield;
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
    // The nebula is drawn this far out (its depth range while it is drawn).
    static constexpr float BACKGROUND_FAR_CLIP = 1000.0f;
    static constexpr int HYPERSPACE_REGION = 0;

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
    // The space around the scene; null until the first Draw of a region.
    M3DBackground* GetBackground() const { return background.get(); }
    M3DStarfield* GetStarfield() const { return starfield.get(); }
    M3DParticles* GetParticles() const { return particles.get(); }
    M3DLensFlare* GetLensFlare() const { return lensFlare.get(); }
    // The look of hyperspace; null until the first Draw of it.
    M3DHyperSpace* GetHyperSpace() const { return hyperSpace.get(); }
    // The lines and spheres of the last frame packet's art chunk.
    M3DWorldSpaceArt& GetWorldSpaceArt() { return *art; }
    // The unit sphere the art's spheres are drawn with.
    static constexpr const char* SPHERE_MODEL = "unitsphere.mod";
    // The lights of the region drawn: its nebula's, from its definition.
    int GetRegionLightCount() const;

private:
    void PlaceCamera(double interpolation);
    // Makes the space's objects once the model store can give their images.
    void MakeSpace();
    // The art chunk's lines, then its spheres, become the art group's children.
    void ReadArt(RiffDataBuffer* packet);
    void DrawArt();

    M3DSceneList sceneList;
    std::unique_ptr<M3DCamera> camera;
    M3DRenderingList lists[2];
    std::unique_ptr<M3DBackground> background;
    std::unique_ptr<M3DStarfield> starfield;
    std::unique_ptr<M3DParticles> particles;
    std::unique_ptr<M3DLensFlare> lensFlare;
    std::unique_ptr<M3DHyperSpace> hyperSpace;
    std::unique_ptr<M3DWorldSpaceArt> art;
    std::unique_ptr<M3DModel> sphereModel;
    // The flash of the hyperspace region's last header.
    uint32_t flashStart = 0, flashDuration = 0;
    double flashDirection[3] = {0, 0, 0}, flashIntensity = 0;
    bool newFlash = false;
    int region = -1;
    ObjId observerId;
    bool newFrame = false;
    int itemsDrawn = 0;
    int packetsRead = 0;
    int framesDrawn = 0;
};
