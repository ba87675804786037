/*
 * Chooses the component class for each render record and supplies the overrides in which those
 * classes differ from the base component. The factory tests the definition's exact type first,
 * then the record's type and flags, and hands back a new component that the scene list puts in its
 * tree. Later the base component's steps reach the overrides, which change where a model or skin
 * is found, how the component is placed or drawn, or which texture it shows. Plasma and fire
 * particles come through function pointers read at creation, so their makers must be installed
 * before the components that need them are built.
 */
#include "render/scene/M3DRenderableKinds.h"

#include <utility>

#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DSkin.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DBehaviour.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DInterface.h"
#include "render/scene/M3DRenderingList.h"
#include "render/scene/ObjectRenderRecord.h"
#include "render/scene/RenderTypeInfo.h"

namespace {

// Shared by all fires and read only while one is constructed: a fire built while this is null gets
// no particle behaviour from a maker installed later.
M3DRenderableFire::ParticleMaker particleMaker = nullptr;

// The chunk's skins, once the model store keeps skins per chunk.
template <class Store>
M3DSkinRecord* ChunkSkin(Store* store, uint32_t chunk, uint32_t skin) {
    // The test is made at compile time on the store's type, so this builds whether or not the
    // store has a three-argument GetFallApartSkin. Without one the result is null, and that is
    // what BuildSkins receives.
    if constexpr (requires { store->GetFallApartSkin(chunk, 0u, skin); })
        return store->GetFallApartSkin(chunk, 0u, skin);
    else
        return (void)store, (void)chunk, (void)skin, nullptr;
}

} // namespace

// ---- Fall-apart chunk ----

M3DModel* M3DRenderableFallApartChunk::GetModel() {
    M3DModelResource* store = ModelResource();
    ASSERT_AS(store, "ModelResource");
    return store ? store->GetFallApartModel(chunkNumber, model_level) : nullptr;
}

void M3DRenderableFallApartChunk::UpdateSkin() {
    // Skins that exist are kept until the model or skin is flagged as changed; a chunk without
    // skins always goes on to build them.
    if (skins && !modelChanged && !skinChanged) return;
    M3DModelResource* store = ModelResource();
    ASSERT_AS(store, "ModelResource");
    BuildSkins(ChunkSkin(store, chunkNumber, skinIndex));
}

// ---- Fire ----

M3DRenderableFire::ParticleMaker M3DRenderableFire::SetParticleMaker(ParticleMaker maker) {
    // Hands back the previous maker, so a caller can put it back afterwards.
    return std::exchange(particleMaker, maker);
}

M3DRenderableFire::M3DRenderableFire() { stateFlags |= RC_NO_MODEL; }

M3DRenderableFire::M3DRenderableFire(const RenderTypeInfo* def, const ObjectRenderRecord& c)
    : M3DRenderableComponent(def) {
    stateFlags |= RC_NO_MODEL;
    if (particleMaker) AddBehaviour(particleMaker(def, c));
}

bool M3DRenderableFire::AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) {
    // An attachment keeps the world matrix already set on it. Any other fire is placed from the
    // top of the walk's stack, before its light is registered.
    if (!(stateFlags & RC_ATTACHMENT)) setObjectToWorld(objectToOwner * list.GetMatrixStack().Top());
    RegisterLight(list);
    // The test stands after RegisterLight, so a hidden fire still gives its light to the pass
    // while its particles are left out.
    if (stateFlags & RC_HIDDEN) return true;
    if (!PrepareForCollection(camera)) return true;
    if (!(stateFlags & RC_ATTACHMENT)) setObjectToWorld(objectToOwner * list.GetMatrixStack().Top());
    if (IsInFrustum(camera)) {
        SelectDetailLevel(camera);
        // The level has just been chosen for this camera, so it must be read after
        // SelectDetailLevel. Above level 2 the behaviours are not run, and a fire has nothing else
        // to draw.
        if (model_level <= 2) ForEachBehaviour(list, camera);
    }
    return true;
}

// ---- Interface component ----

void M3DRenderableInterfaceComponent::SetRect(double left, double top, double right, double bottom) {
    ASSERT_AS(left >= 0.0 && left <= 1.0, "_left >= 0.0 && _left <= 1.0");
    ASSERT_AS(top >= 0.0 && top <= 1.0, "_top >= 0.0 && _top <= 1.0");
    ASSERT_AS(right >= 0.0 && right <= 1.0, "_right >= 0.0 && _right <= 1.0");
    ASSERT_AS(bottom >= 0.0 && bottom <= 1.0, "_bottom >= 0.0 && _bottom <= 1.0");
    // The comparisons are strict, so a rectangle has width and height: 0.25 to 0.75 passes, 0.5 to
    // 0.5 does not.
    ASSERT_AS(left < right, "_left < _right");
    ASSERT_AS(top < bottom, "_top < _bottom");
    _left = left;
    _top = top;
    _right = right;
    _bottom = bottom;
}

void M3DRenderableInterfaceComponent::DrawModel() {
    if (drawer) drawer->Draw(_left, _top, _right, _bottom);
}

// ---- Planet ----

void M3DRenderablePlanet::PlaceInsideFarPlane(M3DCamera& camera) {
    const Vector3d<double> p = objectToWorld.Translation();
    const Vector3d<double> c = camera.GetPosition();
    Vector3d<double> d = p - c;
    const float z = float((p * camera.GetViewMatrix()).z);
    const double farClip = camera.GetFarClip();
    // With a positive far clip, a planet that is nearer, or behind the camera with a negative z,
    // stays as it is, and the division below never meets a zero z.
    if (farClip < z) {
        // Offset and scale shrink by the same factor. With a far clip of 1000 and a depth of 4000,
        // k is 0.25: the planet moves to a quarter of its distance along the same line of sight
        // and is drawn at a quarter of its scale.
        const double k = farClip / z;
        d = d * k;
        objectToWorld.SetTranslation(c + d);
        SetScale(scale * k);
    }
}

bool M3DRenderablePlanet::AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) {
    PlaceInsideFarPlane(camera);
    return M3DRenderableComponent::AddToRenderingList(list, camera);
}

// ---- Manually animated component ----

bool M3DManualAnimationComponent::ApplyState(const ObjectRenderRecord& c) {
    // Stored as it comes, without a range check; GetFragmentTexture fits it to the skin when a
    // texture is asked for.
    frame = c.GetAnimationFrame();
    return M3DRenderableComponent::ApplyState(c);
}

int M3DManualAnimationComponent::GetFragmentTexture(uint32_t fragment) {
    M3DSkinDefinition* d = skins && fragment < skins->GetDefinitionCount() ? skins->GetDefinition(fragment) : nullptr;
    // No frame chosen yet (or a negative one from a record): the skin's own.
    if (!d || frame < 0 || d->GetFrameCount() == 0) return M3DRenderableComponent::GetFragmentTexture(fragment);
    // The clamped value is written back: frame 9 on a definition with 4 frames becomes 3, and
    // GetFrame answers 3 until the next record. The zero count was turned away above, since
    // subtracting 1 from it would wrap.
    if (uint32_t(frame) >= d->GetFrameCount()) frame = int32_t(d->GetFrameCount() - 1);
    return d->GetFrameTexture(uint32_t(frame));
}

// ---- The factory's creators ----

M3DRenderableComponent* RendererAbstractFactory::CreateRenderableComponent(const RenderTypeInfo* def,
                                                                           const ObjectRenderRecord& c) {
    ASSERT(def);
    BoundingBox box(0.5f, 0.5f, 0.5f, -0.5f, -0.5f, -0.5f);
    if (def->modelFlag) {
        const Vector3d<double>& e = def->extents;
        // The extents act as half sizes around the origin: (2, 1, 3) gives a box from 2 to -2, 1
        // to -1 and 3 to -3. Without the model flag the box is a unit cube.
        box = BoundingBox(float(e.x), float(e.y), float(e.z), float(-e.x), float(-e.y), float(-e.z));
    }
    M3DRenderableComponent* m = nullptr;
    // With no plasma maker installed, a plasma falls through to the tests below and may end as a
    // plain component.
    if (def->exactType == PLASMA_EXACT_TYPE && plasmaMaker) {
        m = plasmaMaker(def);
    } else if (def->exactType == PLANET_EXACT_TYPE) {
        m = new M3DRenderablePlanet(def);
    } else if (c.GetType() == ObjectRenderRecord::FALLAPART_RENDERCOMPONENT_TYPE) {
        auto* chunk = new M3DRenderableFallApartChunk(def);
        chunk->SetChunkNumber(c.GetExtraWord());
        m = chunk;
    } else if (c.GetType() == ObjectRenderRecord::FIRE_RENDERCOMPONENT_TYPE) {
        return new M3DRenderableFire(def, c); // keeps its own box
    } else if (c.GetFlags() & ObjectRenderRecord::FLAG_MANUAL_ANIMATION) {
        m = new M3DManualAnimationComponent(def);
    } else {
        m = new M3DRenderableComponent(def);
    }
    m->SetBox(box);
    return m;
}

M3DRenderableComponent* RendererAbstractFactory::CreateRenderableComponent() {
    auto* m = new M3DRenderableComponent;
    ASSERT_AS(m, "m");
    return m;
}

RendererAbstractFactory::PlasmaMaker RendererAbstractFactory::plasmaMaker = nullptr;

RendererAbstractFactory::PlasmaMaker RendererAbstractFactory::SetPlasmaMaker(PlasmaMaker maker) {
    return std::exchange(plasmaMaker, maker);
}
