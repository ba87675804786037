#pragma once
// Dust around the camera: points that keep fixed places in a lattice
// repeating through space, so that they seem to stand still while the viewer
// moves through them, and wrap round the camera instead of running out.
// Each is one white pixel that fades out with its depth. The lattice comes
// from a generator of its own, never from the simulation's.
#include <cstdint>
#include <vector>

#include "foundation/Vector3d.h"

class M3DCamera;

class M3DParticles {
public:
    explicit M3DParticles(int numPoints);
    virtual ~M3DParticles() = default;
    M3DParticles(const M3DParticles&) = delete;
    M3DParticles& operator=(const M3DParticles&) = delete;

    virtual void Draw(M3DCamera&) {}
    // The sphere round the camera's view volume, in view space.
    void UpdateBounds(M3DCamera& camera);

    int GetPointCount() const { return numPoints; }
    const Vector3d<float>& GetPoint(int i) const { return points[size_t(i)]; }
    const Vector3d<float>& GetCentre() const { return centre; }
    float GetRadius() const { return radius; }

protected:
    int numPoints;
    std::vector<Vector3d<float>> points;
    Vector3d<float> centre{0, 0, 0};
    float radius = 0;
};

class M3DParticlesDX : public M3DParticles {
public:
    static constexpr int COLOR_COUNT = 512;

    explicit M3DParticlesDX(int numPoints);
    void Draw(M3DCamera& camera) override;

    uint32_t GetColor(int i) const { return colors[size_t(i)]; }
    // Points sent in the last Draw, the all-zero first vertex not counted.
    int GetPointsDrawn() const { return pointsDrawn; }

private:
    std::vector<uint32_t> colors;
    int pointsDrawn = 0;
};
