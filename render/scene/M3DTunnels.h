#pragma once
// The flash of a hyperspace vortex, and wire-frame tunnels.
//
// Each time another ship is sent into a vortex, a white camera-facing flash
// with a point light shows 50 units along the vortex's own z axis: it grows
// over eight render records, shrinks over eight more and vanishes.
//
// A tunnel is a straight green wire tube between two points (a line along it
// and a circle every 500 units); a spline tunnel is a curved one, built of
// straight pieces that grow from both ends toward each other. Tunnels draw
// only when their tree is drawn at once (RenderTree): they add nothing to a
// rendering list.
#include <cstdint>
#include <memory>

#include "foundation/Vector3d.h"
#include "render/scene/M3DBehaviour.h"
#include "render/scene/M3DRenderableComponent.h"

class M3DVortexBehavior : public M3DBehaviour {
public:
    // The model of the flash in the attachment tables.
    static constexpr int FLASH_TYPE = 17;
    // The type whose definition gives the flash its size.
    static constexpr int VORTEX_EXACT_TYPE = 65;
    static constexpr double FLASH_DISTANCE = 50.0;
    static constexpr int GROWING_RECORDS = 8, FLASH_RECORDS = 16;

    explicit M3DVortexBehavior(const RenderTypeInfo* def);
    ~M3DVortexBehavior() override;

    bool AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) override;
    bool ApplyState(const ObjectRenderRecord& c) override;
    // Starts the flash again at the vortex's present place.
    void StartFlash();

    M3DRenderableComponent* GetFlash() const { return flash.get(); }
    int GetFlashCycle() const { return flashCycle; }
    bool IsFlashVisible() const { return flashVisible; }

private:
    std::unique_ptr<M3DRenderableComponent> flash;
    int flashCycle = 0;
    uint32_t lastJumpCount = 0;
    bool flashVisible = false;
};

class M3DTunnel : public M3DRenderableComponent {
public:
    static constexpr double RING_SPACING = 500.0;
    static constexpr int RING_SEGMENTS = 24;

    // Both points in the owner's frame.
    M3DTunnel(const Vector3d<double>& from, const Vector3d<double>& to, double radius);
    bool AddToRenderingList(M3DRenderingList&, M3DCamera&) override { return true; }
    void DrawModel() override;

    double GetLength() const { return length; }
    double GetTubeRadius() const { return tubeRadius; }
    const Vector3d<double>& GetFrom() const { return from; }
    const Vector3d<double>& GetTo() const { return to; }

private:
    Vector3d<double> from, to;
    double length;
    double tubeRadius;
};

class M3DSplineTunnel : public M3DRenderableComponent {
public:
    static constexpr double PIECE_RADIUS = 100.0;
    // Each piece covers this share of the gap left; building stops when the
    // gap is at most this share of the first.
    static constexpr double STEP_SHARE = 0.05;

    M3DSplineTunnel(const Vector3d<double>& start, const Vector3d<double>& end, const Vector3d<double>& startDirection,
                    const Vector3d<double>& endDirection);
    bool AddToRenderingList(M3DRenderingList&, M3DCamera&) override { return true; }
    void DrawModel() override {}
};
