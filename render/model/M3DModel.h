#pragma once
// A model: textured fragments, each drawn with one texture and made of
// material blocks (a material, a mesh and the mesh's bounding sphere), plus a
// bounding radius. Models live in ".mod" resources and are read on the loader
// thread when first needed; a detail model (M3DDM.h) names one per level.
//
// A fragment keeps, per rendering-list number and skin, the first component
// item entered for it, so components that show the same fragment and skin
// chain up.
//
// Reading trusts nothing in the file: every count is bounded by the bytes the
// resource has left, every string by its buffer, every mesh index by its
// vertex count. A model that does not read is refused as a whole (a trace
// line names it) and stays without fragments, so it draws nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/AsyncRead.h"
#include "foundation/QevDoubleMatrix.h"
#include "render/scene/M3DNode.h"

class ComponentItem;
class M3DAbstractMesh;
class M3DMaterial;
class M3DModel;
class M3DRenderingList;
class M3DSkinDefinition;
class M3DViewVolume;
class UsedTexture;
class ifpstream;
class ofpstream;

// Bytes left in the resource being read; every record takes its share first.
class ReadBudget {
public:
    explicit ReadBudget(uint64_t bytes) : left(bytes) {}
    // False (nothing taken) when fewer than n bytes are left.
    bool Take(uint64_t n) {
        if (n > left) return false;
        left -= n;
        return true;
    }
    // Whether `count` records of at least `each` bytes can still follow.
    bool Allows(uint64_t count, uint64_t each) const { return count <= left / each; }
    uint64_t Left() const { return left; }

private:
    uint64_t left;
};

class M3DMaterialBlock {
public:
    static constexpr uint32_t VERSION = 4;
    // A block with an empty mesh: version, id, wrap flags, sphere, material, two counts.
    static constexpr uint32_t MIN_RECORD = 4 + 4 + 1 + 16 + 69 + 8;

    M3DMaterialBlock() = default;
    // A block built in memory; it takes both over.
    M3DMaterialBlock(M3DMaterial* material, M3DAbstractMesh* mesh, int32_t materialId);
    virtual ~M3DMaterialBlock();
    M3DMaterialBlock(const M3DMaterialBlock&) = delete;
    M3DMaterialBlock& operator=(const M3DMaterialBlock&) = delete;

    // Whether the block's sphere, placed by the component's matrix and scale,
    // can be seen; a block built in memory without a sphere always can.
    virtual bool IsInViewVolume(const M3DViewVolume& volume, const QevDoubleMatrix& objectToWorld,
                                const QevDoubleMatrix& viewMatrix, double scale) const;
    // Reads the record; false when it is not one (wrong version, short, bad mesh).
    virtual bool Load(ifpstream& is, ReadBudget& budget);
    virtual bool Save(ofpstream& os);
    // Separate material and mesh; the mesh shares the source's vertices.
    void CopyFrom(const M3DMaterialBlock& src);

    // What blocks read from files are made of: the renderer's device
    // materials and meshes, unless a tool (which has no device) installs
    // plain ones. Null restores the renderer's.
    using MaterialMaker = M3DMaterial* (*)();
    using MeshMaker = M3DAbstractMesh* (*)();
    static void SetPartMakers(MaterialMaker material, MeshMaker mesh);

    M3DMaterial* GetMaterial() const { return material.get(); }
    M3DAbstractMesh* GetMesh() const { return mesh.get(); }
    int32_t GetMaterialId() const { return materialId; }
    uint8_t GetWrapFlags() const { return wrapFlags; }
    void SetWrapFlags(uint8_t f) { wrapFlags = f; }
    float GetRadius() const { return float(sphere.radius); }
    Vector3d<float> GetCentre() const {
        return {float(sphere.centre.x), float(sphere.centre.y), float(sphere.centre.z)};
    }
    void SetSphere(const BoundingSphere& s) {
        sphere = s;
        hasSphere = true;
    }

private:
    static M3DMaterial* MakeMaterial();
    static M3DAbstractMesh* MakeMesh();

    std::unique_ptr<M3DMaterial> material;
    std::unique_ptr<M3DAbstractMesh> mesh;
    int32_t materialId = 0;
    uint8_t wrapFlags = 0;
    BoundingSphere sphere;
    bool hasSphere = false;
};

class M3DTexturedFragment {
public:
    static constexpr int LISTS = 6;
    static constexpr uint32_t SKINS = 200;
    static constexpr uint32_t VERSION = 2;
    static constexpr size_t MAX_NAME = 255;
    // Version, flag, an empty name, the block count.
    static constexpr uint32_t MIN_RECORD = 4 + 1 + 1 + 4;

    M3DTexturedFragment() = default;
    explicit M3DTexturedFragment(int32_t textureIndex) : textureIndex(textureIndex) {}
    virtual ~M3DTexturedFragment();
    M3DTexturedFragment(const M3DTexturedFragment&) = delete;
    M3DTexturedFragment& operator=(const M3DTexturedFragment&) = delete;

    // Reads the record and looks its texture up in the model store (-1 when
    // the store does not know it); false when the record does not read.
    bool Load(ifpstream& is, ReadBudget& budget);
    bool Save(ofpstream& os);
    void CopyFrom(const M3DTexturedFragment& src);
    void Clear();

    // The fragment takes the block over.
    void AddBlock(M3DMaterialBlock* block) { blocks.emplace_back(block); }
    void SetBlockCount(uint32_t n);
    uint32_t GetBlockCount() const { return uint32_t(blocks.size()); }
    M3DMaterialBlock* GetBlock(uint32_t i) const { return blocks[i].get(); }
    int32_t GetTextureIndex() const { return textureIndex; }
    void SetTextureIndex(int32_t i) { textureIndex = i; }
    const std::string& GetName() const { return name; }
    void SetName(const char* n);
    uint8_t GetFlag() const { return flag; }
    void SetFlag(uint8_t f) { flag = f; }

    // Skins outside the table have no entry: reads give null, writes are dropped.
    ComponentItem* GetItem(int list, uint32_t skin) const;
    void SetItem(int list, uint32_t skin, ComponentItem* item);
    // Clears the skin's entries under every list number.
    void ClearComponentItem(uint32_t skin);

    // The used texture this fragment takes in the list being built (the
    // skin's current texture when a skin is given, else the fragment's own):
    // an opaque texture reuses its entry for the list and level (a new one
    // goes in front of the opaque chain when its level is in video memory,
    // else behind), a blended one gets a new entry placed by `depth` in the
    // blended chain, farthest first.
    UsedTexture* GetUsedTexture(M3DRenderingList& list, uint32_t level, float depth,
                                M3DSkinDefinition* skin = nullptr);

private:
    uint8_t flag = 0;
    int32_t textureIndex = -1;
    std::string name;
    std::vector<std::unique_ptr<M3DMaterialBlock>> blocks;
    ComponentItem* items[LISTS][SKINS] = {};
};

// Reads a model on the loader thread.
class M3DModelRead : public AsyncRead {
public:
    M3DModelRead(uint32_t index, M3DModel* m);
    // What the model made of the bytes: false refuses the request.
    bool Read(std::istream& is, unsigned size) override;

private:
    M3DModel* m;
};

enum M3DModelLocation : uint8_t { m3dmMemory = 0, m3dmDisk = 1 };

class M3DModel {
public:
    static constexpr uint32_t VERSION = 1;
    static constexpr uint32_t ENTRY_VERSION = 1;
    static constexpr size_t MAX_NAME = 79;

    M3DModel() = default;
    virtual ~M3DModel();
    M3DModel(const M3DModel&) = delete;
    M3DModel& operator=(const M3DModel&) = delete;

    // Names the model's "Model" resource and makes its read request. A name
    // that no resource has is a message naming it (fatal in full screen).
    void SetName(const char* fn);
    // Tools: names the model without looking for its resource.
    void SetFileName(const std::string& n) { name = n; }
    // A detail model's entry: version 1, the entry flag, the name.
    bool LoadEntry(ifpstream& is, ReadBudget& budget);
    // Queues the model's read; does not wait.
    bool MoveToMemory();
    void WaitUntilLoaded();
    bool LoadNow();
    // Reads the ".mod" data (loader thread). False, with the model left
    // without fragments, when the bytes are not a model.
    bool MoveToMemory(ifpstream& is, unsigned size);
    void Unload();
    void CopyFrom(const M3DModel& src);

    // Writes the entry into `dm` and the model itself to `directory`/name. A
    // tool's operation: a name that is not a plain file name is refused.
    bool Save(ofpstream& dm, const std::string& directory);
    // Writes the ".mod" form alone.
    bool SaveData(ofpstream& os);
    // A tool's operation: adds this model's skin ("<name>.skb") to a skin
    // list in `directory`. Without a detail model it makes "<name>.skl"
    // naming that skin alone; with one, it appends the skin to the list of
    // that detail model's model at `level` unless the list names it already.
    // False when a name is not a plain file name or a list does not read or
    // write.
    bool AddToSkinList(const char* dmName, unsigned level, const std::string& directory);

    // Draws the whole model now: opaque fragments, then blended ones.
    void Draw();
    void DrawMeshes();
    void DrawWireframe();

    void AddFragment(M3DTexturedFragment* f) { fragments.emplace_back(f); }
    void SetFragmentCount(uint32_t n);
    uint32_t GetFragmentCount() const { return uint32_t(fragments.size()); }
    M3DTexturedFragment* GetFragment(uint32_t i) const { return fragments[i].get(); }
    M3DModelLocation GetLocation() const { return location; }
    void SetLocation(M3DModelLocation l) { location = l; }
    const std::string& GetName() const { return name; }
    float GetRadius() const { return radius; }
    void SetRadius(float r) { radius = r; }
    uint8_t GetEntryFlag() const { return entryFlag; }
    void SetEntryFlag(uint8_t f) { entryFlag = f; }
    const BoundingBox& GetBoundingBox() const { return box; }
    // Whether the last read of the model was refused.
    bool WasRefused() const { return refused; }
    // Whether the model's read has been asked for (it may be done by now).
    bool IsReadRequested() const { return readRequested; }

private:
    void DrawFragments(bool blended);

    uint8_t entryFlag = 0;
    M3DModelLocation location = m3dmDisk;
    std::string name;
    std::vector<std::unique_ptr<M3DTexturedFragment>> fragments;
    float radius = 0;
    BoundingBox box{};
    bool refused = false;
    bool readRequested = false;
    M3DModelRead* read = nullptr;
};

// Whether a data name is a plain file name (no directory part, not "." or "..").
bool IsPlainFileName(const std::string& name);
