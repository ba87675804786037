/*
 * Supplies the moving extras drawn with an object: pairs of plasma balls, sprites turned towards
 * the camera, and pulsing sprite lights. Makers registered with the renderer factory create the
 * behaviours, which then work from the object's component and its current matrix. When the
 * rendering list is built, a behaviour first places, turns or updates its parts for that frame,
 * and the plasma and sprite-light behaviours then add theirs to the list. Sprite lights also
 * follow a clock, so their size depends on the time of drawing and not on the number of frames.
 */
#include "render/scene/M3DEffects.h"

#include "foundation/ApplicationSettings.h"
#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "platform/sys/Clock.h"
#include "platform/sys/CrtRand.h"
#include "render/model/M3DSkin.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DLight.h"

namespace {

plat::CrtRand& EffectRandom() {
    // Created on first use, so it is ready whichever caller comes first, and its sequence is
    // shared by all users of RendererRandom.
    static plat::CrtRand generator;
    return generator;
}

int LightPriority() { return TheApplicationSettings().GetLightPriority(); }

M3DBehaviour* MakePlasma(const RenderTypeInfo* def) {
    ASSERT_AS(def && def->isProjectile, "dynamic_cast<const ProjectileDefinition*>(def)");
    return new M3DPlasmaBehavior(def);
}
M3DBehaviour* MakeSpriteLight(const RenderTypeInfo* def) { return new M3DSpriteLightBehavior(def); }
M3DBehaviour* MakeSprite(const RenderTypeInfo* def) { return new M3DSpriteBehavior(def); }
M3DRenderableComponent* MakePlasmaComponent(const RenderTypeInfo* def) { return new M3DPlasmaComponent(def); }

// The effects register their makers with the factory when the program starts.
const bool registered = [] {
    RendererAbstractFactory::SetBehaviourMaker(2, MakePlasma);
    RendererAbstractFactory::SetBehaviourMaker(32, MakeSpriteLight);
    RendererAbstractFactory::SetBehaviourMaker(64, MakeSprite);
    RendererAbstractFactory::SetPlasmaMaker(MakePlasmaComponent);
    return true;
}();

} // namespace

int RendererRandom() { return EffectRandom().Next(); }

// ---- Plasma ----

int M3DPlasmaComponent::GetFragmentTexture(uint32_t fragment) {
    M3DSkinDefinition* d = skins && fragment < skins->GetDefinitionCount() ? skins->GetDefinition(fragment) : nullptr;
    // Without a skin definition or frames for this fragment, the base class chooses the texture.
    if (!d || d->GetFrameCount() == 0) return M3DRenderableComponent::GetFragmentTexture(fragment);
    const uint32_t n = d->GetFrameCount();
    uint32_t frame = uint32_t(double(n) * (RendererRandom() / 32767.0));
    // A random value of 32767 gives exactly n, one past the last frame, hence the clamp. With 4
    // frames, 16383 gives frame 1 and 32767 is brought back from 4 to 3. Each call draws again, so
    // the ball flickers.
    if (frame > n - 1) frame = n - 1;
    return d->GetFrameTexture(frame);
}

M3DPlasmaBehavior::M3DPlasmaBehavior(const RenderTypeInfo* def) : M3DBehaviour(def) {
    for (int i = 0; i < 2; ++i) {
        // The behaviour owns both balls and deletes them in its destructor. With a null def they
        // exist but get no type, scale or radius.
        balls[i] = new M3DPlasmaComponent;
        ASSERT_AS(balls[i], "ppM3DRendComp[i]");
        if (def) {
            ballRecords[i] = def->plasmaBalls[i];
            balls[i]->SetType(ballRecords[i].attachmentType);
            balls[i]->SetScale(def->size);
            balls[i]->SetBoundingRadius(float(def->halfSize));
        }
        balls[i]->SetStateFlags(balls[i]->GetStateFlags() | M3DRenderableComponent::RC_ATTACHMENT |
                                M3DRenderableComponent::RC_BILLBOARD);
    }
}

M3DPlasmaBehavior::~M3DPlasmaBehavior() {
    for (M3DPlasmaComponent*& b : balls) {
        delete b;
        b = nullptr;
    }
}

void M3DPlasmaBehavior::PlaceBalls() {
    const QevDoubleMatrix w = component->GetObjectToWorld();
    for (int i = 0; i < 2; ++i) {
        balls[i]->Show();
        QevDoubleMatrix m = w;
        // The offset is carried through the object's matrix, so the balls turn with the object,
        // while the copied rows give them its orientation. The component must not be null here;
        // AddToRenderingList checks that first.
        m.SetTranslation(ballRecords[i].offset * w);
        balls[i]->SetObjectToWorld(m);
    }
}

bool M3DPlasmaBehavior::AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) {
    if (!component) return true;
    PlaceBalls();
    for (M3DPlasmaComponent* b : balls) b->AddToRenderingList(list, camera);
    return true;
}

// ---- Sprite ----

void M3DSpriteBehavior::Face(M3DCamera& camera) {
    QevDoubleMatrix w = component->GetObjectToWorld();
    const Vector3d<double> z = w.Row(2);
    const Vector3d<double> d = (w.Translation() - camera.GetPosition()).Normalized();
    // Turns the sprite about its own z axis, which stays as it was, so repeated calls do not
    // drift. y is perpendicular to both z and the line of sight, and x is the part of that line
    // across z. With z (0, 0, 1) and sight (1, 0, 0), y is (0, 1, 0) and x is (1, 0, 0).
    const Vector3d<double> y = (z ^ d).Normalized();
    const Vector3d<double> x = (y ^ z).Normalized();
    w.Row(0) = x;
    w.Row(1) = y;
    w.Row(2) = z;
    component->SetObjectToWorld(w);
}

bool M3DSpriteBehavior::AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) {
    (void)list;
    // Adds nothing to the list itself; it just leaves the component's matrix facing this camera.
    if (component) Face(camera);
    return true;
}

// ---- Sprite lights ----

M3DSpriteLightComponent::M3DSpriteLightComponent(const RenderSpriteLight& record, uint32_t now)
    : data(record), startTime(now) {
    // Update asks DrivesLight again and asserts that a light exists, so a priority limit raised
    // after construction would trip that assertion.
    if (DrivesLight()) {
        M3DLight* l = RendererAbstractFactory::CreateLight();
        if (l) {
            l->SetType(1);
            l->SetColor(ColorValue(data.red, data.green, data.blue, 1.0f));
            l->SetRange(data.range * data.initialFactor);
            l->SetFalloff(data.falloff);
            l->SetAttenuation0(data.attenuation0);
            l->SetAttenuation1(data.attenuation1);
            l->SetAttenuation2(data.attenuation2);
            l->SetTheta(data.theta);
            l->SetPhi(data.phi);
            l->SetPriority(data.priority);
        }
        SetLight(l);
    }
    brightnessRange = data.maximumBrightness - data.minimumBrightness;
    phase = uint32_t(data.startPhase);
    // Moving the start back makes the pulse begin part way through its cycle, so lights need not
    // start together. Phase 1 with a fall of 100 and an off time of 300 begins 400 into the cycle.
    switch (phase) {
    case 2: startTime -= data.offTime; break;
    case 1: startTime -= data.fallTime + data.offTime; break;
    case 3: startTime -= data.holdTime + data.fallTime + data.offTime; break;
    default: break;
    }
    period = data.riseTime + data.holdTime + data.fallTime + data.offTime;
    static constexpr int spriteTypes[4] = {18, 19, 21, 20};
    // An index outside 0 to 3, including the -1 that means no light, gets the same sprite type as
    // index 2.
    type = data.colourIndex >= 0 && data.colourIndex < 4 ? spriteTypes[data.colourIndex] : 21;
    SetScale(data.size * data.initialFactor);
    radius = data.size * data.initialFactor;
    stateFlags = RC_ATTACHMENT | RC_BILLBOARD;
}

bool M3DSpriteLightComponent::DrivesLight() const {
    return data.priority <= LightPriority() && data.colourIndex != -1;
}

bool M3DSpriteLightComponent::SetOwner(M3DRenderableComponent* owner, uint32_t now) {
    myOwner = owner;
    // Updating at once puts the sprite at its new owner's position without waiting for the next
    // drawing.
    Update(now);
    return true;
}

void M3DSpriteLightComponent::Update(uint32_t now) {
    // Drawn before its owner's first record: nothing to ride on yet.
    if (!myOwner) return;
    QevDoubleMatrix w = myOwner->GetObjectToWorld();
    const Vector3d<double>& p = data.position;
    // The position is measured along the owner's axes, so the light turns with it. For an unturned
    // owner at (10, 0, 0), position (0, 0, 2) gives (10, 0, 2).
    w.Translation() += w.Row(0) * p.x + w.Row(1) * p.y + w.Row(2) * p.z;
    setObjectToWorld(w);
    // A zero rise or fall time means a steady light: it keeps the size and range from the
    // constructor, and the divisions below never see a zero time.
    if (data.riseTime == 0 || data.fallTime == 0) return;
    const bool doLight = DrivesLight();
    ASSERT_AS(!doLight || (doLight && light), "!doLight || (doLight && light)");
    M3DLight* l = doLight ? light.get() : nullptr;
    const uint32_t t = (now - startTime) % period;
    float size;
    float range;
    if (t <= data.riseTime) {
        // Brightness climbs in a straight line: from 0.2 to 1.0 over 100, it is 0.6 at 50.
        const float b = data.minimumBrightness + (float(t) / float(data.riseTime)) * brightnessRange;
        range = b * data.range;
        size = b * data.size;
    } else if (t <= data.riseTime + data.holdTime) {
        range = data.range;
        size = data.size;
    } else if (t <= data.riseTime + data.fallTime) {
        const float b =
            data.maximumBrightness - (float(t - data.riseTime) / float(data.fallTime)) * brightnessRange;
        range = b * data.range;
        size = b * data.size;
    } else {
        // In the dark part the sprite stays shown and the light enabled, both with a size of zero.
        range = 0;
        size = 0;
    }
    if (l) {
        l->SetRange(range);
        l->Enable();
    }
    Show();
    SetScale(size);
}

M3DSpriteLightBehavior::M3DSpriteLightBehavior(const RenderTypeInfo* def) : M3DBehaviour(def) {
    // One clock reading for all records keeps lights with equal timings in step. A null def leaves
    // the list empty.
    const uint32_t now = plat::TimeGetTime();
    if (def)
        for (const RenderSpriteLight& record : def->spriteLights)
            pSpriteLights.push_back(std::make_unique<M3DSpriteLightComponent>(record, now));
}

bool M3DSpriteLightBehavior::ApplyState(const ObjectRenderRecord& c) {
    (void)c;
    const uint32_t now = plat::TimeGetTime();
    // The record is not read; the call just hands the current component to each light as its
    // owner.
    for (auto& l : pSpriteLights) l->SetOwner(component, now);
    return true;
}

bool M3DSpriteLightBehavior::AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) {
    const uint32_t now = plat::TimeGetTime();
    for (auto& l : pSpriteLights) {
        // Must come before the light is added, so that it is drawn at the owner's present position
        // and with this moment's size.
        l->Update(now);
        l->Show();
        l->AddToRenderingList(list, camera);
    }
    return true;
}
