#pragma once
// The model viewer's 3D pane: one object in front of the nebula of a chosen
// region, lit by a light that rides with the camera and a second fixed one.
// The viewer layer owns the object and the camera matrix and flips the
// switches; the object is drawn in two depth passes like the game's, so a
// big station close up keeps a precise depth range.
#include <memory>

#include "foundation/QevDoubleMatrix.h"
#include "ui/core/AppView.h"

class M3DBackground;
class M3DCamera;
class M3DLight;
class M3DMaterial;
class M3DRenderableComponent;

class AppViewModelViewer : public AppView {
public:
    static constexpr double FIELD_OF_VIEW = 36.0;
    static constexpr double NEAR_PASS_NEAR = 0.5, NEAR_PASS_FAR = 105.0;
    static constexpr double FAR_PASS_NEAR = 100.0, FAR_PASS_FAR = 100000.0;
    static constexpr float BACKGROUND_FAR_CLIP = 1000.0f;
    // Region 0 is hyperspace and has no nebula; the viewer shows 1..171.
    static constexpr int FIRST_REGION = 1, LAST_REGION = 171;
    static constexpr int DEFAULT_REGION = 60;
    static constexpr double NEBULA_TURN_RATE = 0.007; // angle units per millisecond

    AppViewModelViewer(const AppNormalizedRect& rect, M3DRenderableComponent* component,
                       const QevDoubleMatrix& cameraMatrix);
    ~AppViewModelViewer() override;

    void HandleEvent(AppEvent*) override {}
    void Draw() override;

    void SetObject(M3DRenderableComponent* c, const QevDoubleMatrix& m);
    void SetCameraMatrix(const QevDoubleMatrix& m);
    // The camera follows the view's rectangle and the matrix.
    void UpdateCamera();
    void SetSecondaryLightPosition(const Vector3d<double>& p);

    void ToggleCameraLight() { cameraLightOn = !cameraLightOn; }
    void ToggleSecondaryLight() { secondaryLightOn = !secondaryLightOn; }
    void ToggleNebulaLights() { nebulaLightsOn = !nebulaLightsOn; }
    void ToggleObjectHidden() { objectHidden = !objectHidden; }
    void ToggleNebulaDrawn() { nebulaDrawn = !nebulaDrawn; }
    void ToggleDrawMode() { drawMode = !drawMode; }
    bool IsCameraLightOn() const { return cameraLightOn; }
    bool IsSecondaryLightOn() const { return secondaryLightOn; }
    bool AreNebulaLightsOn() const { return nebulaLightsOn; }
    bool IsObjectHidden() const { return objectHidden; }
    bool IsNebulaDrawn() const { return nebulaDrawn; }
    bool IsDrawMode() const { return drawMode; }
    int GetRegion() const { return regionId; }

    void NextRegion();
    void PreviousRegion();
    void RotateNebulaLeft();
    void RotateNebulaRight();
    void StopNebula();

    M3DCamera* GetCamera() const { return camera.get(); }
    M3DBackground* GetBackground() const { return background.get(); }
    M3DRenderableComponent* GetComponent() const { return component; }
    const QevDoubleMatrix& GetCameraMatrix() const { return cameraMatrix; }

    // The setting's region when it names one (1..171), else the default with a trace.
    static int CheckedInitialRegion(int setting);

private:
    void DrawObject(double nearClip, double farClip);

    M3DRenderableComponent* component;
    std::unique_ptr<M3DCamera> camera;
    std::unique_ptr<M3DLight> cameraLight;
    std::unique_ptr<M3DLight> secondaryLight;
    std::unique_ptr<M3DMaterial> material;
    std::unique_ptr<M3DBackground> background;
    QevDoubleMatrix cameraMatrix;
    int regionId = DEFAULT_REGION;
    bool cameraLightOn = true;
    bool secondaryLightOn = false;
    bool nebulaLightsOn = true;
    bool objectHidden = false;
    bool nebulaDrawn = false;
    bool drawMode = false;
};
