#pragma once
// One component of the frame's scene drawn a second time in a small
// rectangle of the screen, from a camera of the view's own, untextured in a
// flat colour and lit by a headlight: the player's own ship, coloured by its
// hull and seen along its drift in inertial flight, and the current target,
// coloured by its kind. The component belongs to the frame's scene list; the
// view owns its camera, light and material.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/QevDoubleMatrix.h"
#include "ui/core/AppView.h"

class AppViewImage;
class M3DCamera;
class M3DLight;
class M3DMaterial;
class M3DRenderableComponent;

class AppModelView : public AppView {
public:
    static constexpr double FIELD_OF_VIEW = 36.0;
    static constexpr double HALF_FIELD_OF_VIEW = FIELD_OF_VIEW / 2;
    static constexpr double NEAR_CLIP = 2.0, FAR_CLIP = 50000.0;

    // Takes the camera over (null: the subclass makes one later).
    AppModelView(const AppNormalizedRect& rect, M3DRenderableComponent* component, M3DCamera* camera);
    ~AppModelView() override;

    void HandleEvent(AppEvent*) override {}
    void Draw() override;
    virtual void PlaceCamera() {}
    virtual void UpdateMaterial() {}

    // Draws the component at this model level instead of the one its size chooses.
    void SetDetailOverride(bool on, int level);

    M3DRenderableComponent* GetComponent() const { return component; }
    M3DCamera* GetCamera() const { return camera.get(); }
    M3DMaterial* GetMaterial() const { return material.get(); }
    M3DLight* GetLight() const { return light.get(); }
    const QevDoubleMatrix& GetModelMatrix() const { return modelMatrix; }
    bool GetDetailOverride() const { return detailOverride; }
    int GetOverrideLevel() const { return overrideLevel; }

    // The model level a draw forces: the override's, or one from the
    // renderer's level-of-detail scale (the busier the screen, the coarser).
    static int ForcedLevel(bool detailOverride, int overrideLevel, double detailScale);
    // The camera that looks along `forward` at a sphere of `radius` round
    // `centre`, filling the half field of view, `up` as near its up as can be.
    static QevDoubleMatrix LookAlong(Vector3d<double> forward, Vector3d<double> up, const Vector3d<double>& centre,
                                     double radius);
    // How much of the half field of view (across, and up and down) a
    // fitted picture takes: a little room is left at the panel's edges.
    static constexpr double FIT_SHARE = 0.9;
    // The camera with the axes' orientation that sees all the points, as
    // near as it can: aimed at the middle of their extent across the view,
    // and backed off until each falls within FIT_SHARE of the half field of
    // view across and of its height (`aspect`, height over width, times it)
    // up and down, and beyond the near plane.
    static QevDoubleMatrix FitAlong(const QevDoubleMatrix& axes, const std::vector<Vector3d<double>>& points,
                                    double aspect);
    // Where the vertices of the component's model are drawn in the world;
    // empty when it has no model with vertices.
    static std::vector<Vector3d<double>> ModelPoints(M3DRenderableComponent& component);

protected:
    // The camera both views share: field of view, clip planes, viewport on the view.
    void SetUpCamera();
    // Hands the camera `axes` with the position backed off from the component
    // far enough for its sphere to fill the view.
    void PlaceCameraAt(const QevDoubleMatrix& axes);
    // The view's height over its width in pixels, as the camera's projection takes it.
    double PixelAspect() const;

    M3DRenderableComponent* component;
    std::unique_ptr<M3DCamera> camera;
    std::unique_ptr<M3DLight> light;
    std::unique_ptr<M3DMaterial> material;
    QevDoubleMatrix modelMatrix;
    bool detailOverride = false;
    int overrideLevel = 1;
};

class AppModelInertialView : public AppModelView {
public:
    static constexpr uint32_t BLINK_PERIOD = 500; // milliseconds on, then off

    AppModelInertialView(const AppNormalizedRect& rect, M3DRenderableComponent* component);
    ~AppModelInertialView() override;

    void Draw() override;
    void PlaceCamera() override;
    void UpdateMaterial() override;

    // A new component, with the missile-lock picture of its ship type.
    void SetComponent(M3DRenderableComponent* c);
    // The lock picture of a ship type, or null for none.
    static const char* TargetedImageFor(int exactType);

    AppViewImage* GetTargetedImage() const { return targetedImage.get(); }
    bool IsBlinkOn() const { return blinkOn; }
    // How many draws showed the lock picture.
    uint32_t GetTargetedImageDraws() const { return targetedImageDraws; }

private:
    std::unique_ptr<AppViewImage> targetedImage;
    bool blinkOn = false;
    uint32_t nextBlinkTime = 0;
    uint32_t targetedImageDraws = 0;
};

class AppModelTargetingView : public AppModelView {
public:
    AppModelTargetingView(const AppNormalizedRect& rect, M3DRenderableComponent* component,
                          const QevDoubleMatrix& observerMatrix);

    void PlaceCamera() override;
    void UpdateMaterial() override;

    struct GroupColours {
        float diffuse[4], ambient[4];
    };
    // The colours of a display group; white for the groups that have none.
    static GroupColours ColoursOfGroup(int group);

private:
    QevDoubleMatrix observerMatrix;
};
