/*
 * Takes a game object part from its per-frame record to the device. ApplyState loads flags, motion
 * and skin from the record; UpdateSphere then moves the node on in time and builds world matrices
 * downwards and bounding spheres upwards. From there a node is drawn by one of three routes:
 * AddToRenderingList enters one item per model fragment, Draw and DrawForced draw at once, and
 * RenderTree draws a whole tree. On each route objectToWorld has to be set before
 * SelectDetailLevel, and the level chosen before GetModel and UpdateSkin, which look things up by
 * it. The detail controls and the two sinks are shared by all components.
 */
#include "render/scene/M3DRenderableComponent.h"

#include <algorithm>
#include <utility>

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "render/model/M3DAbstractMesh.h"
#include "render/model/M3DMaterial.h"
#include "render/model/M3DModel.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DSkin.h"
#include "render/model/M3DTexture.h"
#include "render/projectors/M3DTextureManager.h"
#include "render/projectors/Projector3D.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DBehaviour.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/M3DRenderingList.h"
#include "render/scene/ObjectRenderRecord.h"
#include "render/scene/RenderListItems.h"
#include "render/scene/RenderTypeInfo.h"

namespace {

M3DRenderableComponent::StateEventSink stateEventSink = nullptr;
M3DRenderableComponent::SpectrumSink spectrumSink = nullptr;

// The finest model level the settings allow (the model store's reading of it).
uint32_t FinestModelLevel() {
    // The store's level has only a lower bound here; the setting, read when there is no store, is
    // held to 0 to 4, so it can never hide a model as TOO_SMALL_LEVEL would.
    if (M3DModelResource* store = ModelResource()) return uint32_t(std::max(0, store->GetModelLevel()));
    return uint32_t(std::clamp(TheApplicationSettings().GetModelLevel(), 0, 4));
}

uint32_t FinestTextureLevel() { return uint32_t(std::clamp(M3DTextureManager::GetTextureDetail(), 0, 3)); }

} // namespace

M3DRenderableComponent::DetailControls& M3DRenderableComponent::Controls() {
    static DetailControls controls;
    return controls;
}

// Returns the sink it replaces, so a caller can put that one back later; null stops the events.
M3DRenderableComponent::StateEventSink M3DRenderableComponent::SetStateEventSink(StateEventSink sink) {
    return std::exchange(stateEventSink, sink);
}

M3DRenderableComponent::SpectrumSink M3DRenderableComponent::SetSpectrumSink(SpectrumSink sink) {
    return std::exchange(spectrumSink, sink);
}

M3DRenderableComponent::M3DRenderableComponent() = default;

// The type is not taken from the definition: it stays -1 until ApplyState or SetType, and until
// then GetModel finds nothing in the store.
M3DRenderableComponent::M3DRenderableComponent(const RenderTypeInfo* def) {
    ASSERT(def);
    radius = float(def->size);
    SetScale(def->size);
    const RenderLightInfo& l = def->light;
    // Type 0 means no light. A light whose priority number lies above the setting is never
    // created: with the setting at 2, priority 2 is built and priority 3 is not.
    if (l.type != 0 && l.priority <= TheApplicationSettings().GetLightPriority()) {
        light.reset(RendererAbstractFactory::CreateLight());
        lightFollows = true;
        if (light) {
            light->SetType(l.type);
            light->SetColor(ColorValue(l.red, l.green, l.blue, 1.0f));
            light->SetRange(l.range);
            light->SetFalloff(l.falloff);
            light->SetAttenuation0(l.attenuation0);
            light->SetAttenuation1(l.attenuation1);
            light->SetAttenuation2(l.attenuation2);
            light->SetTheta(l.theta);
            light->SetPhi(l.phi);
            light->SetPriority(l.priority);
        }
    }
    // Seven behaviours are known and a component holds five: a definition
    // that asks for more keeps the first five it names.
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        // Bits are tried from the lowest up, so a mask of 0x0B fills slots 0, 1 and 2 with
        // behaviours 1, 2 and 8. The loop ends when the unsigned bit is shifted out to zero.
        if (!(def->behaviourMask & bit)) continue;
        // Tested before the factory is called, so that no behaviour is built only to be deleted.
        if (behaviourSlots >= MAX_NO_OF_BEHAVIOURS) {
            Trace(TRACE_RENDERER, "Type %d asks for more than %u behaviours: behaviour %u left out\n", def->exactType,
                  MAX_NO_OF_BEHAVIOURS, bit);
            continue;
        }
        AddBehaviour(RendererAbstractFactory::CreateBehaviour(bit, def));
    }
    std::copy(std::begin(def->modelSwitchPoints), std::end(def->modelSwitchPoints), modelSwitchPoints);
    std::copy(std::begin(def->textureSwitchPoints), std::end(def->textureSwitchPoints), textureSwitchPoints);
}

M3DRenderableComponent::~M3DRenderableComponent() {
    for (M3DBehaviour*& b : behaviours) {
        delete b;
        b = nullptr;
    }
}

void M3DRenderableComponent::SetLight(M3DLight* l) { light.reset(l); }

// Ownership of b passes to the component even when it is refused, so the caller must not use b
// after a refusal. Because a null can hold a slot, code that walks the slots has to test each one.
void M3DRenderableComponent::AddBehaviour(M3DBehaviour* b) {
    if (behaviourSlots >= MAX_NO_OF_BEHAVIOURS) {
        Trace(TRACE_RENDERER, "A component holds no more than %u behaviours: one left out\n", MAX_NO_OF_BEHAVIOURS);
        delete b;
        return;
    }
    behaviours[behaviourSlots++] = b;
    if (b) {
        b->SetComponent(this);
        ++behaviour_count;
    }
}

// A model of the component's own wins over the store, whatever the type or level. From the store,
// a non-zero sub-type is looked at before the attachment flag, and an attachment's model is asked
// for without a level.
M3DModel* M3DRenderableComponent::GetModel() {
    if (ownModel) return ownModel;
    M3DModelResource* store = ModelResource();
    ASSERT_AS(store, "ModelResource");
    // A component of no type (a group, a tunnel's owner) has no model.
    if (!store || type < 0) return nullptr;
    if (subType != 0) return store->GetModel(type, model_level, subType);
    if (stateFlags & RC_ATTACHMENT) return store->GetAttachmentModel(uint32_t(type));
    return store->GetModel(type, model_level, 0);
}

// Copies the record, so the component holds a skin record apart from the store's. Clearing both
// change marks here is what lets UpdateSkin return early next time.
void M3DRenderableComponent::BuildSkins(M3DSkinRecord* from) {
    skins.reset(from ? new M3DSkinRecord(*from) : nullptr);
    modelChanged = skinChanged = false;
}

void M3DRenderableComponent::UpdateSkin() {
    if (ownModel && !ModelResource()) return; // a model of its own draws its own textures
    // The copy is kept until the level or the skin index changes. With no skins held, the store is
    // asked again on every call.
    if (skins && !modelChanged && !skinChanged) return;
    M3DModelResource* store = ModelResource();
    ASSERT_AS(store, "ModelResource");
    if (stateFlags & RC_ATTACHMENT)
        BuildSkins(store->GetAttachmentSkin(uint32_t(type), skinIndex));
    else
        BuildSkins(type < 0 ? nullptr : store->GetSkin(uint32_t(type), model_level, skinIndex));
}

int M3DRenderableComponent::GetFragmentTexture(uint32_t fragment) {
    // Callers take -1 as no texture, so a fragment beyond the skin's definitions needs no test of
    // its own.
    if (!skins || fragment >= skins->GetDefinitionCount()) return -1;
    M3DSkinDefinition* d = skins->GetDefinition(fragment);
    return d ? d->GetCurrentTexture() : -1;
}

// A radius set by SetBoundingRadius comes first, then the model's, then 1. A model radius of 12 at
// scale 2 gives 24.
float M3DRenderableComponent::ScaledModelRadius() {
    float r = modelRadius;
    if (r <= 0) {
        M3DModel* m = ownModel;
        // Asks GetModel only when a store and a type exist, since GetModel asserts the store.
        if (!m && ModelResource() && type >= 0) m = GetModel();
        r = m ? m->GetRadius() : 1.0f;
    }
    return float(r * scale);
}

// Returns true when this node's sphere changed, which makes the owner rebuild its own. The pushed
// matrix is the owner's world for the children and must be popped before returning.
bool M3DRenderableComponent::UpdateSphere(double time, M3DMatrixStack& stack) {
    if (stateFlags & RC_EXTRAPOLATE_ALL) {
        ExtrapolateAll(time);
    } else {
        ExtrapolatePosition(time);
        ExtrapolateScale(time);
    }
    setObjectToWorld(objectToOwner * stack.Top());
    stack.Push(objectToWorld);
    // Every child is visited even after one has reported a change, because the call also moves and
    // places it.
    for (uint32_t i = 0; i < GetChildCount(); ++i)
        if (GetChild(i)->UpdateSphere(time, stack)) childrenChanged = true;
    stack.Pop();
    if (childrenChanged || scaleChanged) {
        // Built after the children's update, since it encloses their new spheres.
        BoundingSphere s;
        for (uint32_t i = 0; i < GetChildCount(); ++i) s.Include(GetChild(i)->GetSphere());
        radius = ScaledModelRadius();
        s.ExpandRadius(radius);
        localSphere = s;
        // localSphere stays without the node's own offset, so a plain move can start from it again
        // below without visiting the children.
        sphere = s;
        sphere.centre += objectToOwner.Translation();
        childrenChanged = scaleChanged = positionChanged = false;
        return true;
    }
    if (positionChanged) {
        sphere = localSphere;
        sphere.centre += objectToOwner.Translation();
        positionChanged = false;
        return true;
    }
    return false;
}

void M3DRenderableComponent::SelectDetailLevel(M3DCamera& camera) {
    DetailControls& controls = Controls();
    if (controls.switchPointsEdited) {
        if (const RenderTypeInfo* def = RenderTypeOf(type)) {
            std::copy(std::begin(def->modelSwitchPoints), std::end(def->modelSwitchPoints), modelSwitchPoints);
            std::copy(std::begin(def->textureSwitchPoints), std::end(def->textureSwitchPoints), textureSwitchPoints);
        }
        controls.switchPointsEdited = false;
    }
    const uint32_t previous = model_level;
    // The forced levels skip the size test, the settings and the delay on finer levels. A forced
    // model level of 5 is allowed and draws no model. The depth keeps its earlier value.
    if (controls.forceModelLevel || controls.forceTextureLevel) {
        if (controls.forceModelLevel) model_level = uint32_t(std::clamp(controls.forcedModelLevel, 0, 5));
        if (controls.forceTextureLevel) texture_level = uint32_t(std::clamp(controls.forcedTextureLevel, 0, 3));
        if (model_level != previous) modelChanged = true;
        return;
    }
    depth = float((objectToWorld.Translation() * camera.GetViewMatrix()).z);
    // S grows with the depth, so S * point < s asks whether the component fills more than that
    // share of the view. With S = 1000, s = 50 and points 0.2, 0.1 and 0.04, the products 200 and
    // 100 fail and 40 passes, giving level 2.
    const double S = 2.0 * camera.GetViewVolume().GetFovTangent() * depth;
    const double s = scale;
    const uint32_t finest = FinestModelLevel();
    // raw is the level without the load factor and level the one with it; the corrections below
    // compare the two to limit what load alone may do. Both stay too small if no point passes.
    uint32_t raw = TOO_SMALL_LEVEL;
    uint32_t level = TOO_SMALL_LEVEL;
    for (uint32_t i = 0; i < MAX_NO_OF_DETAIL_LEVELS; ++i)
        if (S * modelSwitchPoints[i] < s) {
            raw = std::max(i, finest);
            break;
        }
    for (uint32_t i = 0; i < MAX_NO_OF_DETAIL_LEVELS; ++i)
        if (S * modelSwitchPoints[i] * controls.lodFactor < s) {
            level = std::max(i, finest);
            break;
        }
    bool forced = false;
    // A component larger than one and a half times S gets level 2 or finer, even where the
    // settings ask for a coarser one. The depth test keeps out components behind the camera, where
    // S is not positive.
    if (S * 1.5 < s && depth > 0) {
        if (level > 2) level = 2;
        forced = true;
    } else if (raw < 2 && level > 3) {
        // Load alone may not push a component that deserves level 0 or 1 beyond level 3.
        level = 3;
    }
    // Load alone may not make a component vanish: one that raw would still draw gets level 4.
    // Marking it forced brings it back at once from level 5 instead of after the delay.
    if (level == TOO_SMALL_LEVEL && raw < TOO_SMALL_LEVEL) {
        level = 4;
        forced = true;
    }
    if (stateFlags & (RC_ATTACHMENT | RC_BILLBOARD)) level = 0;
    // Unlike the model, the texture has no level for too small: when no point passes, the coarsest
    // is used. Its changes are not delayed either.
    uint32_t textureLevel = TEXTURE_LEVELS - 1;
    for (uint32_t i = 0; i < TEXTURE_LEVELS; ++i)
        if (S * textureSwitchPoints[i] < s) {
            textureLevel = i;
            break;
        }
    texture_level = std::max(textureLevel, FinestTextureLevel());
    model_level = level;
    if (model_level != previous) modelChanged = true;
    // A finer level is held back until the counter reaches 32, which stops a component near a
    // switch point from flickering between models. Going from 2 to 3 takes effect at once; going
    // from 3 to 2 waits, unless forced.
    if (++levelRefreshCounter >= LEVEL_REFRESH_PERIOD) {
        levelRefreshCounter = 0;
    } else if (!forced && model_level < previous) {
        model_level = previous;
    }
}

// The sphere test is the cheap one and comes first; the box is tried only when the sphere passes.
// objectToWorld must already be placed.
bool M3DRenderableComponent::IsInFrustum(M3DCamera& camera) {
    radius = ScaledModelRadius();
    const Vector3d<double> p = objectToWorld.Translation();
    inDepthRange = inPassOverlap = false;
    if (!camera.IsSphereVisible(p, radius, &inPassOverlap, &inDepthRange)) return false;
    if (inDepthRange) {
        // This method only sets the mark; AddToRenderingList clears it in pass 1.
        stateFlags |= RC_IN_DEPTH_RANGE;
        if (radius < 300) return true;
    }
    const Vector3d<double> xs[2] = {objectToWorld.Row(0) * (box.maxX * scale), objectToWorld.Row(0) * (box.minX * scale)};
    const Vector3d<double> ys[2] = {objectToWorld.Row(1) * (box.maxY * scale), objectToWorld.Row(1) * (box.minY * scale)};
    const Vector3d<double> zs[2] = {objectToWorld.Row(2) * (box.maxZ * scale), objectToWorld.Row(2) * (box.minZ * scale)};
    Vector3d<double> corners[8];
    // Each bit of i picks an end of one axis: i = 5, binary 101, takes minX, maxY and minZ.
    for (int i = 0; i < 8; ++i) corners[i] = p + xs[i & 1] + ys[(i >> 1) & 1] + zs[(i >> 2) & 1];
    return camera.IsBoxVisible(corners);
}

bool M3DRenderableComponent::Apply(M3DCamera* camera) {
    // A copy is changed, because the children, the light and the visibility tests still need
    // objectToWorld in world units.
    QevDoubleMatrix m = objectToWorld;
    // Subtracted before the matrix goes to the device, so that a component far from the origin but
    // near the camera is drawn with small coordinates.
    m.Translation() -= camera->GetPosition();
    if (!(stateFlags & RC_UNSCALED)) m.ScaleRotation(scale);
    // The device's world is the camera-relative world turned round through
    // the camera: the view matrix (the cofactors of the mirrored camera) and
    // the lights (placed at the camera minus their position) both expect it.
    // Turning every row keeps the model as it was built, nose and top where
    // the object's own axes point.
    for (int r = 0; r < 4; ++r) m.Row(r) = -m.Row(r);
    Projector3D* p3d = TheProjector3D();
    ASSERT_AS(p3d, "p3d");
    p3d->SetWorldMatrix(m);
    return true;
}

void M3DRenderableComponent::RegisterLight(M3DRenderingList& list) {
    if (!light || (stateFlags & RC_HIDDEN)) return;
    // Only the light made from the type's definition is moved here; it shines along the object's
    // own z axis.
    if (lightFollows) {
        const Vector3d<double>& z = objectToWorld.Row(2);
        light->SetDirection(Vector3d<float>(float(z.x), float(z.y), float(z.z)));
        light->SetPosition(objectToWorld.Translation());
    }
    list.AddLight(light.get());
}

// False drops the children too, as AddToRenderingList returns on it. Attachments skip both the
// test and the extrapolation, since their behaviour places them.
bool M3DRenderableComponent::PrepareForCollection(M3DCamera& camera) {
    if (!(stateFlags & RC_ATTACHMENT)) {
        if (!IsVisible(camera)) return false;
        ExtrapolateAll(camera.GetExtrapolationTime());
    }
    return true;
}

void M3DRenderableComponent::ForEachBehaviour(M3DRenderingList& list, M3DCamera& camera) {
    for (M3DBehaviour* b : behaviours)
        if (b) b->AddToRenderingList(list, camera);
}

// Each child reads the top of this stack as its owner's matrix, so push and pop must stay paired.
void M3DRenderableComponent::CollectChildren(M3DRenderingList& list, M3DCamera& camera) {
    M3DMatrixStack& stack = list.GetMatrixStack();
    stack.Push(objectToWorld);
    for (uint32_t i = 0; i < GetChildCount(); ++i) GetChild(i)->AddToRenderingList(list, camera);
    stack.Pop();
}

void M3DRenderableComponent::CollectFragments(M3DRenderingList& list, M3DCamera& camera, M3DModel* model) {
    M3DModelResource* store = ModelResource();
    const int pass = M3DRenderingList::GetCurrentList();
    for (uint32_t f = 0; f < model->GetFragmentCount(); ++f) {
        M3DTexturedFragment* fragment = model->GetFragment(f);
        M3DSkinDefinition* skin = skins && f < skins->GetDefinitionCount() ? skins->GetDefinition(f) : nullptr;
        UsedTexture* used = fragment->GetUsedTexture(list, texture_level, depth, skin);
        // Without a used texture the fragment has no entry in this pass.
        if (!used) continue;
        // A skin's current texture replaces the fragment's fixed one, which is how texture
        // animation reaches the list.
        const int textureIndex = skin ? GetFragmentTexture(f) : fragment->GetTextureIndex();
        M3DTexture* texture = store && textureIndex >= 0 ? store->GetTextureByIndex(uint32_t(textureIndex)) : nullptr;
        ASSERT_AS(texture, "pm3dtx");
        auto* item = new ComponentItem(this, f, model, camera, skinIndex);
        // An item that AddTo refuses is deleted here; an accepted one must not be.
        if (!item->AddTo(fragment->GetItem(pass, skinIndex), used, texture->GetFlags(), fragment)) delete item;
    }
}

bool M3DRenderableComponent::AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) {
    // Placed under the current owner first: the walk may reach a component
    // that the update walk has not placed yet. Attachments are placed by
    // the behaviour that owns them.
    if (!(stateFlags & RC_ATTACHMENT)) setObjectToWorld(objectToOwner * list.GetMatrixStack().Top());
    // Done before any visibility test, so a light outside the view can still light what is inside
    // it.
    RegisterLight(list);
    if (stateFlags & RC_HIDDEN) return true;
    if (M3DRenderingList::GetCurrentList() == 1) stateFlags &= uint8_t(~RC_IN_DEPTH_RANGE);
    if (!PrepareForCollection(camera)) return true;
    // Placed a second time because PrepareForCollection has just moved the component on to the
    // camera's time, which changes objectToOwner.
    if (!(stateFlags & RC_ATTACHMENT)) setObjectToWorld(objectToOwner * list.GetMatrixStack().Top());
    if (IsInFrustum(camera)) {
        SelectDetailLevel(camera);
        if (model_level < TOO_SMALL_LEVEL && !(stateFlags & RC_NO_MODEL)) {
            if (stateFlags & RC_BILLBOARD) {
                // A billboard keeps its position but takes the camera's orientation. The children
                // collected below inherit this turned matrix.
                const Vector3d<double> at = objectToWorld.Translation();
                QevDoubleMatrix facing = camera.GetOrientationMatrix();
                facing.SetTranslation(at);
                setObjectToWorld(facing);
            }
            M3DModel* model = GetModel();
            ASSERT_AS(model, "dlModel");
            UpdateSkin();
            if (model) CollectFragments(list, camera, model);
            // At levels 3 and 4 the model is still entered but its behaviours are left out.
            if (model_level <= 2) ForEachBehaviour(list, camera);
        }
    }
    // Reached even when this node is outside the view or too small, because a child can lie
    // elsewhere and is tested by itself.
    CollectChildren(list, camera);
    return true;
}

// Draws under the world matrix already set, so Apply has to come first, as in RenderTree. A
// component of no type can only have a model of its own, which draws itself whole at level 0.
void M3DRenderableComponent::DrawModel() {
    M3DModel* model = GetModel();
    if (!model) return;
    if (type == -1) {
        model_level = texture_level = 0;
        model->Draw();
        return;
    }
    UpdateSkin();
    model->WaitUntilLoaded();
    M3DModelResource* store = ModelResource();
    // Two rounds over the same fragments: opaque textures first, then blended ones, so the blended
    // ones mix with what is already drawn. The state scope is opened only in the second round and
    // closes with it.
    for (int blended = 0; blended < 2; ++blended) {
        std::unique_ptr<M3DRenderState> state;
        if (blended) state = std::make_unique<M3DRenderState>(RS_EN_ALPHA_BLENDING);
        for (uint32_t f = 0; f < model->GetFragmentCount(); ++f) {
            M3DTexturedFragment* fragment = model->GetFragment(f);
            const int textureIndex = skins ? GetFragmentTexture(f) : fragment->GetTextureIndex();
            M3DTexture* tx = store && textureIndex >= 0 ? store->GetTextureByIndex(uint32_t(textureIndex)) : nullptr;
            // A fragment without a texture is left out of both rounds.
            if (!tx || tx->IsBlended() != bool(blended)) continue;
            ASSERT_AS(tx->Apply(texture_level), "tx->Apply(texture_level)");
            for (uint32_t b = 0; b < fragment->GetBlockCount(); ++b) {
                M3DMaterialBlock* pmb = fragment->GetBlock(b);
                if (pmb->GetMaterial()) ASSERT_AS(pmb->GetMaterial()->Apply(), "pmb->GetMaterial()->Apply()");
                if (pmb->GetMesh()) ASSERT_AS(pmb->GetMesh()->Draw(), "pmb->GetMesh()->Draw()");
            }
        }
    }
}

void M3DRenderableComponent::Draw(M3DCamera& camera) {
    if (stateFlags & RC_HIDDEN) return;
    if (!(stateFlags & RC_ATTACHMENT)) {
        if (!IsVisible(camera)) return;
        ExtrapolateAll(camera.GetExtrapolationTime());
    }
    if (IsInFrustum(camera)) {
        SelectDetailLevel(camera);
        if (model_level < TOO_SMALL_LEVEL && !(stateFlags & RC_NO_MODEL)) {
            if (stateFlags & RC_BILLBOARD) return;
            M3DModel* model = GetModel();
            ASSERT_AS(model, "dlModel");
            Apply(camera);
            if (model) model->DrawMeshes();
        }
    }
    for (uint32_t i = 0; i < GetChildCount(); ++i)
        if (auto* c = dynamic_cast<M3DRenderableComponent*>(GetChild(i))) c->Draw(camera);
}

// Draws without the visibility and frustum tests and without moving the component on in time. The
// levels are put back at the end, so the next ordinary choice compares with the level of the last
// ordinary drawing.
void M3DRenderableComponent::DrawForced(M3DCamera& camera) {
    if (stateFlags & RC_HIDDEN) return;
    const uint32_t keptModel = model_level, keptTexture = texture_level;
    SelectDetailLevel(camera);
    if (model_level < TOO_SMALL_LEVEL && !(stateFlags & RC_NO_MODEL)) {
        if (stateFlags & RC_BILLBOARD) {
            model_level = keptModel;
            texture_level = keptTexture;
            return;
        }
        M3DModel* model = GetModel();
        ASSERT_AS(model, "dlModel");
        Apply(camera);
        if (model) model->DrawMeshes();
    }
    for (uint32_t i = 0; i < GetChildCount(); ++i)
        if (auto* c = dynamic_cast<M3DRenderableComponent*>(GetChild(i))) c->DrawForced(camera);
    model_level = keptModel;
    texture_level = keptTexture;
}

void M3DRenderableComponent::RenderTree(M3DCamera& camera) {
    if (stateFlags & RC_HIDDEN) return;
    // Takes the owner's matrix straight from the parent, not from a matrix stack, so the walk must
    // go from the root down. The cast relies on the IsTransform test.
    if (parent && parent->IsTransform())
        setObjectToWorld(objectToOwner * static_cast<M3DTransform*>(parent)->GetObjectToWorld());
    else
        setObjectToWorld(objectToOwner);
    Apply(camera);
    SelectDetailLevel(camera);
    DrawModel();
    // PreDraw and PostDraw enclose the children, not this node's own model, so what PreDraw sets
    // up is in force for the whole subtree.
    PreDraw();
    for (uint32_t i = 0; i < GetChildCount(); ++i)
        if (auto* c = dynamic_cast<M3DRenderableComponent*>(GetChild(i))) c->RenderTree(camera);
    PostDraw();
}

bool M3DRenderableComponent::ApplyState(const ObjectRenderRecord& c) {
    // Must come before NotifyStateEvents, which may set RC_EXTRAPOLATE_ALL. Flags set by hand,
    // such as RC_HIDDEN, do not outlast a record.
    stateFlags = 0;
    const RenderTypeInfo* def = RenderTypeOf(c.GetExactType());
    ASSERT_AS(def, "dynamic_cast<const PhysicalDefinition*>(ObjectDef(c->type))");
    if (def) {
        if (def->subTypes > 1) subType = c.GetSubType();
        if (def->billboard) stateFlags |= RC_BILLBOARD;
    }
    // A hidden record or an unknown type sets RC_NO_MODEL and not RC_HIDDEN, so the node itself is
    // not drawn but its children are still walked.
    if (!(def && def->visible) || c.IsHidden()) stateFlags |= RC_NO_MODEL;
    // The cockpit reads the type of what the events name: a component new in
    // this frame has it before they go out.
    type = c.GetExactType();
    // At this point only the flags, sub-type and type are new; transform, velocities and id are
    // still those of the previous record.
    NotifyStateEvents(c);
    if (light) {
        if (c.IsHidden())
            light->Disable();
        else
            light->Enable();
    }
    SetSkin(c.GetSkin());
    SetBaseTransform(c.GetTransform());
    SetLinearVelocity(c.GetLinearVelocity());
    SetLinearAcceleration(c.GetLinearAcceleration());
    SetAngularVelocity(c.GetAngularVelocity());
    SetAngularAcceleration(c.GetAngularAcceleration());
    SetBaseScale(c.GetBaseScale());
    SetScaleRate(c.GetScaleRate());
    id = c.GetId();
    if (c.HasSpectrum() && spectrumSink) spectrumSink(c);
    // The behaviours come last, so one that looks at its component finds the new state.
    for (M3DBehaviour* b : behaviours)
        if (b) b->ApplyState(c);
    return true;
}

// Selection and targeting are independent, so one record can raise both events, selection first.
void M3DRenderableComponent::NotifyStateEvents(const ObjectRenderRecord& c) {
    const uint32_t flags = c.GetFlags();
    if ((flags & ObjectRenderRecord::FLAG_SELECTED) && stateEventSink) stateEventSink(EVENT_SELECTED, this);
    // States 5 and 6 raise the same event, and only once when both are set. Only state 5 makes
    // UpdateSphere extrapolate everything, and it does so even with no sink installed.
    if (flags & ObjectRenderRecord::FLAG_STATE_5) {
        if (stateEventSink) stateEventSink(EVENT_TARGETED, this);
        stateFlags |= RC_EXTRAPOLATE_ALL;
    } else if ((flags & ObjectRenderRecord::FLAG_STATE_6) && stateEventSink) {
        stateEventSink(EVENT_TARGETED, this);
    }
}
