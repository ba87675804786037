#pragma once
// The look of hyperspace: black linear fog and a red ambient light around the
// scene passes, a white lightning light that flickers while the simulation's
// flash window runs, and two large textured shells round the world origin
// spinning slowly in opposite senses. Animation runs on the millisecond
// clock, not on simulation cycles.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/RandomNumberGenerator.h"
#include "foundation/Vector3d.h"
#include "platform/raster/RasterTypes.h"

class M3DCamera;
class M3DLight;
class M3DTexture;

// The flash the hyperspace region announces in its frame header.
struct HyperspaceFlashState {
    uint32_t startTime = 0; // milliseconds of the system clock
    uint32_t duration = 0;
    Vector3d<double> direction{0, 0, 0};
    double intensity = 0;
};

class M3DHyperSpace {
public:
    static constexpr int SLICES = 10, BANDS = 20;
    static constexpr uint32_t VERTICES = SLICES * BANDS * 6;

    M3DHyperSpace();
    virtual ~M3DHyperSpace();
    M3DHyperSpace(const M3DHyperSpace&) = delete;
    M3DHyperSpace& operator=(const M3DHyperSpace&) = delete;

    void StartFlash(const HyperspaceFlashState& state);
    // Around each scene pass: fog, the red ambient light and the flash on.
    void PreRender(M3DCamera* camera);
    // The two shells.
    void Render(M3DCamera* camera);
    // Fog off, the settings' ambient light back, the flash off.
    void PostRender();

    const std::vector<plat::LitVertex>& GetVertices() const { return vertices; }
    M3DLight* GetFlashLight() const { return flashLight.get(); }
    bool IsFlashActive() const { return flashActive; }
    double GetFlashFrequency() const { return flashFrequency; }

private:
    void UpdateFlash();
    void DrawRing(double scale, double rate, const Vector3d<double>& baseAngles);

    double innerScale = 2500.0, outerScale = 4000.0;
    double spinRate = 1.0 / 300.0, outerSpinRate = -1.0 / 300.0;
    uint32_t fogColor = 0;
    float fogStart = 4500.0f, fogEnd = 8000.0f;
    M3DTexture* tex = nullptr;
    std::vector<plat::LitVertex> vertices;
    RandomNumberGenerator random{121, 1908, 2001};
    std::unique_ptr<M3DLight> flashLight;
    Vector3d<float> flashDirection{1, 0, 0};
    float flashIntensity = 0;
    uint32_t flashStart = 0, flashDuration = 0;
    double flashFrequency = 0;
    bool flashActive = false;
};
