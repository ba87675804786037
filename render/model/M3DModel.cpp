#include "render/model/M3DModel.h"

#include "foundation/Assert.h"
#include "render/model/M3DAbstractMesh.h"
#include "render/model/M3DMaterial.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DTexture.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DRenderingList.h"
#include "render/scene/RenderListItems.h"

M3DMaterialBlock::M3DMaterialBlock(M3DMaterial* m, M3DAbstractMesh* me, int32_t id)
    : material(m), mesh(me), materialId(id) {}

M3DMaterialBlock::~M3DMaterialBlock() = default;

bool M3DMaterialBlock::IsInViewVolume(const M3DViewVolume& volume, const QevDoubleMatrix& objectToWorld,
                                      const QevDoubleMatrix& viewMatrix, double scale) const {
    if (!hasSphere) return true;
    const Vector3d<double> centre = (sphere.centre * scale) * objectToWorld * viewMatrix;
    return volume.IsSphereVisible(centre, sphere.radius * scale, nullptr, nullptr);
}

ComponentItem* M3DTexturedFragment::GetItem(int list, uint32_t skin) const {
    ASSERT(list >= 0 && list < LISTS);
    return skin < SKINS ? items[list][skin] : nullptr;
}

void M3DTexturedFragment::SetItem(int list, uint32_t skin, ComponentItem* item) {
    ASSERT(list >= 0 && list < LISTS);
    if (skin < SKINS) items[list][skin] = item;
}

void M3DTexturedFragment::ClearComponentItem(uint32_t skin) {
    if (skin >= SKINS) return;
    for (auto& list : items) list[skin] = nullptr;
}

UsedTexture* M3DTexturedFragment::GetUsedTexture(M3DRenderingList& list, uint32_t level, float depth) {
    M3DModelResource* resource = ModelResource();
    ASSERT(resource);
    M3DTexture* texture = resource->GetTextureByIndex(textureIndex);
    const int pass = M3DRenderingList::GetCurrentList();
    if (!texture->IsBlended()) {
        if (UsedTexture* existing = texture->GetUsedTexture(pass, level)) return existing;
        auto* entry = new UsedTexture(textureIndex, level);
        texture->SetUsedTexture(pass, level, entry);
        if (UsedTexture* head = list.GetOpaqueList())
            head->Append(entry);
        else
            list.SetOpaqueList(entry);
        return entry;
    }
    auto* entry = new UsedTexture(textureIndex, level);
    entry->SetPlacedDepth(depth);
    UsedTexture* head = list.GetBlendedList();
    if (!head) {
        list.SetBlendedList(entry);
    } else if (head->GetDepth() < depth) {
        entry->Append(head);
        list.SetBlendedList(entry);
    } else {
        head->InsertByDepth(entry, depth);
    }
    return entry;
}
