#pragma once
// Fires: a fire component draws nothing itself; its particle behaviour turns
// the fire's description (up to three layers) into sets of small, short-lived
// models released one after another during a layer's attack time. Each
// particle flies, grows, spins and fades from the fire's place, and starts a
// new life there when its time is up, until its layer's sustain time is
// over. Everything runs on the effect clock (seconds of the platform clock);
// the random values come from four generators of fixed seeds, drawn in a
// fixed order, and the renderer's own generator for the spin of a new life.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/QevDoubleMatrix.h"
#include "foundation/Vector3d.h"
#include "render/scene/M3DBehaviour.h"
#include "render/scene/M3DRenderableComponent.h"

class M3DModel;
class M3DParticleBehaviour;
class M3DSkinRecord;
struct FireDescription;
struct FireEntry;

class M3DParticle : public M3DRenderableComponent {
public:
    M3DParticle();
    ~M3DParticle() override;

    bool AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) override;
    // `now` is the effect clock in seconds: a new life when this one is over,
    // then flight, spin, growth and fade at the particle's age.
    void ExtrapolateAll(double now) override;
    void SelectDetailLevel(M3DCamera& camera) override;
    bool IsInFrustum(M3DCamera& camera) override;
    // The drawn model, chosen once (full model at model level 0, else the
    // sprite model); null when the layer's models cannot be had.
    M3DModel* GetModel() override;
    void UpdateSkin() override;

    void Init(M3DParticleBehaviour* owner, uint32_t layer, const QevDoubleMatrix& orientation,
              const Vector3d<double>& velocity, const Vector3d<double>& acceleration,
              const Vector3d<double>& angularVelocity, double size, double growth, double lifetime,
              double fadeStart, bool allowFade);
    void SetSwitchPoint(float s) { modelSwitchPoints[0] = s; }
    // Hidden once the layer no longer emits, shown while it does.
    void UpdateActive();

    M3DParticleBehaviour* GetBehaviour() const { return owner; }
    uint32_t GetLayer() const { return layer; }
    double GetLifetime() const { return lifetime; }
    double GetBirthTime() const { return birthTime; }
    double GetFadeStart() const { return fadeStart; }
    const Vector3d<double>& GetRoll() const { return GetAngularVelocity(); }

private:
    void LoadModels(const std::string& modelName, const std::string& spriteModelName);
    // Fragments go in through the used texture alone: particles keep no
    // fragment table entries of their own.
    void CollectParticleFragments(M3DRenderingList& list, M3DCamera& camera, M3DModel* model);
    void SetEmissive(double fraction);

    M3DParticleBehaviour* owner = nullptr;
    std::unique_ptr<M3DModel> models[2];
    M3DModel* model = nullptr;
    bool modelsTried = false;
    M3DSkinRecord* skinSets[2] = {};
    bool skinsTried = false;
    double lifetime = 0;
    double birthTime = 0;
    bool allowFade = false;
    uint32_t layer = 0;
    double fadeRate[4] = {};
    double fadeStart = 0;
    double fadeDuration = 0;
};

class M3DParticleBehaviour : public M3DBehaviour {
public:
    static constexpr uint32_t MAX_NO_OF_FIRE_LAYERS = 3;
    // The fire picked for a fire without a record: a fighter's, on a metal hull.
    static constexpr int DEFAULT_FIRE_TYPE = 34;

    // The fire's table offset comes from the record; without one, a fire is
    // picked. An offset of 0 (or one naming no fire) builds no layer.
    explicit M3DParticleBehaviour(const ObjectRenderRecord* record, const RenderTypeInfo* def = nullptr);
    ~M3DParticleBehaviour() override;

    bool AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) override;
    bool ApplyState(const ObjectRenderRecord&) override { return true; }
    // Fetches the description again and starts every layer anew.
    virtual void Restart();
    virtual void AddParticlesToRenderingList(M3DRenderingList& list, M3DCamera& camera);

    // After the fire database was reloaded: the first behaviour drawn
    // restarts; every other fetches its description again at its next draw,
    // so no behaviour keeps a description of the load before.
    static void RequestRestart();
    // How many restarts were requested in the program's life.
    static uint32_t GetRestartRequests();

    bool IsLayerActive(uint32_t layer) const;
    // The layer's names; empty when the layer (or the description) is gone.
    std::string GetLayerModelName(uint32_t layer) const;
    std::string GetLayerSkinName(uint32_t layer) const;
    std::string GetLayerSpriteModelName(uint32_t layer) const;
    std::string GetLayerSpriteSkinName(uint32_t layer) const;
    QevDoubleMatrix GetComponentTransform() const;

    uint32_t GetTableOffset() const { return tableOffset; }
    uint32_t GetCount(uint32_t layer) const { return layer < MAX_NO_OF_FIRE_LAYERS ? count[layer] : 0; }
    M3DParticle* GetParticle(uint32_t layer, uint32_t i) const;
    double GetInterval(uint32_t layer) const { return layer < MAX_NO_OF_FIRE_LAYERS ? interval[layer] : 0; }
    double GetElapsed() const { return elapsed; }
    double GetStartTime() const { return startTime; }
    // Particles of the layer released by the present elapsed time.
    uint32_t Released(uint32_t layer) const;

    // The effect clock in seconds.
    static double Now();

private:
    void Clear();
    void CreateLayer(uint32_t layer, const FireDescription* l);
    const FireDescription* Layer(uint32_t layer) const;

    double startTime = 0;
    uint32_t count[MAX_NO_OF_FIRE_LAYERS] = {};
    std::unique_ptr<M3DParticle*[]> particles[MAX_NO_OF_FIRE_LAYERS];
    bool active[MAX_NO_OF_FIRE_LAYERS] = {true, true, true};
    double delay[MAX_NO_OF_FIRE_LAYERS] = {};
    double attack[MAX_NO_OF_FIRE_LAYERS] = {};
    double sustain[MAX_NO_OF_FIRE_LAYERS] = {};
    double interval[MAX_NO_OF_FIRE_LAYERS] = {};
    double elapsed = 0;
    uint32_t tableOffset = 0;
    std::shared_ptr<const FireEntry> fireData;
    // The restart request this behaviour has seen (see RequestRestart).
    uint32_t requestSeen = 0;
};
