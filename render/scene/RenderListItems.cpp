/*
 * Draws a rendering list texture by texture: a used texture applies its level once and renders the
 * component items under it, and an item draws its fragment's blocks for itself and for the items
 * linked below it. An item picks its blocks in view on construction, AddTo places it in the tree,
 * and Render walks the result. Blended items hang directly under their texture, while others with
 * the same fragment and skin gather under the first, which the fragment's table holds for the
 * current list.
 */
#include "render/scene/RenderListItems.h"

#include "foundation/Assert.h"
#include "render/model/M3DAbstractMesh.h"
#include "render/model/M3DMaterial.h"
#include "render/model/M3DModel.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DTexture.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DRenderableComponent.h"
#include "render/scene/M3DRenderingList.h"

// GetTexture asserts a model resource, so an entry without one skips the clearing.
UsedTexture::~UsedTexture() {
    if (ModelResource()) GetTexture()->ClearUsedTextures();
}

M3DTexture* UsedTexture::GetTexture() const {
    ASSERT(ModelResource());
    return ModelResource()->GetTextureByIndex(textureIndex);
}

bool UsedTexture::Render(M3DCamera& c) {
    if (!firstChild) return true;
    ASSERT(ModelResource());
    M3DTexture* t = ModelResource()->GetTextureByIndex(textureIndex);
    ASSERT(t->Apply(ulTextureLevel));
    for (M3DListObject* item = firstChild; item; item = item->GetNext()) {
        auto* currentComponent = static_cast<ComponentItem*>(item);
        ASSERT(currentComponent->Render(c));
    }
    return true;
}

float UsedTexture::GetDepth() const {
    if (!firstChild) return placedDepth;
    auto* ci = static_cast<ComponentItem*>(firstChild);
    M3DRenderableComponent* pb3drc = ci->GetComponent();
    ASSERT(pb3drc);
    return pb3drc->GetDepth();
}

// The walk starts behind this entry, whose own depth is not compared, so the head stays first even
// when the new entry is farther. With 90, 50 and 10 behind the head, a new 50 passes the old 50
// and lands before the 10.
void UsedTexture::InsertByDepth(UsedTexture* entry, float depth) {
    ASSERT(entry);
    // Until an item is entered, GetDepth answers this value, so later insertions can already
    // compare against the entry.
    entry->placedDepth = depth;
    M3DListObject* at = this;
    while (at->GetNext() && static_cast<UsedTexture*>(at->GetNext())->GetDepth() >= depth) at = at->GetNext();
    M3DListObject* after = at->GetNext();
    // Relinked by hand: the entry goes between `at` and `after`.
    static_cast<UsedTexture*>(at)->next = entry;
    entry->next = after;
    // The head keeps the chain's tail, which moves only when nothing follows the new entry.
    if (!after) last = entry;
}

ComponentItem::ComponentItem(M3DRenderableComponent* c, uint32_t fragmentIndex, M3DModel* m, M3DCamera& camera,
                             uint32_t s)
    : component(c), ulTextureIndexInComponent(fragmentIndex), model(m), skin(s) {
    ASSERT(model && fragmentIndex < model->GetFragmentCount());
    M3DTexturedFragment* fragment = model->GetFragment(fragmentIndex);
    const uint32_t count = fragment->GetBlockCount();
    // The trailing parentheses null the array, so a block culled below stays null and Render skips
    // it.
    blocks.reset(new M3DMaterialBlock*[count]());
    const M3DModelResource* resource = ModelResource();
    // Blocks are tested against the view only in models of ten or more fragments, and not when the
    // component's model level is above its resource's: with nine fragments, or level 2 over a
    // resource at 1, they are all kept untested.
    const bool cull = model->GetFragmentCount() >= 10 &&
                      !(resource && int(component->GetModelLevel()) > resource->GetModelLevel());
    for (uint32_t i = 0; i < count; ++i) {
        M3DMaterialBlock* block = fragment->GetBlock(i);
        if (cull && !block->IsInViewVolume(camera.GetViewVolume(), component->GetObjectToWorld(),
                                           camera.GetViewMatrix(), component->GetScale()))
            continue;
        blocks[i] = block;
        hasBlocks = true;
    }
}

ComponentItem::~ComponentItem() {
    // A derived destructor runs before this one, so nulling the model there, as
    // RenderOnlyComponentItem does, skips this call.
    if (model) model->GetFragment(ulTextureIndexInComponent)->ClearComponentItem(skin);
    component = nullptr;
    model = nullptr;
}

bool ComponentItem::AddTo(ComponentItem* existing, UsedTexture* usedTexture, uint8_t textureFlags,
                          M3DTexturedFragment* fragment) {
    if (!hasBlocks) return false;
    if (textureFlags & (M3DTexture::FLAG_ALPHA | M3DTexture::FLAG_ADDITIVE)) {
        // A small blended thing crossing a clip plane would show as a sliver: it draws nothing.
        if (component->GetSphere().radius < 5.0 * 0.5) {
            if (component->InDepthBand() && M3DRenderingList::GetCurrentList() == 0) hasBlocks = false;
            if (!component->InDepthRange()) hasBlocks = false;
        }
        usedTexture->AddToFront(this);
        return true;
    }
    if (!existing) {
        usedTexture->AddToFront(this);
        fragment->SetItem(M3DRenderingList::GetCurrentList(), skin, this);
    } else {
        existing->AddToFront(this);
    }
    return true;
}

bool ComponentItem::Render(M3DCamera& c) {
    if (!hasBlocks) return true;
    M3DModel* b3dm = model;
    ASSERT(b3dm);
    ASSERT(ulTextureIndexInComponent < b3dm->GetFragmentCount());
    M3DTexturedFragment* fragment = b3dm->GetFragment(ulTextureIndexInComponent);
    int32_t lastMaterial = -1;
    for (uint32_t i = 0; i < fragment->GetBlockCount(); ++i) {
        M3DMaterialBlock* b3dmb = fragment->GetBlock(i);
        if (blocks[i]) {
            if (b3dmb->GetMaterialId() != lastMaterial) {
                M3DMaterial* m = b3dmb->GetMaterial();
                ASSERT(m->Apply());
                lastMaterial = b3dmb->GetMaterialId();
            }
            M3DRenderableComponent* b3drc = component;
            ASSERT(b3drc->Apply(&c));
            ASSERT(b3dmb->GetMesh()->Draw());
        }
        for (M3DListObject* o = firstChild; o; o = o->GetNext()) {
            auto* s = static_cast<ComponentItem*>(o);
            // Linked items show the same fragment, so index i names the same block in each, but
            // each was culled for its own component.
            if (!s->blocks[i]) continue;
            M3DRenderableComponent* b3drc = s->component;
            ASSERT(b3drc->Apply(&c));
            ASSERT(b3dmb->GetMesh()->Draw());
        }
    }
    return true;
}
