#pragma once
// The renderable scene node: an extrapolating transform that shows a model
// with a skin, may carry a light, and enters its model's fragments into the
// rendering list of each pass that can see it. Detail levels, behaviours and
// the frame records that drive it are added by the world's drawing code.
#include <cstdint>
#include <memory>

#include "render/scene/M3DExtrapolator.h"

class M3DLight;
class M3DModel;

class M3DRenderableComponent : public M3DExtrapolator {
public:
    // State flags.
    static constexpr uint8_t HIDDEN = 0x1;
    static constexpr uint8_t NO_VISIBILITY_TEST = 0x2; // nor extrapolation in the list pass
    static constexpr uint8_t NO_MODEL = 0x8;
    static constexpr uint8_t WORLD_SCALED = 0x20;

    M3DRenderableComponent();
    ~M3DRenderableComponent() override;

    bool UpdateSphere(double time, M3DMatrixStack& stack) override;
    bool AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) override;
    // Sets the depth flags and the camera distance; true when the sphere can be seen.
    virtual bool IsInFrustum(M3DCamera& camera);
    // The device's world transform for drawing: relative to the camera, scaled.
    virtual bool Apply(M3DCamera* camera);

    void SetModel(M3DModel* m) { model = m; } // not owned
    M3DModel* GetModel() const { return model; }
    void SetSkin(uint32_t s) { skin = s; }
    uint32_t GetSkin() const { return skin; }
    int GetModelLevel() const { return modelLevel; }
    void SetModelLevel(int level) { modelLevel = level; }
    void SetBoundingRadius(float r) { boundingRadius = r; }
    // The component takes the light over, deleting the one it had.
    void SetLight(M3DLight* l);
    M3DLight* GetLight() const { return light.get(); }
    uint8_t GetStateFlags() const { return stateFlags; }
    void SetStateFlags(uint8_t f) { stateFlags = f; }
    void Hide() { stateFlags |= HIDDEN; }
    void Show() { stateFlags &= uint8_t(~HIDDEN); }
    float GetDepth() const { return depth; }
    bool InDepthBand() const { return depthBand; }
    bool InDepthRange() const { return inRange; }

private:
    M3DModel* model = nullptr;
    uint32_t skin = 0;
    int modelLevel = 0;
    float boundingRadius = 0;
    std::unique_ptr<M3DLight> light;
    uint8_t stateFlags = 0;
    float depth = 0;
    bool depthBand = false;
    bool inRange = false;
};
