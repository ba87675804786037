#pragma once
// The small views of the heads-up display: the markers that frame selected
// things and the current target in the 3D view, the arrow towards a target,
// the radar, the inertial-flight label, the spectrum display, the damage
// view, and two element views no layer places. Markers draw in screen pixels;
// the elements draw on the unit square mapped onto their rectangle.
#include <cstdint>

#include "ui/core/AppView.h"

class M3DCamera;
class M3DRenderableComponent;
class M3DTexture;

// The camera the markers project with: the space-region view's (set by the
// cockpit every frame; null draws no marker).
M3DCamera* HudMarkerCamera();
void SetHudMarkerCamera(M3DCamera* camera);

// The display-key stepping every instrument shares: 2, 1, 2, 1 ...
int StepDisplayMode(int mode);
bool IsDisplayKeyDown(const AppEvent* event);

class AppSelectorView : public AppView {
public:
    AppSelectorView(int kind, M3DRenderableComponent* component);
    void HandleEvent(AppEvent*) override {}
    void Draw() override;

    // Pixels on a W x H display of the camera's projection; true when the
    // component is not behind the camera.
    bool ProjectToScreen(M3DCamera* cam);

    int GetKind() const { return kind; }
    M3DRenderableComponent* GetComponent() const { return father_component; }
    float GetScreenX() const { return screenX; }
    float GetScreenY() const { return screenY; }
    float GetSize() const { return size; }

protected:
    int kind;
    M3DRenderableComponent* father_component; // the frame's; the marker dies before it
    float screenX = 0, screenY = 0, size = 0;
};

class AppViewSelectorArrow : public AppSelectorView {
public:
    explicit AppViewSelectorArrow(M3DRenderableComponent* component);
    void Draw() override;

    // The arrow's segment from the screen's centre, and whether it points
    // behind (red); false when no arrow is drawn.
    struct Arrow {
        float x1, y1, x2, y2;
        bool behind;
    };
    static bool ComputeArrow(float screenX, float screenY, double viewZ, double W, double H, Arrow* out);
};

class AppViewRadar : public AppView {
public:
    explicit AppViewRadar(const AppNormalizedRect& rect);
    void HandleEvent(AppEvent* event) override;
    void Draw() override;
    int GetMode() const { return mode; }
    void SetMode(int m) { mode = m; }

private:
    int mode = 2;
};

class AppViewVelocityGuage : public AppView {
public:
    explicit AppViewVelocityGuage(const AppNormalizedRect& rect);
    void HandleEvent(AppEvent* event) override;
    void Draw() override;
    int GetMode() const { return mode; }

private:
    M3DTexture* texture = nullptr; // the lock picture, kept but not drawn
    int mode = 2;
};

class AppViewWeaponsChargeIndicator : public AppView {
public:
    explicit AppViewWeaponsChargeIndicator(const AppNormalizedRect& rect);
    void HandleEvent(AppEvent* event) override;
    void Draw() override;
    int GetMode() const { return mode; }

private:
    M3DTexture* texture = nullptr; // the lock picture, kept but not drawn
    int mode = 2;
};

class AppViewInertialFlight : public AppViewGroup {
public:
    explicit AppViewInertialFlight(const AppNormalizedRect& rect);
    void HandleEvent(AppEvent*) override {}
    void Render() override;
    void Draw() override {}
};

class AppViewOscilliscope : public AppView {
public:
    explicit AppViewOscilliscope(const AppNormalizedRect& rect);
    void HandleEvent(AppEvent*) override {}
    void Draw() override;
    void SetSamples(const int16_t samples[32]);
    const int16_t* GetSamples() const { return samples; }

private:
    int16_t samples[32] = {};
};

class AppViewDamage : public AppView {
public:
    AppViewDamage(const AppNormalizedRect& rect, int shipType);
    void HandleEvent(AppEvent* event) override;
    void Draw() override;
    int GetMode() const { return mode; }
    int GetShipType() const { return shipType; }

private:
    int mode = 4;
    int shipType;
    bool pictures; // the game has the indicator's pictures for this type
};
