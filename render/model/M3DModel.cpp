/*
 * Takes a model from a resource name to drawn fragments and sorts its textures into rendering
 * lists. SetName makes the read request and MoveToMemory or LoadNow queues it; the loader thread
 * then comes back through M3DModelRead::Read to fill the fragments. The public drawing methods
 * first wait for that read, so they may be called as soon as it is queued. Drawing goes fragment
 * by fragment, setting texture, then material, then submitting the mesh. GetUsedTexture serves the
 * other route, where opaque and blended textures are chained for later drawing.
 */
#include "render/model/M3DModel.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "foundation/ApplicationSettings.h"
#include "foundation/AsyncLoader.h"
#include "foundation/Assert.h"
#include "foundation/FpStream.h"
#include "foundation/Trace.h"
#include "platform/sys/MessageBox.h"
#include "render/model/M3DAbstractMesh.h"
#include "render/model/M3DDM.h"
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

// ---- material blocks ----

bool M3DMaterialBlock::IsInViewVolume(const M3DViewVolume& volume, const QevDoubleMatrix& objectToWorld,
                                      const QevDoubleMatrix& viewMatrix, double scale) const {
    // The centre is scaled, then taken to world and to view space; the radius gets the scale
    // alone, so the matrices are expected to carry no scaling of their own. With scale 2, a sphere
    // of radius 1.5 centred at (0, 0, 2) is tested with radius 3 from (0, 0, 4), placed by the
    // matrices.
    if (!hasSphere) return true;
    const Vector3d<double> centre = (sphere.centre * scale) * objectToWorld * viewMatrix;
    return volume.IsSphereVisible(centre, sphere.radius * scale, nullptr, nullptr);
}

void M3DMaterialBlock::CopyFrom(const M3DMaterialBlock& src) {
    material.reset(MakeMaterial());
    if (src.material) *material = *src.material;
    mesh.reset(MakeMesh());
    if (src.mesh) {
        // Two device meshes share one vertex buffer through M3DMeshDX::CopyFrom; any other
        // pairing, such as the plain meshes a tool installs, falls back to the base assignment.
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
    // Clear drops the name and blocks but leaves the component items alone, and they are not
    // copied either: they belong to this fragment's own place in the rendering lists.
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
        // Fragments with the same opaque texture, level and list number share one entry, so the
        // texture needs only one place in the chain.
        if (UsedTexture* existing = pm3dtx->GetUsedTexture(pass, level)) return existing;
        auto* entry = new UsedTexture(uint32_t(index), level);
        pm3dtx->SetUsedTexture(pass, level, entry);
        UsedTexture* head = list.GetOpaqueList();
        if (!head) {
            list.SetOpaqueList(entry);
        } else if (pm3dtx->GetLocation(level) != m3dtVideoMemory) {
            // Textures already in video memory go ahead of those that are not. The head is
            // replaced only when the new entry goes in front, so the list pointer stays on the
            // first entry.
            head->Append(entry);
        } else {
            entry->Append(head);
            list.SetOpaqueList(entry);
        }
        return entry;
    }
    // Blended entries are not reused, because each has its own depth to be ordered by. If the head
    // is at depth 50, an entry at 80 becomes the new head, while one at 30 or at 50 is placed by
    // InsertByDepth behind it.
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
    // The texture remembers just the latest blended entry for this list and level; earlier ones
    // remain in the chain.
    pm3dtx->SetUsedTexture(pass, level, entry);
    return entry;
}

// ---- models ----

M3DModelRead::M3DModelRead(uint32_t index, M3DModel* model) : AsyncRead(MODEL_RES, int(index)), m(model) {}

bool M3DModelRead::Read(std::istream& is, unsigned size) {
    ASSERT(m);
    // The cast is unchecked: the loader has to pass an ifpstream for model resources.
    return m->MoveToMemory(static_cast<ifpstream&>(is), size);
}

M3DModel::~M3DModel() {
    // The request points back at this model, so it is given up before the fragments it would fill
    // are destroyed.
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

bool M3DModel::MoveToMemory() {
    ASSERT(read);
    read->Request();
    readRequested = true;
    return true;
}

void M3DModel::WaitUntilLoaded() {
    // A model built in memory has nothing to wait for.
    if (read && !read->IsDone()) read->WaitUntilDone();
}

bool M3DModel::LoadNow() {
    ASSERT(read);
    read->Request();
    readRequested = true;
    WaitUntilLoaded();
    // True means the read has finished, not that the bytes were a model; WasRefused tells that.
    return true;
}

void M3DModel::Unload() {
    // A model without a name, such as one built in memory or made by CopyFrom, has no resource to
    // be read from again, so its fragments are kept.
    if (name.empty() || fragments.empty()) return;
    fragments.clear();
    location = m3dmDisk;
}

void M3DModel::SetFragmentCount(uint32_t n) {
    fragments.clear();
    for (uint32_t i = 0; i < n; ++i) fragments.emplace_back(new M3DTexturedFragment);
}

void M3DModel::CopyFrom(const M3DModel& src) {
    // Nothing here waits for the source, so it must be loaded first. The read request stays behind
    // and the name is cleared, which makes the copy independent of the resource.
    SetFragmentCount(src.GetFragmentCount());
    for (uint32_t i = 0; i < src.GetFragmentCount(); ++i) fragments[i]->CopyFrom(*src.fragments[i]);
    entryFlag = src.entryFlag;
    location = src.location;
    radius = src.radius;
    box = src.box;
    name.clear();
}

bool M3DModel::AddToSkinList(const char* dmName, unsigned level, const std::string& directory) {
    const std::string skin = name + ".skb";
    std::string list = name + ".skl";
    std::vector<std::string> names;
    if (dmName) {
        M3DDM dm;
        dm.SetName(dmName);
        if (!dm.Init() || !dm.GetModel(level)) return false;
        list = dm.GetModel(level)->GetName() + ".skl";
        if (!IsPlainFileName(list)) return false;
        const std::string path = directory + "/" + list;
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        // This stream ends with the block, before the same file is opened for writing below. The
        // old names are held in memory by then, since the whole list is written again with the new
        // skin last.
        ifpstream is(path.c_str());
        if (error || !is.good() || !M3DSkinListRead::ParseList(is, unsigned(size), names)) return false;
        if (std::find(names.begin(), names.end(), skin) != names.end()) return true;
    }
    if (!IsPlainFileName(list) || skin.size() > M3DSkinListRead::MAX_NAME) return false;
    names.push_back(skin);
    ofpstream os((directory + "/" + list).c_str());
    return os.good() && WriteSkinList(os, names);
}

void M3DModel::DrawFragments(bool blended) {
    M3DModelResource* store = ModelResource();
    ASSERT(store);
    for (auto& f : fragments) {
        M3DTexture* tx = store->GetTextureByIndex(uint32_t(f->GetTextureIndex()));
        // Draw calls this twice, so each fragment is drawn in exactly one of the passes, chosen by
        // its texture.
        if (tx->IsBlended() != blended) continue;
        CHECKED(tx->Apply(0), "tx->Apply()");
        for (uint32_t k = 0; k < f->GetBlockCount(); ++k) {
            M3DMaterialBlock* pmb = f->GetBlock(k);
            // The material goes on before the mesh because a device mesh is lit while it is being
            // submitted.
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
    // The current flags are kept except for these two. The state is a named local so that it lasts
    // through the second pass.
    M3DRenderState blending((top | RS_EN_ALPHA_BLENDING) & ~unsigned(RS_EN_Z_BUFFER_WRITE));
    DrawFragments(true);
}

// Sets no texture or material, so the meshes take whatever the device has current.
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
