#include "render/scene/M3DRenderableComponent.h"

#include "render/model/M3DModel.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DTexture.h"
#include "render/projectors/Projector3D.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderingList.h"
#include "render/scene/RenderListItems.h"

M3DRenderableComponent::M3DRenderableComponent() = default;
M3DRenderableComponent::~M3DRenderableComponent() = default;

void M3DRenderableComponent::SetLight(M3DLight* l) { light.reset(l); }

bool M3DRenderableComponent::UpdateSphere(double time, M3DMatrixStack& stack) {
    M3DExtrapolator::UpdateSphere(time, stack);
    // In the owner's frame, where the parent's matrix places it for the visibility test.
    sphere = BoundingSphere(objectToOwner.Translation(), boundingRadius * scale);
    return true;
}

bool M3DRenderableComponent::IsInFrustum(M3DCamera& camera) {
    depthBand = inRange = false;
    const Vector3d<double> position = objectToWorld.Translation();
    depth = float((position - camera.GetPosition()).Length());
    return camera.IsSphereVisible(position, boundingRadius * scale, &depthBand, &inRange);
}

bool M3DRenderableComponent::Apply(M3DCamera* camera) {
    QevDoubleMatrix m = objectToWorld;
    m.Translation() -= camera->GetPosition();
    if (!(stateFlags & WORLD_SCALED)) m.ScaleRotation(scale);
    TheProjector3D()->SetWorldMatrix(m);
    return true;
}

bool M3DRenderableComponent::AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) {
    if (stateFlags & HIDDEN) return true;
    if (!(stateFlags & NO_VISIBILITY_TEST)) {
        if (!IsVisible(camera)) return true;
        ExtrapolateAll(camera.GetTime());
    }
    M3DMatrixStack& stack = list.GetMatrixStack();
    setObjectToWorld(objectToOwner * stack.Top());
    if (light) list.AddLight(light.get());
    if (IsInFrustum(camera) && model && !(stateFlags & NO_MODEL)) {
        const int pass = M3DRenderingList::GetCurrentList();
        for (uint32_t f = 0; f < model->GetFragmentCount(); ++f) {
            M3DTexturedFragment* fragment = model->GetFragment(f);
            M3DTexture* texture = ModelResource()->GetTextureByIndex(fragment->GetTextureIndex());
            UsedTexture* used = fragment->GetUsedTexture(list, 0, depth);
            auto* item = new ComponentItem(this, f, model, camera, skin);
            if (!item->AddTo(fragment->GetItem(pass, skin), used, texture->GetFlags(), fragment)) delete item;
        }
    }
    stack.Push(objectToWorld);
    for (uint32_t i = 0; i < GetChildCount(); ++i) GetChild(i)->AddToRenderingList(list, camera);
    stack.Pop();
    return true;
}
