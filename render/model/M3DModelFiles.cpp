/*
 * Reads and writes nested records: a detail model holds entries naming models, a model holds
 * fragments, a fragment holds blocks, and a block holds a material and a mesh. Each Load takes its
 * bytes from one ReadBudget passed down the levels and returns false at the first failure, and the
 * outermost reader then throws away everything read so far. Each Save writes the fields in the
 * order its Load expects, so the two must change together, along with the record sizes in the
 * headers.
 */
#include "render/model/M3DModel.h"

// The byte forms of materials, material blocks, textured fragments, models and
// detail models: what the loader thread reads and the tools write. Kept apart
// from drawing so that the readers stand alone.
#include <cstring>

#include "foundation/Assert.h"
#include "foundation/FpStream.h"
#include "foundation/Trace.h"
#include "render/model/M3DAbstractMesh.h"
#include "render/model/M3DDM.h"
#include "render/model/M3DMaterial.h"
#include "render/model/M3DModelResource.h"
#include "render/projectors/RendererAbstractFactory.h"

namespace {
// Shared by all blocks, with null meaning the renderer's factory. Install them before anything is
// loaded or copied, since Load and CopyFrom both make their parts through them.
M3DMaterialBlock::MaterialMaker materialMaker = nullptr;
M3DMaterialBlock::MeshMaker meshMaker = nullptr;

uint32_t MeshBytes(const M3DAbstractMesh& mesh) {
    // The no-vertices marker counts as zero, or it would be multiplied as if it were a real count.
    // A mesh of 3 vertices and 3 indices comes to 8 + 96 + 6 = 110 bytes.
    const uint32_t v = mesh.GetVertexCount() == M3DAbstractMesh::NO_VERTICES ? 0 : mesh.GetVertexCount();
    return 8 + 32 * v + 2 * mesh.GetIndexCount();
}
} // namespace

// ---- materials ----

ofpstream& operator<<(ofpstream& os, const M3DMaterial& m) {
    // One flag byte, four colours of 16 bytes and a 4-byte power make the 69 bytes of STREAM_SIZE,
    // which block records count on.
    os << m.flags << m.diffuse << m.ambient << m.specular << m.emissive;
    return os << m.power;
}

ifpstream& operator>>(ifpstream& is, M3DMaterial& m) {
    is >> m.flags >> m.diffuse >> m.ambient >> m.specular >> m.emissive;
    return is >> m.power;
}

// ---- material blocks ----

bool IsPlainFileName(const std::string& name) {
    // "box.mod" passes; "a/box.mod" and "C:box.mod" do not, so a name cannot lead out of the
    // chosen directory.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

M3DMaterialBlock::M3DMaterialBlock(M3DMaterial* m, M3DAbstractMesh* me, int32_t id)
    : material(m), mesh(me), materialId(id) {}

M3DMaterialBlock::~M3DMaterialBlock() = default;

void M3DMaterialBlock::SetPartMakers(MaterialMaker material, MeshMaker mesh) {
    materialMaker = material;
    meshMaker = mesh;
}

M3DMaterial* M3DMaterialBlock::MakeMaterial() {
    return materialMaker ? materialMaker() : RendererAbstractFactory::CreateMaterial();
}

M3DAbstractMesh* M3DMaterialBlock::MakeMesh() {
    return meshMaker ? meshMaker() : RendererAbstractFactory::CreateMesh();
}

bool M3DMaterialBlock::Load(ifpstream& is, ReadBudget& budget) {
    // Takes 94 of the 102 bytes; the 8 left out are the mesh's two counts, which MeshBytes
    // includes at the end.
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
    // The mesh's size is known only once it has been read, so its share is taken last.
    return budget.Take(MeshBytes(*mesh));
}

bool M3DMaterialBlock::Save(ofpstream& os) {
    if (!material || !mesh) return false;
    // The wrap flags are stored twice, in the block and in its material; this makes both bytes
    // agree.
    material->SetFlags(wrapFlags);
    os << VERSION << uint32_t(materialId) << wrapFlags << float(sphere.radius) << float(sphere.centre.x)
       << float(sphere.centre.y) << float(sphere.centre.z);
    os << *material;
    mesh->Save(os);
    return bool(os);
}

M3DTexturedFragment::~M3DTexturedFragment() = default;

bool M3DTexturedFragment::Load(ifpstream& is, ReadBudget& budget) {
    if (!budget.Take(MIN_RECORD)) return false;
    uint32_t version = 0;
    is >> version;
    if (!is || version != VERSION) return false;
    is >> flag;
    std::string text;
    ReadString(is, text, MAX_NAME);
    // MIN_RECORD already covers the name's terminator, so only its characters are taken here.
    if (!is || !budget.Take(text.size())) return false;
    name = text;
    M3DModelResource* store = ModelResource();
    textureIndex = store ? store->FindTexture(name.c_str()) : -1;
    uint32_t count = 0;
    is >> count;
    // Checked before reserving, so a false count cannot ask for a huge allocation: with 1000 bytes
    // left, at most 9 blocks of 102 bytes are accepted.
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

bool M3DModel::LoadEntry(ifpstream& is, ReadBudget& budget) {
    // Version, flag and the terminator of an empty name.
    if (!budget.Take(6)) return false;
    uint32_t version = 0;
    is >> version >> entryFlag;
    if (!is || version != ENTRY_VERSION) return false;
    char buffer[MAX_NAME + 1];
    is >> buffer;
    if (!is || !budget.Take(std::strlen(buffer))) return false;
    // Besides storing the name, this finds the resource and makes the read request; the model's
    // data is not read until asked for.
    SetName(buffer);
    location = m3dmDisk;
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
    // The header is version, radius and fragment count. A resource of 112 bytes leaves 100 after
    // it, enough for at most 10 fragments.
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
    // The radius is set only once every fragment has read, so a refused read leaves the old value.
    radius = r;
    refused = false;
    location = m3dmMemory;
    return true;
}

bool M3DModel::SaveData(ofpstream& os) {
    os << VERSION << radius << uint32_t(fragments.size());
    for (auto& f : fragments)
        if (!f->Save(os)) return false;
    return bool(os);
}

bool M3DModel::Save(ofpstream& dm, const std::string& directory) {
    // Tested before anything is written, so a refused name leaves the detail model's stream
    // untouched.
    if (!IsPlainFileName(name)) return false;
    dm << ENTRY_VERSION << entryFlag << name.c_str();
    ofpstream os((directory + "/" + name).c_str());
    if (!os) return false;
    return SaveData(os) && bool(dm);
}

// ---- detail models ----

void M3DDM::Clear() {
    vertexCounts.clear();
    models.clear();
    cells.clear();
}

bool M3DDM::Load(ifpstream& is, unsigned size) {
    ASSERT(is.good());
    ASSERT(is.is_open());
    Clear();
    ReadBudget budget(size);
    uint32_t version = 0, n = 0;
    const char* why = nullptr;
    if (!budget.Take(8) || !(is >> version >> n)) {
        why = "shorter than its header";
    } else if (version != VERSION) {
        why = "not version 3";
    } else if (n > MAX_LEVELS || !budget.Allows(n, 4 + 6)) {
        why = "more levels than it can hold";
    } else {
        vertexCounts.resize(n);
        for (auto& v : vertexCounts) is >> v;
        // This cannot fail, as Allows has already reserved 4 bytes for each count and 6 for each
        // entry. Three levels need 30 bytes: 12 go here and 18 remain for the shortest entries.
        budget.Take(4ull * n);
        for (uint32_t i = 0; i < n && !why; ++i) {
            models.emplace_back(new M3DModel);
            if (!models.back()->LoadEntry(is, budget)) why = "a model entry does not read";
        }
        if (!is && !why) why = "short";
    }
    if (why) {
        // A half-read detail model must not offer its slots as models.
        vertexCounts.clear();
        models.clear();
        Trace(TRACE_RENDERER, "Detail model %s refused: %s\n", name.c_str(), why);
        return false;
    }
    return true;
}

bool M3DDM::Save(ofpstream& os, const std::string& directory) {
    // Only the number of models is stored, and Load reads that many vertex counts before the
    // entries, so both vectors must have the same length.
    os << VERSION << uint32_t(models.size());
    for (uint32_t v : vertexCounts) os << v;
    for (auto& m : models)
        if (!m->Save(os, directory)) return false;
    return bool(os);
}
