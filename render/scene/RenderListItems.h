#pragma once
// The entries of a rendering list: a used texture (one texture at one level
// in one list), holding the component items drawn with it; a component item
// (one fragment of one component's model), holding the items of other
// components that show the same fragment with the same skin, so that each
// block's material is applied once and its mesh drawn once per component.
#include <cstdint>
#include <memory>

#include "render/scene/M3DListObject.h"

class M3DCamera;
class M3DModel;
class M3DRenderableComponent;
class M3DTexture;
class M3DTexturedFragment;
class M3DMaterialBlock;

class M3DRenderListObject : public M3DListObject {
public:
    virtual bool Render(M3DCamera& c) = 0;
};

class UsedTexture : public M3DRenderListObject {
public:
    UsedTexture(uint32_t textureIndex, uint32_t level) : textureIndex(textureIndex), ulTextureLevel(level) {}
    ~UsedTexture() override;

    // Makes the level current (only when there is something to draw) and renders the items.
    bool Render(M3DCamera& c) override;
    M3DTexture* GetTexture() const;
    // The depth of the first item's component; before an item is entered,
    // the depth the entry was placed by.
    float GetDepth() const;
    // Links `entry` into the chain this entry heads, farthest first, behind
    // every entry at least as far as `depth`.
    void InsertByDepth(UsedTexture* entry, float depth);
    void SetPlacedDepth(float depth) { placedDepth = depth; }

    uint32_t GetTextureIndex() const { return textureIndex; }
    uint32_t GetLevel() const { return ulTextureLevel; }

private:
    uint32_t textureIndex;
    uint32_t ulTextureLevel;
    float placedDepth = 0;
};

class ComponentItem : public M3DRenderListObject {
public:
    ComponentItem(M3DRenderableComponent* component, uint32_t fragmentIndex, M3DModel* model, M3DCamera& camera,
                  uint32_t skin);
    ~ComponentItem() override;

    // Enters the item under `usedTexture` (or under `existing`, the first
    // item of the same fragment and skin); false when it has nothing to draw.
    bool AddTo(ComponentItem* existing, UsedTexture* usedTexture, uint8_t textureFlags,
               M3DTexturedFragment* fragment);
    bool Render(M3DCamera& c) override;

    bool HasBlocks() const { return hasBlocks; }
    M3DRenderableComponent* GetComponent() const { return component; }

protected:
    M3DRenderableComponent* component;
    uint32_t ulTextureIndexInComponent;
    std::unique_ptr<M3DMaterialBlock*[]> blocks;
    M3DModel* model;
    bool hasBlocks = false;
    uint32_t skin;
};

// An item that is not entered in the fragment's table and leaves it alone when it goes.
class RenderOnlyComponentItem : public ComponentItem {
public:
    RenderOnlyComponentItem(M3DRenderableComponent* component, uint32_t fragmentIndex, M3DModel* model,
                            M3DCamera& camera, uint32_t itemValue)
        : ComponentItem(component, fragmentIndex, model, camera, itemValue) {}
    ~RenderOnlyComponentItem() override { model = nullptr; }
};
