#pragma once
// The backdrop of a space region: the nebula model its definition names,
// drawn around the camera before anything else, and up to three directional
// lights, the nebula lights, that light the region's things. The nebula may
// turn slowly on the millisecond clock; that clock can be paused.
#include <cstdint>
#include <memory>

#include "foundation/Vector3d.h"

class M3DCamera;
class M3DLight;
class M3DModel;

class M3DBackground {
public:
    static constexpr int INVALID_SPACE_REGION = -1;
    static constexpr int MAX_LIGHTS = 3;

    M3DBackground();
    virtual ~M3DBackground() = default;
    M3DBackground(const M3DBackground&) = delete;
    M3DBackground& operator=(const M3DBackground&) = delete;

    // `explicitly` false toggles the clock (a resumed clock starts again
    // from the definition's orientation); true sets it to `paused`.
    virtual void SetPaused(bool explicitly, bool paused);
    // Draws the nebula, then switches the nebula lights on for the camera.
    virtual void Draw(M3DCamera* camera);
    // True when the region's nebula is (being) loaded.
    virtual bool Load(int regionId);
    virtual void SwitchLightsOff() {}
    // Lets the next Load bring the region's images back.
    virtual void ReleaseTextures() {}
    // Nebula light i (0..2) of the region loaded; null when it has none.
    virtual M3DLight* GetLight(int) const { return nullptr; }

    int GetRegion() const { return region; }
    bool IsPaused() const { return paused; }
    uint32_t GetElapsed() const { return elapsed; }
    float GetScale() const { return scale; }
    // The nebula's size, also the far clip distance while it is drawn.
    void SetScale(float s) { scale = s; }
    void SetFarClip(float s) { scale = s; }
    void SetRotationRate(const Vector3d<double>& degreesPerMs) { rotationRate = degreesPerMs; }

protected:
    float scale = 1.0f;
    int region = INVALID_SPACE_REGION;
    Vector3d<double> rotationRate{0, 0, 0};
    uint32_t startTime;
    uint32_t elapsed = 0;
    bool paused = false;
};

class M3DBackgroundDX : public M3DBackground {
public:
    M3DBackgroundDX();
    ~M3DBackgroundDX() override;

    void SetPaused(bool explicitly, bool paused) override { M3DBackground::SetPaused(explicitly, paused); }
    void Draw(M3DCamera* camera) override;
    bool Load(int regionId) override;
    void SwitchLightsOff() override;
    void ReleaseTextures() override {}

    M3DModel* GetModel() const { return model.get(); }
    M3DLight* GetLight(int i) const override { return i >= 0 && i < MAX_LIGHTS ? lights[i].get() : nullptr; }
    // The nebula's angles (degrees) at the last Draw.
    const Vector3d<double>& GetAngles() const { return angles; }
    // How often a region's nebula was looked for; how often one was missing.
    int GetLoads() const { return loads; }

private:
    std::unique_ptr<M3DModel> model;
    std::unique_ptr<M3DLight> lights[MAX_LIGHTS];
    Vector3d<double> angles{0, 0, 0};
    int loads = 0;
};
