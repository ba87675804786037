#pragma once
// Glowing, camera-facing effects: plasma balls that flicker, sprites that
// turn to the viewer about their own axis, and blinking sprite lights that
// may drive a point light. They run on the effect clock (milliseconds of the
// platform clock) and draw from the renderer's own generator.
#include <cstdint>
#include <memory>
#include <vector>

#include "render/scene/M3DBehaviour.h"
#include "render/scene/M3DRenderableComponent.h"
#include "render/scene/RenderTypeInfo.h"

class M3DPlasmaComponent : public M3DRenderableComponent {
public:
    M3DPlasmaComponent() = default;
    explicit M3DPlasmaComponent(const RenderTypeInfo* def) : M3DRenderableComponent(def) {}
    // A random frame of the fragment's skin at every draw.
    int GetFragmentTexture(uint32_t fragment) override;
};

class M3DPlasmaBehavior : public M3DBehaviour {
public:
    explicit M3DPlasmaBehavior(const RenderTypeInfo* def);
    ~M3DPlasmaBehavior() override;
    bool AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) override;
    // Places both balls at the owner (the list pass does it before collecting them).
    void PlaceBalls();
    M3DPlasmaComponent* GetBall(int i) const { return i >= 0 && i < 2 ? balls[i] : nullptr; }

private:
    M3DPlasmaComponent* balls[2] = {};
    RenderPlasmaBall ballRecords[2];
};

class M3DSpriteBehavior : public M3DBehaviour {
public:
    explicit M3DSpriteBehavior(const RenderTypeInfo* def = nullptr) : M3DBehaviour(def) {}
    bool AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) override;
    void Face(M3DCamera& camera);
};

class M3DSpriteLightComponent : public M3DRenderableComponent {
public:
    M3DSpriteLightComponent(const RenderSpriteLight& record, uint32_t now);
    bool SetOwner(M3DRenderableComponent* owner, uint32_t now);
    // Rides on the owner and sets the brightness of the moment; nothing
    // happens before an owner is known.
    void Update(uint32_t now);

    uint32_t GetPeriod() const { return period; }
    uint32_t GetStartTime() const { return startTime; }
    const RenderSpriteLight& GetRecord() const { return data; }

private:
    bool DrivesLight() const;

    RenderSpriteLight data;
    uint32_t startTime;
    uint32_t period = 0;
    uint32_t phase = 0;
    float brightnessRange = 0;
    M3DRenderableComponent* myOwner = nullptr;
};

class M3DSpriteLightBehavior : public M3DBehaviour {
public:
    explicit M3DSpriteLightBehavior(const RenderTypeInfo* def);
    bool ApplyState(const ObjectRenderRecord& c) override;
    bool AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) override;
    uint32_t GetCount() const { return uint32_t(pSpriteLights.size()); }
    M3DSpriteLightComponent* GetLight(uint32_t i) const { return i < pSpriteLights.size() ? pSpriteLights[i].get() : nullptr; }

private:
    std::vector<std::unique_ptr<M3DSpriteLightComponent>> pSpriteLights;
};

// The renderer's generator of the C library's range (0..32767), for effects only.
int RendererRandom();
