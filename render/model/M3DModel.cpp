#include "render/model/M3DModel.h"

#include <cstring>

#include "foundation/ApplicationSettings.h"
#include "foundation/AsyncLoader.h"
#include "foundation/Assert.h"
#include "foundation/FpStream.h"
#include "foundation/Trace.h"
#include "platform/sys/MessageBox.h"
#include "render/model/M3DAbstractMesh.h"
#include "render/model/M3DMaterial.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DMeshDX.h"
#include "render/model/M3DSkin.h"
#include "render/model/M3DTexture.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/M3DRenderingList.h"
#include "render/scene/RenderListItems.h"

// A drawing call whose failure is reported with the text developers know it by.
#define CHECKED(call, text) ((call) ? (void)0 : Assert(__FILE__, __LINE__, text, nullptr, true))

namespace {
M3DMaterialBlock::MaterialMaker materialMaker = nullptr;
M3DMaterialBlock::MeshMaker meshMaker = nullptr;

M3DMaterial* MakeMaterial() { return materialMaker ? materialMaker() : RendererAbstractFactory::CreateMaterial(); }
M3DAbstractMesh* MakeMesh() { return meshMaker ? meshMaker() : RendererAbstractFactory::CreateMesh(); }

uint32_t MeshBytes(const M3DAbstractMesh& mesh) {
    const uint32_t v = mesh.GetVertexCount() == M3DAbstractMesh::NO_VERTICES ? 0 : mesh.GetVertexCount();
    return 8 + 32 * v + 2 * mesh.GetIndexCount();
}
} // namespace

bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// ---- material blocks ----

M3DMaterialBlock::M3DMaterialBlock(M3DMaterial* m, M3DAbstractMesh* me, int32_t id)
    : material(m), mesh(me), materialId(id) {}

M3DMaterialBlock::~M3DMaterialBlock() = default;

void M3DMaterialBlock::SetPartMakers(MaterialMaker material, MeshMaker mesh) {
    materialMaker = material;
    meshMaker = mesh;
}

bool M3DMaterialBlock::IsInViewVolume(const M3DViewVolume& volume, const QevDoubleMatrix& objectToWorld,
                                      const QevDoubleMatrix& viewMatrix, double scale) const {
    if (!hasSphere) return true;
    const Vector3d<double> centre = (sphere.centre * scale) * objectToWorld * viewMatrix;
    return volume.IsSphereVisible(centre, sphere.radius * scale, nullptr, nullptr);
}

bool M3DMaterialBlock::Load(ifpstream& is, ReadBudget& budget) {
    if (!budget.Take(MIN_RECORD - 8)) return false;
    uint32_t version = 0;
    is >> version;
    if (!is || version != VERSION) return false;
    uint32_t id = 0;
    float r = 0, x = 0, y = 0, z = 0;
    is >> id >> wrapFlags >> r >> x >> y >> z;
    materialId = int32_t(id);
    sphere = BoundingSphere({x, y, z}, r);
    hasSphere = true;
    material.reset(MakeMaterial());
    mesh.reset(MakeMesh());
    is >> *material;
    if (!is) return false;
    if (!mesh->Load(is)) return false;
    return budget.Take(MeshBytes(*mesh));
}

bool M3DMaterialBlock::Save(ofpstream& os) {
    if (!material || !mesh) return false;
    material->SetFlags(wrapFlags);
    os << VERSION << uint32_t(materialId) << wrapFlags << float(sphere.radius) << float(sphere.centre.x)
       << float(sphere.centre.y) << float(sphere.centre.z);
    os << *material;
    mesh->Save(os);
    return bool(os);
}

void M3DMaterialBlock::CopyFrom(const M3DMaterialBlock& src) {
    material.reset(MakeMaterial());
    if (src.material) *material = *src.material;
    mesh.reset(MakeMesh());
    if (src.mesh) {
        auto* dx = dynamic_cast<M3DMeshDX*>(mesh.get());
        auto* srcDx = dynamic_cast<const M3DMeshDX*>(src.mesh.get());
        if (dx && srcDx)
            dx->CopyFrom(*srcDx);
        else
            *mesh = *src.mesh;
    }
    materialId = src.materialId;
    wrapFlags = src.wrapFlags;
    sphere = src.sphere;
    hasSphere = src.hasSphere;
}

// ---- textured fragments ----

M3DTexturedFragment::~M3DTexturedFragment() = default;

bool M3DTexturedFragment::Load(ifpstream& is, ReadBudget& budget) {
    if (!budget.Take(MIN_RECORD)) return false;
    uint32_t version = 0;
    is >> version;
    if (!is || version != VERSION) return false;
    is >> flag;
    std::string text;
    ReadString(is, text, MAX_NAME);
    if (!is || !budget.Take(text.size())) return false;
    name = text;
    M3DModelResource* store = ModelResource();
    textureIndex = store ? store->FindTexture(name.c_str()) : -1;
    uint32_t count = 0;
    is >> count;
    if (!is || !budget.Allows(count, M3DMaterialBlock::MIN_RECORD)) return false;
    blocks.clear();
    blocks.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        blocks.emplace_back(new M3DMaterialBlock);
        if (!blocks.back()->Load(is, budget)) return false;
    }
    return true;
}

bool M3DTexturedFragment::Save(ofpstream& os) {
    os << VERSION << flag << name.c_str() << uint32_t(blocks.size());
    for (auto& b : blocks)
        if (!b->Save(os)) return false;
    return bool(os);
}

void M3DTexturedFragment::SetName(const char* n) {
    ASSERT(n);
    name = n;
}

void M3DTexturedFragment::SetBlockCount(uint32_t n) {
    blocks.clear();
    for (uint32_t i = 0; i < n; ++i) blocks.emplace_back(new M3DMaterialBlock);
}

void M3DTexturedFragment::Clear() {
    name.clear();
    blocks.clear();
}

void M3DTexturedFragment::CopyFrom(const M3DTexturedFragment& src) {
    Clear();
    name = src.name;
    flag = src.flag;
    textureIndex = src.textureIndex;
    for (auto& b : src.blocks) {
        blocks.emplace_back(new M3DMaterialBlock);
        blocks.back()->CopyFrom(*b);
    }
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

UsedTexture* M3DTexturedFragment::GetUsedTexture(M3DRenderingList& list, uint32_t level, float depth,
                                                 M3DSkinDefinition* skin) {
    M3DModelResource* resource = ModelResource();
    ASSERT(resource);
    const int32_t index = skin ? skin->GetCurrentTexture() : textureIndex;
    M3DTexture* pm3dtx = resource->GetTextureByIndex(uint32_t(index));
    ASSERT(pm3dtx);
    const int pass = M3DRenderingList::GetCurrentList();
    if (!pm3dtx->IsBlended()) {
        if (UsedTexture* existing = pm3dtx->GetUsedTexture(pass, level)) return existing;
        auto* entry = new UsedTexture(uint32_t(index), level);
        pm3dtx->SetUsedTexture(pass, level, entry);
        UsedTexture* head = list.GetOpaqueList();
        if (!head) {
            list.SetOpaqueList(entry);
        } else if (pm3dtx->GetLocation(level) != m3dtVideoMemory) {
            head->Append(entry);
        } else {
            entry->Append(head);
            list.SetOpaqueList(entry);
        }
        return entry;
    }
    auto* entry = new UsedTexture(uint32_t(index), level);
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
    pm3dtx->SetUsedTexture(pass, level, entry);
    return entry;
}

// ---- models ----

M3DModelRead::M3DModelRead(uint32_t index, M3DModel* model) : AsyncRead(MODEL_RES, int(index)), m(model) {}

bool M3DModelRead::Read(std::istream& is, unsigned size) {
    ASSERT(m);
    return m->MoveToMemory(static_cast<ifpstream&>(is), size);
}

M3DModel::~M3DModel() {
    if (read) read->Destroy();
    read = nullptr;
}

void M3DModel::SetName(const char* fn) {
    ASSERT(fn);
    AsyncIO* io = AsyncIO::TheAsyncIO();
    ASSERT(io);
    const int index = io->FindIndex(MODEL_RES, fn);
    if (index == -1) {
        char text[256];
        std::snprintf(text, sizeof text, "%s : %s", fn, "Model Not Found!");
        if (TheApplicationSettings().GetFullScreen()) ReleaseFatal("%s", text);
        plat::MessageBox("Meridane", text);
    }
    ASSERT(index != -1);
    if (read) read->Destroy();
    read = new M3DModelRead(uint32_t(index), this);
    name = fn;
}

bool M3DModel::LoadEntry(ifpstream& is, ReadBudget& budget) {
    if (!budget.Take(6)) return false;
    uint32_t version = 0;
    is >> version >> entryFlag;
    if (!is || version != ENTRY_VERSION) return false;
    char buffer[MAX_NAME + 1];
    is >> buffer;
    if (!is || !budget.Take(std::strlen(buffer))) return false;
    SetName(buffer);
    location = m3dmDisk;
    return true;
}

bool M3DModel::MoveToMemory() {
    ASSERT(read);
    read->Request();
    return true;
}

void M3DModel::WaitUntilLoaded() {
    // A model built in memory has nothing to wait for.
    if (read && !read->IsDone()) read->WaitUntilDone();
}

bool M3DModel::LoadNow() {
    ASSERT(read);
    read->Request();
    WaitUntilLoaded();
    return true;
}

bool M3DModel::MoveToMemory(ifpstream& is, unsigned size) {
    ASSERT(is.good());
    ASSERT(is.is_open());
    ReadBudget budget(size);
    const char* why = nullptr;
    uint32_t version = 0, count = 0;
    float r = 0;
    fragments.clear();
    if (!budget.Take(12)) {
        why = "shorter than its header";
    } else if (!(is >> version) || version != VERSION) {
        why = "not version 1";
    } else if (!(is >> r >> count) || !budget.Allows(count, M3DTexturedFragment::MIN_RECORD)) {
        why = "more fragments than bytes";
    } else {
        fragments.reserve(count);
        for (uint32_t i = 0; i < count && !why; ++i) {
            fragments.emplace_back(new M3DTexturedFragment);
            if (!fragments.back()->Load(is, budget)) why = "a fragment does not read";
        }
    }
    if (why) {
        fragments.clear();
        refused = true;
        Trace(TRACE_RENDERER, "Model %s refused: %s\n", name.c_str(), why);
        return false;
    }
    radius = r;
    refused = false;
    location = m3dmMemory;
    return true;
}

void M3DModel::Unload() {
    if (name.empty() || fragments.empty()) return;
    fragments.clear();
    location = m3dmDisk;
}

void M3DModel::SetFragmentCount(uint32_t n) {
    fragments.clear();
    for (uint32_t i = 0; i < n; ++i) fragments.emplace_back(new M3DTexturedFragment);
}

void M3DModel::CopyFrom(const M3DModel& src) {
    SetFragmentCount(src.GetFragmentCount());
    for (uint32_t i = 0; i < src.GetFragmentCount(); ++i) fragments[i]->CopyFrom(*src.fragments[i]);
    entryFlag = src.entryFlag;
    location = src.location;
    radius = src.radius;
    box = src.box;
    name.clear();
}

bool M3DModel::SaveData(ofpstream& os) {
    os << VERSION << radius << uint32_t(fragments.size());
    for (auto& f : fragments)
        if (!f->Save(os)) return false;
    return bool(os);
}

bool M3DModel::Save(ofpstream& dm, const std::string& directory) {
    if (!IsPlainFileName(name)) return false;
    dm << ENTRY_VERSION << entryFlag << name.c_str();
    ofpstream os((directory + "/" + name).c_str());
    if (!os) return false;
    return SaveData(os) && bool(dm);
}

void M3DModel::DrawFragments(bool blended) {
    M3DModelResource* store = ModelResource();
    ASSERT(store);
    for (auto& f : fragments) {
        M3DTexture* tx = store->GetTextureByIndex(uint32_t(f->GetTextureIndex()));
        if (tx->IsBlended() != blended) continue;
        CHECKED(tx->Apply(0), "tx->Apply()");
        for (uint32_t k = 0; k < f->GetBlockCount(); ++k) {
            M3DMaterialBlock* pmb = f->GetBlock(k);
            CHECKED(pmb->GetMaterial()->Apply(), "pmb->GetMaterial()->Apply()");
            CHECKED(pmb->GetMesh()->Draw(), "pmb->GetMesh()->Draw()");
        }
    }
}

void M3DModel::Draw() {
    WaitUntilLoaded();
    DrawFragments(false);
    // Blended fragments test the depth buffer but do not write it.
    const unsigned top = M3DRenderState::Exists() ? M3DRenderState::Top() : 0u;
    M3DRenderState blending((top | RS_EN_ALPHA_BLENDING) & ~unsigned(RS_EN_Z_BUFFER_WRITE));
    DrawFragments(true);
}

void M3DModel::DrawMeshes() {
    WaitUntilLoaded();
    for (auto& f : fragments)
        for (uint32_t k = 0; k < f->GetBlockCount(); ++k)
            CHECKED(f->GetBlock(k)->GetMesh()->Draw(), "pmb->GetMesh()->Draw()");
}

void M3DModel::DrawWireframe() {
    WaitUntilLoaded();
    for (auto& f : fragments)
        for (uint32_t k = 0; k < f->GetBlockCount(); ++k)
            CHECKED(f->GetBlock(k)->GetMesh()->DrawWireframe(), "pmb->GetMesh()->DrawWireframe()");
}
