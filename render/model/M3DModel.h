#pragma once
// A model as the rendering lists see it: fragments, each drawn with one
// texture, each made of material blocks (a material and a mesh). A fragment
// keeps, per rendering-list number and skin, the first component item entered
// for it, so components that show the same fragment and skin chain up. The
// model files that fill these are read elsewhere.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/QevDoubleMatrix.h"
#include "render/scene/M3DNode.h"

class ComponentItem;
class M3DAbstractMesh;
class M3DMaterial;
class M3DRenderingList;
class M3DViewVolume;
class UsedTexture;

class M3DMaterialBlock {
public:
    // The block takes both over.
    M3DMaterialBlock(M3DMaterial* material, M3DAbstractMesh* mesh, int32_t materialId);
    virtual ~M3DMaterialBlock();
    M3DMaterialBlock(const M3DMaterialBlock&) = delete;
    M3DMaterialBlock& operator=(const M3DMaterialBlock&) = delete;

    // Whether the block's sphere, placed by the component's matrix and scale,
    // can be seen; a block without a sphere always can.
    virtual bool IsInViewVolume(const M3DViewVolume& volume, const QevDoubleMatrix& objectToWorld,
                                const QevDoubleMatrix& viewMatrix, double scale) const;

    M3DMaterial* GetMaterial() const { return material.get(); }
    M3DAbstractMesh* GetMesh() const { return mesh.get(); }
    int32_t GetMaterialId() const { return materialId; }
    void SetSphere(const BoundingSphere& s) {
        sphere = s;
        hasSphere = true;
    }

private:
    std::unique_ptr<M3DMaterial> material;
    std::unique_ptr<M3DAbstractMesh> mesh;
    int32_t materialId;
    BoundingSphere sphere;
    bool hasSphere = false;
};

class M3DTexturedFragment {
public:
    static constexpr int LISTS = 6;
    static constexpr uint32_t SKINS = 200;

    explicit M3DTexturedFragment(uint32_t textureIndex) : textureIndex(textureIndex) {}

    // The fragment takes the block over.
    void AddBlock(M3DMaterialBlock* block) { blocks.emplace_back(block); }
    uint32_t GetBlockCount() const { return uint32_t(blocks.size()); }
    M3DMaterialBlock* GetBlock(uint32_t i) const { return blocks[i].get(); }
    uint32_t GetTextureIndex() const { return textureIndex; }

    // Skins outside the table have no entry: reads give null, writes are dropped.
    ComponentItem* GetItem(int list, uint32_t skin) const;
    void SetItem(int list, uint32_t skin, ComponentItem* item);
    // Clears the skin's entries under every list number.
    void ClearComponentItem(uint32_t skin);

    // The used texture this fragment's texture takes in the list being built:
    // an opaque texture reuses its entry for the list and level (appending a
    // new one to the opaque chain), a blended one gets a new entry placed by
    // `depth` in the blended chain, farthest first.
    UsedTexture* GetUsedTexture(M3DRenderingList& list, uint32_t level, float depth);

private:
    uint32_t textureIndex;
    std::vector<std::unique_ptr<M3DMaterialBlock>> blocks;
    ComponentItem* items[LISTS][SKINS] = {};
};

class M3DModel {
public:
    M3DModel() = default;
    virtual ~M3DModel() = default;
    M3DModel(const M3DModel&) = delete;
    M3DModel& operator=(const M3DModel&) = delete;

    void AddFragment(M3DTexturedFragment* f) { fragments.emplace_back(f); }
    uint32_t GetFragmentCount() const { return uint32_t(fragments.size()); }
    M3DTexturedFragment* GetFragment(uint32_t i) const { return fragments[i].get(); }

private:
    std::vector<std::unique_ptr<M3DTexturedFragment>> fragments;
};
