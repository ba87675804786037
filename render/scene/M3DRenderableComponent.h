#pragma once
// The drawable node of one part of a game object: a ship's hull, a turret, an
// attached effect, a planet. Between two frame packets it moves itself on from
// the velocities of the last one; it chooses a model and a texture level of
// detail from its size on screen (coarser at once, finer only every 32nd
// choice); it keeps its model's skin animation, an optional light and up to
// five behaviours. It is collected into a rendering list, drawn at once, or
// drawn as a tree under the current device state.
#include <cstdint>
#include <memory>

#include "render/scene/M3DExtrapolator.h"

class M3DBehaviour;
class M3DLight;
class M3DModel;
class M3DSkinRecord;
class ObjectRenderRecord;
struct RenderTypeInfo;

class M3DRenderableComponent : public M3DExtrapolator {
public:
    static constexpr uint32_t MAX_NO_OF_BEHAVIOURS = 5;
    static constexpr uint32_t MAX_NO_OF_DETAIL_LEVELS = 5;
    static constexpr uint32_t TOO_SMALL_LEVEL = 5;
    static constexpr uint32_t TEXTURE_LEVELS = 4;
    static constexpr uint32_t LEVEL_REFRESH_PERIOD = 32;

    // State flags.
    static constexpr uint8_t RC_HIDDEN = 0x01;
    static constexpr uint8_t RC_ATTACHMENT = 0x02;
    static constexpr uint8_t RC_BILLBOARD = 0x04;
    static constexpr uint8_t RC_NO_MODEL = 0x08;
    static constexpr uint8_t RC_UNSCALED = 0x20;
    static constexpr uint8_t RC_IN_DEPTH_RANGE = 0x40;
    static constexpr uint8_t RC_EXTRAPOLATE_ALL = 0x80;
    // Older names of the same flags.
    static constexpr uint8_t HIDDEN = RC_HIDDEN;
    static constexpr uint8_t NO_VISIBILITY_TEST = RC_ATTACHMENT;
    static constexpr uint8_t NO_MODEL = RC_NO_MODEL;
    static constexpr uint8_t WORLD_SCALED = RC_UNSCALED;

    // The application events a record's flags raise, for the combat layer.
    static constexpr int EVENT_SELECTED = 7;
    static constexpr int EVENT_TARGETED = 8;

    M3DRenderableComponent();
    // From the type's definition: size, light, behaviours and switch points.
    explicit M3DRenderableComponent(const RenderTypeInfo* def);
    ~M3DRenderableComponent() override;

    bool UpdateSphere(double time, M3DMatrixStack& stack) override;
    bool AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) override;

    virtual int GetFragmentTexture(uint32_t fragment);
    virtual void SelectDetailLevel(M3DCamera& camera);
    // Sets the depth flags; true when the sphere (and, for large or cut
    // spheres, the box) can be seen.
    virtual bool IsInFrustum(M3DCamera& camera);
    // The device's world transform for drawing: relative to the camera, scaled.
    virtual bool Apply(M3DCamera* camera);
    bool Apply(M3DCamera& camera) { return Apply(&camera); }
    virtual bool ApplyState(const ObjectRenderRecord& c);
    virtual void PreDraw() {}
    virtual void PostDraw() {}
    // The model to draw: the one given to the component, else the model
    // store's for the type, level and sub-type (null when there is none).
    virtual M3DModel* GetModel();
    virtual void Draw(M3DCamera& camera);
    virtual void DrawForced(M3DCamera& camera);
    virtual void DrawModel();
    virtual void UpdateSkin();
    virtual void NotifyStateEvents(const ObjectRenderRecord& c);
    void RenderTree(M3DCamera& camera);

    // Keeps `b` in the next slot; a sixth behaviour is refused (and deleted)
    // with a trace line. A null `b` takes a slot but is not counted.
    void AddBehaviour(M3DBehaviour* b);
    uint32_t GetBehaviourCount() const { return behaviour_count; }
    M3DBehaviour* GetBehaviour(uint32_t i) const { return i < MAX_NO_OF_BEHAVIOURS ? behaviours[i] : nullptr; }

    // Gives the component its own model (not owned), drawn in place of the store's.
    void SetModel(M3DModel* m) { ownModel = m; }
    M3DModel* GetOwnModel() const { return ownModel; }
    void SetSkin(uint32_t s) {
        if (s != skinIndex) skinChanged = true;
        skinIndex = s;
    }
    uint32_t GetSkin() const { return skinIndex; }
    uint32_t GetModelLevel() const { return model_level; }
    void SetModelLevel(uint32_t level) { model_level = level; }
    uint32_t GetTextureLevel() const { return texture_level; }
    // The model's radius, when the component's own model has none to give.
    void SetBoundingRadius(float r) {
        modelRadius = r;
        scaleChanged = true;
    }
    float GetRadius() const { return radius; }
    // The component takes the light over, deleting the one it had. A light
    // handed in is placed by whoever handed it; the light of the type's
    // definition moves with the component.
    void SetLight(M3DLight* l);
    M3DLight* GetLight() const { return light.get(); }
    uint8_t GetStateFlags() const { return stateFlags; }
    void SetStateFlags(uint8_t f) { stateFlags = f; }
    void Hide() { stateFlags |= RC_HIDDEN; }
    void Show() { stateFlags &= uint8_t(~RC_HIDDEN); }
    int GetType() const { return type; }
    void SetType(int t) { type = t; }
    uint8_t GetSubType() const { return subType; }
    float GetDepth() const { return depth; }
    uint32_t GetId() const { return id; }
    bool InDepthBand() const { return inPassOverlap; }
    bool InDepthRange() const { return inDepthRange; }
    bool IsModelChanged() const { return modelChanged; }
    const BoundingBox& GetBox() const { return box; }
    void SetBox(const BoundingBox& b) { box = b; }
    M3DSkinRecord* GetSkins() const { return skins.get(); }

    // The model viewer's overrides and the screen manager's load factor,
    // shared by every component.
    struct DetailControls {
        bool switchPointsEdited = false;
        bool forceModelLevel = false;
        int forcedModelLevel = 0;
        bool forceTextureLevel = false;
        int forcedTextureLevel = 0;
        // Above 1, every component chooses coarser levels.
        double lodFactor = 1.0;
    };
    static DetailControls& Controls();

    // Where the application events and spectra of records go (the interface
    // installs them; none by default).
    using StateEventSink = void (*)(int event, M3DRenderableComponent* component);
    using SpectrumSink = void (*)(const ObjectRenderRecord& c);
    static StateEventSink SetStateEventSink(StateEventSink sink);
    static SpectrumSink SetSpectrumSink(SpectrumSink sink);

protected:
    // The model's radius times the scale.
    float ScaledModelRadius();
    // Enters the model's fragments into the list for this pass.
    void CollectFragments(M3DRenderingList& list, M3DCamera& camera, M3DModel* model);
    void RegisterLight(M3DRenderingList& list);
    // Moves a non-attachment to the camera's time; false when it cannot be seen.
    bool PrepareForCollection(M3DCamera& camera);
    void ForEachBehaviour(M3DRenderingList& list, M3DCamera& camera);
    void CollectChildren(M3DRenderingList& list, M3DCamera& camera);
    void BuildSkins(M3DSkinRecord* from);

    uint32_t levelRefreshCounter = 0;
    uint8_t stateFlags = 0;
    int type = -1;
    std::unique_ptr<M3DLight> light;
    M3DBehaviour* behaviours[MAX_NO_OF_BEHAVIOURS] = {};
    uint32_t behaviour_count = 0;
    uint32_t behaviourSlots = 0;
    uint8_t subType = 0;
    uint32_t model_level = 0;
    uint32_t texture_level = 0;
    float modelSwitchPoints[MAX_NO_OF_DETAIL_LEVELS] = {};
    float textureSwitchPoints[TEXTURE_LEVELS] = {};
    float depth = 0;
    bool modelChanged = false;
    bool skinChanged = false;
    bool inDepthRange = false;
    bool inPassOverlap = false;
    std::unique_ptr<M3DSkinRecord> skins;
    uint32_t skinIndex = 0;
    float radius = 0;
    BoundingBox box;
    uint32_t id = 0xFFFFFFFF;

private:
    M3DModel* ownModel = nullptr;
    bool lightFollows = false;
    float modelRadius = 0;
};
