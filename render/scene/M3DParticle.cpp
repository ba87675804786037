/*
 * Runs a fire from its description to the rendering list. A draw of the behaviour reads the clock,
 * settles a pending restart, works out how many particles of each layer are out and draws those.
 * Each particle then computes its place, spin, scale and fade from its age alone, tests itself
 * against the camera and adds its model's fragments. Models and skins are fetched late, through
 * the layer names the owner gives. The behaviour owns its particles and they point back to it,
 * while the random generators and the restart request are shared by all behaviours.
 */
#include "render/scene/M3DParticle.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "foundation/AssertAs.h"
#include "foundation/AsyncLoader.h"
#include "foundation/Geometry.h"
#include "foundation/RandomNumberGenerator.h"
#include "foundation/ResourceTypes.h"
#include "foundation/Trace.h"
#include "objects/FireDatabase.h"
#include "platform/sys/Clock.h"
#include "render/model/M3DMaterial.h"
#include "render/model/M3DModel.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DSkin.h"
#include "render/model/M3DTexture.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DEffects.h"
#include "render/scene/M3DRenderableKinds.h"
#include "render/scene/M3DRenderingList.h"
#include "render/scene/ObjectRenderRecord.h"
#include "render/scene/RenderListItems.h"

namespace {

// The four generators of the particles, and the order they feed.
struct ParticleRandom {
    RandomNumberGenerator a{10, 10000, 24000};  // direction, size, growth, fade start, lifetime
    RandomNumberGenerator b{500, 15000, 4000};  // z speed, x acceleration
    RandomNumberGenerator c{2001, 30050, 14050}; // y speed, y acceleration
    RandomNumberGenerator d{10501, 1000, 24020}; // x speed, z acceleration
};

// The generators live on from one fire to the next, so the values a layer gets depend on how many
// particles were built before it.
ParticleRandom& Random() {
    static ParticleRandom generators;
    return generators;
}

// The restart request: the flag the first behaviour drawn takes, and a count
// that tells every other behaviour to fetch its description again.
bool restartRequested = false;
// Behaviours only compare this for inequality with the count they last saw, so several requests
// between two draws cost one fetch.
uint32_t restartRequests = 0;

// R(low, high) of a generator; a range given the wrong way round is taken
// as written (the generator asserts it).
double R(RandomNumberGenerator& g, double low, double high) { return g.RandomRange(low, high); }

// A negative level is raised to 0 before the cast, which would otherwise turn -1 into a huge
// unsigned level. Without a store the level is 0.
uint32_t FinestModelLevel() {
    if (M3DModelResource* store = ModelResource()) return uint32_t(std::max(0, store->GetModelLevel()));
    return 0;
}

// The store's model of a name: a type's model code, or an attachment's name.
M3DModel* StoreModel(const std::string& name) {
    M3DModelResource* store = ModelResource();
    if (!store || name.empty()) return nullptr;
    // The model code goes first, so a name known in both places gives the type's model.
    if (M3DModel* m = store->GetModel(name.c_str(), 0, 0)) return m;
    return store->GetAttachmentModel(name.c_str());
}

// A skin animation set of the loader's table, by name (with or without its
// ".skb"); null when there is none.
M3DSkinRecord* LoadSkinSet(const std::string& name) {
    AsyncIO* io = AsyncIO::TheAsyncIO();
    if (!io || name.empty()) return nullptr;
    // The name is tried as written, then with the suffix. A set that is indexed but fails to load
    // is freed and the next spelling gets its turn. The caller owns the set that is returned.
    for (const std::string& n : {name, name + ".skb"}) {
        if (io->FindIndex(BIN_SKIN_RES, n.c_str()) == -1) continue;
        auto* set = new M3DSkinRecord;
        if (set->Load(n.c_str())) return set;
        delete set;
    }
    return nullptr;
}

// Every material of the model's blocks (a particle's own copy of the model).
template <class F>
void ForEachMaterial(M3DModel* model, F f) {
    for (uint32_t i = 0; i < model->GetFragmentCount(); ++i) {
        M3DTexturedFragment* fragment = model->GetFragment(i);
        for (uint32_t b = 0; b < fragment->GetBlockCount(); ++b)
            if (M3DMaterial* m = fragment->GetBlock(b)->GetMaterial()) f(m);
    }
}

M3DBehaviour* MakeParticles(const RenderTypeInfo* def, const ObjectRenderRecord& c) {
    return new M3DParticleBehaviour(&c, def);
}

// The fire component draws its particles from the start of the program.
const bool registered = [] {
    M3DRenderableFire::SetParticleMaker(MakeParticles);
    return true;
}();

} // namespace

// ---- The particle ----

M3DParticle::M3DParticle() { model_level = FinestModelLevel(); }

M3DParticle::~M3DParticle() {
    // The skin sets are the particle's own: the base must not free the one it shows.
    (void)skins.release();
    // Either may still be null, when no skin was looked up or found, and delete accepts that.
    delete skinSets[0];
    delete skinSets[1];
}

void M3DParticle::Init(M3DParticleBehaviour* newOwner, uint32_t newLayer, const QevDoubleMatrix& orientation,
                       const Vector3d<double>& velocity, const Vector3d<double>& acceleration,
                       const Vector3d<double>& angular, double size, double growth, double newLifetime,
                       double newFadeStart, bool fade) {
    owner = newOwner;
    layer = newLayer;
    SetBaseTransform(orientation);
    SetLinearVelocity(velocity);
    SetLinearAcceleration(acceleration);
    SetAngularVelocity(angular);
    SetBaseScale(size);
    SetScaleRate(growth);
    lifetime = newLifetime;
    // With a birth at 0, the first extrapolation finds the life over once the clock has passed the
    // lifetime. That renewal sets the real birth time and the starting frame.
    birthTime = 0;
    fadeStart = newFadeStart;
    // A lifetime of 3 with a fade start of 1 leaves 2 seconds of fading, so the fade ends together
    // with the life.
    fadeDuration = lifetime - fadeStart;
    allowFade = fade;
}

// ExtrapolateAll calls this only when a life begins, so particles in flight when their layer stops
// emitting finish that life before they are hidden.
void M3DParticle::UpdateActive() {
    if (owner && owner->IsLayerActive(layer))
        Show();
    else
        Hide();
}

void M3DParticle::ExtrapolateAll(double now) {
    if (now - birthTime > lifetime) {
        // The new life starts at the present time, not at the end of the old one, so a long gap
        // between draws gives one new life and no catching up.
        birthTime = now;
        // Drawn before the billboard test, so a billboard uses up a number of the renderer's
        // generator too. A value of 32767 gives the full 90 degrees.
        const double spin = RendererRandom() / 32767.0 * 90.0;
        const QevDoubleMatrix at = owner ? owner->GetComponentTransform() : QevDoubleMatrix();
        if (!(stateFlags & RC_BILLBOARD)) {
            // The turns of every life add up.
            QevDoubleMatrix turned = GetBaseTransform();
            turned.RotateAboutZAxis(spin);
            SetBaseTransform(turned);
        }
        setObjectToOwner(at);
        UpdateActive();
    }
    QevDoubleMatrix local = GetBaseTransform();
    const double age = now - birthTime;
    // The model is null until GetModel has run, and the fade rates are worked out during the same
    // fetch, so a fade cannot use rates that are not there yet.
    if (allowFade && model && age > fadeStart) SetEmissive(age);
    // The remainder keeps the angle within one turn: 90 degrees a second at age 5 gives 450, which
    // becomes 90. Only the z part of the angular velocity is used.
    if (!(stateFlags & RC_BILLBOARD)) local.RotateAboutZAxis(std::fmod(age * GetAngularVelocity().z, 360.0));
    const Vector3d<double> v = GetLinearVelocity(), a = GetLinearAcceleration();
    // The acceleration term carries no factor of one half, so the description's figure is the
    // distance added in the first second. A speed of 3 and an acceleration of 2 give 6 + 8 = 14 at
    // age 2.
    const Vector3d<double> d = v * age + a * (age * age);
    const QevDoubleMatrix& frame = objectToOwner;
    // The displacement is measured along the rows of the owner's frame, so the particle's own
    // orientation and spin do not bend its path.
    local.SetTranslation(frame.Row(0) * d.x + frame.Row(1) * d.y + frame.Row(2) * d.z + frame.Translation());
    setObjectToWorld(local);
    ExtrapolateScale(age);
}

void M3DParticle::SetEmissive(double age) {
    ColorValue colour;
    double c[4];
    // The colour falls in a straight line from 1 to 0 over the fade. With a fade start of 1, a
    // duration of 2 and a rate of 0.5, age 2 gives (2 - 1) * 0.5 = 0.5.
    for (int k = 0; k < 4; ++k) c[k] = std::min(1.0, (fadeDuration - (age - fadeStart)) * fadeRate[k]);
    colour.r = float(c[0]);
    colour.g = float(c[1]);
    colour.b = float(c[2]);
    colour.a = float(c[3]);
    ForEachMaterial(model, [&colour](M3DMaterial* m) { m->SetEmissive(colour); });
}

void M3DParticle::SelectDetailLevel(M3DCamera& camera) {
    const Vector3d<double> p = objectToWorld.Translation() * camera.GetViewMatrix();
    depth = float(p.z);
    // This is the span of the view at the particle's depth. With a tangent of 0.5 and a depth of
    // 100 it is 100, so a switch point of 0.1 and a factor of 1 keep the finer level for scales
    // above 10.
    const double extent = 2.0 * camera.GetViewVolume().GetFovTangent() * depth;
    const uint32_t previous = model_level;
    modelChanged = false;
    // The level setting shifts both outcomes: a setting of 0 chooses between levels 0 and 1, a
    // setting of 2 between 2 and 3.
    const int setting = int(FinestModelLevel());
    if (extent * modelSwitchPoints[0] * Controls().lodFactor < scale)
        model_level = uint32_t(std::max(setting, 0));
    else
        model_level = uint32_t(std::max(setting + 1, 1));
    modelChanged = model_level != previous;
}

bool M3DParticle::IsInFrustum(M3DCamera& camera) {
    M3DModel* m = GetModel();
    // The scale must already be that of the present age, so this runs after ExtrapolateAll. A
    // particle without a model is tested as a point.
    radius = m ? float(m->GetRadius() * scale) : 0.0f;
    SetSphere(BoundingSphere(objectToWorld.Translation(), radius));
    inDepthRange = inPassOverlap = false;
    return camera.IsSphereVisible(sphere.centre, radius, &inPassOverlap, &inDepthRange);
}

void M3DParticle::LoadModels(const std::string& modelName, const std::string& spriteModelName) {
    const std::string names[2] = {modelName, spriteModelName};
    for (int i = 0; i < 2; ++i) {
        M3DModel* m = StoreModel(names[i]);
        if (!m) {
            // Once a name: a fire has many particles of the same layer.
            static std::set<std::string> reported;
            if (reported.insert(names[i]).second)
                Trace(TRACE_RENDERER, "Particles: no model \"%.40s\"\n", names[i].c_str());
            // A missing name leaves its slot null, and the other model is still loaded.
            continue;
        }
        models[i] = std::make_unique<M3DModel>();
        // The particle needs a copy because GetModel and SetEmissive write into the materials, and
        // every particle fades at its own age.
        models[i]->CopyFrom(*m);
    }
    if (allowFade)
        for (double& rate : fadeRate) rate = fadeDuration != 0 ? 1.0 / fadeDuration : 0.0;
}

M3DModel* M3DParticle::GetModel() {
    if (!modelsTried) {
        // Set before loading, so that a failed fetch is remembered as well and not repeated at
        // every draw.
        modelsTried = true;
        if (owner) LoadModels(owner->GetLayerModelName(layer), owner->GetLayerSpriteModelName(layer));
        // In a draw the first call comes from IsInFrustum, before SelectDetailLevel, so the choice
        // follows the level set in the constructor. Later level changes do not swap the model.
        model = models[model_level == 0 ? 0 : 1].get();
        if (model) {
            // Only the emissive colour shows.
            const ColorValue none{0, 0, 0, 0};
            ForEachMaterial(model, [&none](M3DMaterial* m) {
                m->SetAmbient(none);
                m->SetDiffuse(none);
                m->SetSpecular(none);
                m->SetPower(0);
            });
        }
    }
    return model;
}

void M3DParticle::UpdateSkin() {
    if (skinsTried) return;
    skinsTried = true;
    if (!owner) return;
    skinSets[0] = LoadSkinSet(owner->GetLayerSkinName(layer));
    skinSets[1] = LoadSkinSet(owner->GetLayerSpriteSkinName(layer));
    (void)skins.release();
    // The model must be chosen first, since the skin set has to match it; a null model takes the
    // sprite's set. The pointer is only lent to skins, which is why it is let go with release and
    // never freed through it.
    skins.reset(skinSets[model && model == models[0].get() ? 0 : 1]);
}

void M3DParticle::CollectParticleFragments(M3DRenderingList& list, M3DCamera& camera, M3DModel* m) {
    M3DModelResource* store = ModelResource();
    for (uint32_t f = 0; f < m->GetFragmentCount(); ++f) {
        M3DTexturedFragment* fragment = m->GetFragment(f);
        // Definitions and fragments are paired by position, so a set with fewer definitions leaves
        // the remaining fragments without a skin.
        M3DSkinDefinition* skin = skins && f < skins->GetDefinitionCount() ? skins->GetDefinition(f) : nullptr;
        UsedTexture* used = fragment->GetUsedTexture(list, texture_level, depth, skin);
        if (!used) continue;
        // A skinned fragment takes its texture from the component's state, a plain one from the
        // model. A negative index means no texture and drops the fragment.
        const int textureIndex = skin ? GetFragmentTexture(f) : fragment->GetTextureIndex();
        M3DTexture* texture = store && textureIndex >= 0 ? store->GetTextureByIndex(uint32_t(textureIndex)) : nullptr;
        ASSERT_AS(texture, "pm3dtx");
        if (!texture) continue;
        auto* item = new RenderOnlyComponentItem(this, f, m, camera, skinIndex);
        // When AddTo returns false the item has not been taken over, so it is freed here.
        if (!item->AddTo(nullptr, used, texture->GetFlags(), fragment)) delete item;
    }
}

bool M3DParticle::AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) {
    if (stateFlags & RC_HIDDEN) return true;
    if (M3DRenderingList::GetCurrentList() == M3DRenderingList::FAR_PASS) stateFlags &= uint8_t(~RC_IN_DEPTH_RANGE);
    ExtrapolateAll(M3DParticleBehaviour::Now());
    // Tested again because ExtrapolateAll may just have begun a life in a layer that no longer
    // emits, which hides the particle.
    if (stateFlags & RC_HIDDEN) return true;
    if (!IsInFrustum(camera)) return true;
    // This also sets the depth that CollectParticleFragments hands on, so it has to come before
    // the fragments are collected.
    SelectDetailLevel(camera);
    if (model_level >= TOO_SMALL_LEVEL || (stateFlags & RC_NO_MODEL)) return true;
    if (stateFlags & RC_BILLBOARD) {
        // The billboard takes the camera's axes and keeps its own place. ExtrapolateAll rebuilds
        // the world matrix at the next draw, so nothing of this turn carries over.
        QevDoubleMatrix facing = camera.GetOrientationMatrix();
        facing.SetTranslation(objectToWorld.Translation());
        setObjectToWorld(facing);
    }
    M3DModel* m = GetModel();
    if (!m) return true;
    UpdateSkin();
    CollectParticleFragments(list, camera, m);
    return true;
}

// ---- The behaviour ----

double M3DParticleBehaviour::Now() { return double(plat::TimeGetTime()) * 0.001; }

void M3DParticleBehaviour::RequestRestart() {
    restartRequested = true;
    restartRequests += 1;
}

uint32_t M3DParticleBehaviour::GetRestartRequests() { return restartRequests; }

M3DParticleBehaviour::M3DParticleBehaviour(const ObjectRenderRecord* record, const RenderTypeInfo* def)
    : M3DBehaviour(def), requestSeen(restartRequests) {
    if (record) {
        tableOffset = record->GetFireTableOffset();
    } else {
        // A generator of its own, so that picking a fire does not shift the sequences the
        // particles draw from.
        static RandomNumberGenerator picks(7, 7007, 17017);
        tableOffset = uint32_t(TheFireDatabase().PickFire(DEFAULT_FIRE_TYPE, false, picks));
    }
    // A fire without a description (an offset of 0, or one the present load
    // does not have) burns nothing.
    if (tableOffset) fireData = TheFireDatabase().GetFire(int(tableOffset));
    if (!fireData) Trace(TRACE_RENDERER, "Particles: fire %u has no description\n", tableOffset);
    for (uint32_t layer = 0; layer < MAX_NO_OF_FIRE_LAYERS; ++layer) CreateLayer(layer, Layer(layer));
}

M3DParticleBehaviour::~M3DParticleBehaviour() { Clear(); }

const FireDescription* M3DParticleBehaviour::Layer(uint32_t layer) const {
    // The pointer belongs to fireData and is good only until that is replaced. Null covers a
    // missing description, a layer out of range and a layer the fire does not have.
    return fireData && layer < MAX_NO_OF_FIRE_LAYERS ? fireData->layers[layer].get() : nullptr;
}

M3DParticle* M3DParticleBehaviour::GetParticle(uint32_t layer, uint32_t i) const {
    return layer < MAX_NO_OF_FIRE_LAYERS && i < count[layer] ? particles[layer][i] : nullptr;
}

void M3DParticleBehaviour::Clear() {
    for (uint32_t layer = 0; layer < MAX_NO_OF_FIRE_LAYERS; ++layer) {
        // The array holds plain pointers, so resetting it would free the array but not the
        // particles.
        for (uint32_t i = 0; i < count[layer]; ++i) delete particles[layer][i];
        particles[layer].reset();
        count[layer] = 0;
        delay[layer] = attack[layer] = sustain[layer] = interval[layer] = 0;
        // Layers emit again after a clear; without this, the particles of a restarted fire would
        // hide as their first life began.
        active[layer] = true;
    }
}

void M3DParticleBehaviour::CreateLayer(uint32_t layer, const FireDescription* l) {
    ASSERT_AS(layer < MAX_NO_OF_FIRE_LAYERS, "layer < MAX_NO_OF_FIRE_LAYERS");
    // An absent layer keeps a count of 0. The layer must be clear on entry, because the array is
    // replaced below without freeing particles.
    if (!l || layer >= MAX_NO_OF_FIRE_LAYERS) return;
    sustain[layer] = l->sustain;
    delay[layer] = l->delay;
    attack[layer] = l->attack;
    // A layer of no particles (or a count the file got wrong) releases nothing.
    count[layer] = l->particles > 0 ? uint32_t(l->particles) : 0;
    // An attack of 2 seconds with 20 particles releases one every 0.1 seconds.
    interval[layer] = count[layer] ? attack[layer] / double(count[layer]) : 0.0;
    particles[layer] = std::make_unique<M3DParticle*[]>(count[layer]);
    ParticleRandom& g = Random();
    for (uint32_t i = 0; i < count[layer]; ++i) {
        Vector3d<double> v;
        // Every call moves its generator on, so the order of the draws in this loop is part of the
        // result: moving one changes this particle and those built later.
        v.z = R(g.a, 0, 1);
        v.y = R(g.a, 0, 1);
        v.x = R(g.a, -1, 0);
        const Vector3d<double> axis = LeastAlignedAxis(v);
        const Vector3d<double> c = (v ^ axis).Normalized();
        // The two cross products leave c and v perpendicular to axis and to each other, which
        // gives the three rows of a rotation.
        v = (axis ^ c).Normalized();
        const QevDoubleMatrix orientation(c.x, c.y, c.z, v.x, v.y, v.z, axis.x, axis.y, axis.z, 0, 0, 0);

        auto* p = new M3DParticle;
        particles[layer][i] = p;
        p->SetStateFlags(p->GetStateFlags() | M3DRenderableComponent::RC_ATTACHMENT);

        const double size = l->baseSize + R(g.a, l->sizeRndLowLimit, l->sizeRndHighLimit);
        Vector3d<double> velocity;
        velocity.z = l->baseZSpeed + R(g.b, l->zSpeedRndLowLimit, l->zSpeedRndHighLimit);
        velocity.y = l->baseYSpeed + R(g.c, l->ySpeedRndLowLimit, l->ySpeedRndHighLimit);
        velocity.x = l->baseXSpeed + R(g.d, l->xSpeedRndLowLimit, l->xSpeedRndHighLimit);
        // Relative speeds count in base sizes: a speed of 3 with a base size of 4 becomes 12. The
        // size before its random part is used, so one factor serves the whole layer.
        if (!l->speedAbsoluteScale) velocity = velocity * l->baseSize;
        Vector3d<double> acceleration;
        acceleration.z = l->baseZAccel + R(g.d, l->zAccelRndLowLimit, l->zAccelRndHighLimit);
        acceleration.y = l->baseYAccel + R(g.c, l->yAccelRndLowLimit, l->yAccelRndHighLimit);
        acceleration.x = l->baseXAccel + R(g.b, l->xAccelRndLowLimit, l->xAccelRndHighLimit);
        if (!l->accelAbsoluteScale) acceleration = acceleration * l->baseSize;
        const double growth = l->baseGrowthRate + R(g.a, l->growthRndLowLimit, l->growthRndHighLimit);
        // Despite the field's name, the sum is used as the age in seconds at which fading begins.
        const double fadeStart = l->baseFadeRate + R(g.a, l->fadeRndLowLimit, l->fadeRndHighLimit);
        double lifetimeRandom = R(g.a, l->lifetimeRndLowLimit, l->lifetimeRndHighLimit);
        // In an indexed layer the random part grows with the particle's number: 0.1 adds nothing
        // to particle 0 and 0.5 to particle 5.
        if (l->indexed) lifetimeRandom *= double(i);
        const double lifetime = l->baseLifetimeRate + lifetimeRandom;

        p->Init(this, layer, orientation, velocity, acceleration, l->angularVelocity, size, growth, lifetime,
                fadeStart, l->allowFade);
        if (l->sprite) p->SetStateFlags(p->GetStateFlags() | M3DRenderableComponent::RC_BILLBOARD);
        p->SetSwitchPoint(float(l->switchPoint));
    }
}

bool M3DParticleBehaviour::AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) {
    const double now = Now();
    // A start time of 0 means not yet drawn, so the delays count from the first draw and not from
    // construction.
    if (startTime == 0) startTime = now;
    elapsed = now - startTime;
    if (restartRequested) {
        Restart();
        restartRequested = false;
    } else if (requestSeen != restartRequests && tableOffset) {
        // Another behaviour took the restart; this one keeps its particles
        // but reads the description of the present load.
        fireData = TheFireDatabase().GetFire(int(tableOffset));
    }
    requestSeen = restartRequests;
    AddParticlesToRenderingList(list, camera);
    return true;
}

void M3DParticleBehaviour::Restart() {
    if (tableOffset) fireData = TheFireDatabase().GetFire(int(tableOffset));
    // The old particles go before startTime is reset and the layers are built, and the description
    // is fetched first because CreateLayer reads it.
    Clear();
    startTime = Now();
    elapsed = 0;
    for (uint32_t layer = 0; layer < MAX_NO_OF_FIRE_LAYERS; ++layer) CreateLayer(layer, Layer(layer));
}

uint32_t M3DParticleBehaviour::Released(uint32_t layer) const {
    if (layer >= MAX_NO_OF_FIRE_LAYERS || elapsed - delay[layer] <= 0) return 0;
    // An attack of 0 (or less) releases nothing.
    if (!(interval[layer] > 0)) return 0;
    // With a delay of 1 and an interval of 0.1, an elapsed time of 1.55 gives 5. The first
    // particle therefore appears one interval after the delay, not at its end.
    const double n = std::trunc((elapsed - delay[layer]) / interval[layer]);
    // Compared as a double, since after a long time the number might not fit the unsigned type.
    // The result stays at the full count once the attack is over.
    return n >= double(count[layer]) ? count[layer] : uint32_t(n);
}

void M3DParticleBehaviour::AddParticlesToRenderingList(M3DRenderingList& list, M3DCamera& camera) {
    const QevDoubleMatrix w = GetComponentTransform();
    for (uint32_t layer = 0; layer < MAX_NO_OF_FIRE_LAYERS; ++layer) {
        const uint32_t released = Released(layer);
        for (uint32_t i = 0; i < released; ++i) {
            M3DParticle* p = particles[layer][i];
            // Only the place follows the component at each draw. The axes remain those taken when
            // the life began, so a turning component does not swing particles already in flight.
            QevDoubleMatrix m = p->GetObjectToOwner();
            m.SetTranslation(w.Translation());
            p->setObjectToOwner(m);
            p->AddToRenderingList(list, camera);
        }
        // A delay of 1, an attack of 2 and a sustain of 5 end the layer after 8 seconds. Only
        // Clear makes it active again.
        if (elapsed - attack[layer] - delay[layer] > sustain[layer]) active[layer] = false;
    }
}

bool M3DParticleBehaviour::IsLayerActive(uint32_t layer) const {
    ASSERT_AS(layer < MAX_NO_OF_FIRE_LAYERS, "layer < MAX_NO_OF_FIRE_LAYERS");
    return layer < MAX_NO_OF_FIRE_LAYERS && active[layer];
}

std::string M3DParticleBehaviour::GetLayerModelName(uint32_t layer) const {
    const FireDescription* l = Layer(layer);
    return l ? l->model : std::string();
}

std::string M3DParticleBehaviour::GetLayerSkinName(uint32_t layer) const {
    const FireDescription* l = Layer(layer);
    return l ? l->skin : std::string();
}

std::string M3DParticleBehaviour::GetLayerSpriteModelName(uint32_t layer) const {
    const FireDescription* l = Layer(layer);
    return l ? l->spriteModel : std::string();
}

std::string M3DParticleBehaviour::GetLayerSpriteSkinName(uint32_t layer) const {
    const FireDescription* l = Layer(layer);
    return l ? l->spriteSkin : std::string();
}

QevDoubleMatrix M3DParticleBehaviour::GetComponentTransform() const {
    // Without a component the fire sits at the identity transform.
    return component ? component->GetObjectToWorld() : QevDoubleMatrix();
}
