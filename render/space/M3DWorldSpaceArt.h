#pragma once
// Marks drawn into the 3D scene: straight lines and spheres, each in a colour
// of its own, children of one art group that a view draws at once for its
// camera after each pass. They live for one frame packet, which carries them
// as line (64-byte) and sphere (48-byte) records inside its art chunk.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/Vector3d.h"
#include "render/scene/Color.h"
#include "render/scene/M3DRenderableComponent.h"

class M3DMaterial;
class M3DModel;

class M3DWorldSpaceArt : public M3DRenderableComponent {
public:
    M3DWorldSpaceArt() = default;
    void SelectDetailLevel(M3DCamera& camera) override;
    // Every point p is drawn at the camera's position minus p.
    bool Apply(M3DCamera* camera) override;
    void DrawModel() override {}
};

class M3DWorldSpaceLine : public M3DRenderableComponent {
public:
    static constexpr size_t RECORD_SIZE = 64;
    // The record's bytes: colour (red, green, blue, alpha), 4 unread, the
    // start and end points as doubles, 8 unread.
    explicit M3DWorldSpaceLine(const uint8_t (&record)[RECORD_SIZE]);
    bool AddToRenderingList(M3DRenderingList&, M3DCamera&) override { return true; }
    bool Apply(M3DCamera*) override { return true; }
    void DrawModel() override;

    const Vector3d<double>& GetStart() const { return start; }
    const Vector3d<double>& GetEnd() const { return end; }
    const ColorRGBA& GetColor() const { return color; }

private:
    Vector3d<double> start{0, 0, 0}, end{0, 0, 0};
    ColorRGBA color{};
};

class M3DWorldSpaceSphere : public M3DRenderableComponent {
public:
    static constexpr size_t RECORD_SIZE = 48;
    // The record's bytes: colour, 4 unread, the centre as doubles, the
    // radius as a double, 8 unread.
    explicit M3DWorldSpaceSphere(const uint8_t (&record)[RECORD_SIZE]);
    ~M3DWorldSpaceSphere() override;
    bool AddToRenderingList(M3DRenderingList&, M3DCamera&) override { return true; }
    void DrawModel() override;

    // The unit sphere every sphere draws (not owned); a sphere drawn while
    // there is none draws nothing and says so once.
    static void SetSphereModel(M3DModel* model) { actualSphere = model; }
    static M3DModel* GetSphereModel() { return actualSphere; }

    const Vector3d<double>& GetCentre() const { return center; }
    double GetRadius() const { return radius; }
    M3DMaterial* GetMaterial() const { return material.get(); }

private:
    Vector3d<double> center{0, 0, 0};
    double radius = 0;
    ColorRGBA color{};
    std::unique_ptr<M3DMaterial> material;
    static M3DModel* actualSphere;
};
