#pragma once
// The light show of a charging jump gate: its warning lights start blinking
// when it is activated, then four rings of glowing flash components light up
// stage after stage, each stage shrinking as it burns; the last stage swells
// and rushes to the gate's flash point before the vortex opens. It follows
// the gate state that every record of the gate's component carries.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Vector3d.h"
#include "render/scene/M3DBehaviour.h"
#include "render/scene/RenderTypeInfo.h"

class M3DRenderableComponent;
class M3DSpriteLightComponent;

class M3DGateFlashBehavior : public M3DBehaviour {
public:
    static constexpr int RINGS = RenderGateFlash::RINGS;
    static constexpr int STAGES = 6;
    // The gate states the records carry.
    enum {
        GATE_IDLE = 0,
        GATE_ACTIVATED = 1,
        GATE_FLASH_1 = 2,
        GATE_FLASH_5 = 6,
        GATE_FLASH_6 = 7,
        GATE_SURGE = 8,
    };
    static constexpr int PHASE_ACTIVATED = -2, PHASE_NONE = -1;

    explicit M3DGateFlashBehavior(const RenderTypeInfo* def);
    ~M3DGateFlashBehavior() override;

    bool AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) override;
    bool ApplyState(const ObjectRenderRecord& c) override;

    int GetPhase() const { return phase; }
    int GetStageFrames() const { return stageFrames; }
    bool IsPositioned() const { return positioned; }
    M3DRenderableComponent* GetFlashComponent(int ring, int stage) const;
    M3DSpriteLightComponent* GetWarningLight(int i) const;
    int GetWarningLightCount() const { return int(warningLights.size()); }
    const Vector3d<double>& GetRestPosition(int ring) const { return restPosition[ring]; }
    const Vector3d<double>& GetSurgeStep(int ring) const { return surgeStep[ring]; }

private:
    void ShrinkStage();
    void Place();
    static void SetSize(M3DRenderableComponent* c, double scale);

    std::unique_ptr<M3DRenderableComponent> components[RINGS][STAGES];
    RenderGateRing rings[RINGS];
    std::vector<std::unique_ptr<M3DSpriteLightComponent>> warningLights;
    int gateState = 0;
    int stageCycles = 1;
    int stageFrames = 0;
    Vector3d<double> flashOffset{0, 0, 0};
    double definitionScale = 1.0;
    Vector3d<double> surgeStep[RINGS] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    Vector3d<double> restPosition[RINGS] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    bool positioned = false;
    int phase = PHASE_NONE;
    double minScale = 0, maxScale = 0, scaleStep = 0;
};
