#pragma once
// The lens flare of a region's sun: when the sun is in view and nothing
// covers its pixel, fifteen textured circles strung along the line from the
// sun through the screen centre, and a white glare over the view while the
// sun is near the centre. The sun lies where the region's first light comes
// from, turned as the nebula is at rest.
#include <cstdint>
#include <vector>

#include "foundation/Vector3d.h"

class M3DCamera;
class M3DTexture;

class M3DLensFlare {
public:
    struct FlareCircle {
        double size = 1, offset = 0;
        bool sign = true;
        M3DTexture* tex = nullptr;
    };
    static constexpr int CIRCLES = 15;

    M3DLensFlare();
    virtual ~M3DLensFlare() = default;
    M3DLensFlare(const M3DLensFlare&) = delete;
    M3DLensFlare& operator=(const M3DLensFlare&) = delete;

    void SetSpaceRegion(int regionId);
    // After each pass: the flare is hidden when the sun is off screen or
    // something was drawn over its pixel.
    void TestVisibility(M3DCamera* camera);
    void Render(M3DCamera* camera);

    const Vector3d<double>& GetSunDirection() const { return sunDirection; }
    bool IsVisible() const { return visible; }
    int GetRegion() const { return region; }
    const FlareCircle& GetCircle(int i) const { return circles[size_t(i)]; }
    // What the last Render drew: circles (0 when none) and the glare's alpha
    // (-1 when no glare), and the circles' alpha.
    int GetCirclesDrawn() const { return circlesDrawn; }
    int GetGlareAlpha() const { return glareAlpha; }
    int GetCircleAlpha() const { return circleAlpha; }
    // Where the last Render put circle i, in pixels.
    double GetCircleX(int i) const { return circleX[i]; }
    double GetCircleY(int i) const { return circleY[i]; }

    // Normalised device coordinates and pixels of the sun; false when it is
    // not on screen.
    struct SunOnScreen {
        double nx = 0, ny = 0, px = 0, py = 0;
        double vx = 0, vy = 0, vw = 0, vh = 0;
    };
    bool ProjectSun(M3DCamera* camera, SunOnScreen& out) const;

private:
    Vector3d<double> sunDirection{1, 0, 0};
    std::vector<FlareCircle> circles;
    double edgeFadeStart = 0.85;
    double spreadAngle = 55.0;
    double circleScale = 0.1;
    uint8_t maxAlpha = 128;
    bool glareOn = true;
    double glareRadius = 0.25;
    uint8_t glareMaxAlpha = 128;
    bool visible = true;
    bool hasLights = false;
    int region = -1;
    int circlesDrawn = 0, glareAlpha = -1, circleAlpha = 0;
    double circleX[CIRCLES] = {}, circleY[CIRCLES] = {};
};
