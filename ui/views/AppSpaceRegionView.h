#pragma once
// The 3D world of the player's space region, the first child of the combat
// layer: the nebula and the stars, the region's objects in a far and a near
// pass (the depth buffer is cleared between them, so close things are never
// cut by distant ones while each pass keeps a precise depth range), the
// dust and the sun's lens flare, or in hyperspace the look of hyperspace
// around both passes; the world-space art after each pass; and the radar's
// contacts. Everything it draws comes from the application manager; the
// camera follows the observer record of each new packet and is moved on by
// the interpolation factor between packets.
#include <memory>

#include "render/scene/M3DRenderingList.h"
#include "ui/core/AppView.h"

class M3DBackground;
class M3DCamera;
class M3DHyperSpace;
class M3DLensFlare;
class M3DParticles;
class M3DStarfield;

class AppSpaceRegionView : public AppViewGroup {
public:
    static constexpr double FIELD_OF_VIEW = 36.0;
    // The two passes' clip planes; they overlap by 5.
    static constexpr double NEAR_PASS_NEAR = 0.5, NEAR_PASS_FAR = 100.0 + 5.0;
    static constexpr double FAR_PASS_NEAR = 100.0, FAR_PASS_FAR = 100000.0;
    static constexpr float BACKGROUND_FAR_CLIP = 1000.0f;
    static constexpr int HYPERSPACE_REGION = 0;
    static constexpr const char* RADAR_DISH = "cpi0412.bmp";
    static constexpr const char* RADAR_DOT = "wfx1801A.bmp";

    // The camera modes, as the combat layer's camera keys number them.
    enum CameraMode { COCKPIT = 0, FRONT, REAR, LEFT, RIGHT, CHASE, FLYBY };

    AppSpaceRegionView();
    ~AppSpaceRegionView() override;

    void HandleEvent(AppEvent* event) override;
    void Draw() override;

    void SetCameraMode(int mode) { cameraMode = mode; }
    int GetCameraMode() const { return cameraMode; }
    // The nebula's turning stops while the game is paused.
    void SetPaused(bool paused);

    M3DCamera* GetCamera() const { return camera.get(); }
    M3DBackground* GetBackground() const { return background.get(); }
    M3DStarfield* GetStarfield() const { return starfield.get(); }
    M3DParticles* GetParticles() const { return particles.get(); }
    M3DLensFlare* GetLensFlare() const { return lensFlare.get(); }
    M3DHyperSpace* GetHyperSpace() const { return hyperSpace.get(); }
    const M3DRenderingList& GetRenderingList(int pass) const { return renderingLists[pass]; }

private:
    void MakeSpace();

    std::unique_ptr<M3DCamera> camera;
    std::unique_ptr<M3DBackground> background;
    std::unique_ptr<M3DParticles> particles;
    std::unique_ptr<M3DStarfield> starfield;
    std::unique_ptr<M3DLensFlare> lensFlare;
    std::unique_ptr<M3DHyperSpace> hyperSpace;
    M3DRenderingList renderingLists[2]; // near (0), far (1)
    int cameraMode = COCKPIT;
    bool pausedBackground = false;
    bool worldDrawn = false; // the first frame of the world is traced
};
