/*
 * Turns the sample's drawn shapes into collision models and writes them out, with the files that
 * describe how some models break apart. WriteCollisionModels drives it: for each exact type that
 * has a collision model, CollisionMeshOf scales and welds the shape of its kind, and the bytes go
 * out under the type's model code. The codes from SampleFallApartCodes then also get chunk
 * descriptions, chunk collision models, chunk lists and break-up rules.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>
#include <tuple>

#include "tools/sampledata/CollisionData.h"
#include "world/FallApartRules.h"
#include "world/GeneratedContent.h"
#include "world/ObjectTypes.h"

namespace sampledata {

namespace fs = std::filesystem;

namespace {

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Binary mode keeps each "\n" a single byte on every platform. The directory must already exist,
// since opening a stream does not create it.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Both wings come off when a wing is hit; the body alone holds.
const char* const SAMPLE_RULES =
    "numrules: 2\n"
    "# a wing hit: both wings come off\n"
    "ifhas: 0,1,2\n"
    "ignoredamaged: 0\n"
    "damaged: 1,2\n"
    "canbreakapart: 1\n"
    "numsets: 2\n"
    "set: 1 1\n"
    "set: 1 2\n"
    "# the body hit\n"
    "ifhas: 0,1,2\n"
    "ignoredamaged: 0\n"
    "damaged: 0\n"
    "canbreakapart: 0\n"
    "numsets: 0\n";

} // namespace

// The first pass measures the whole model and the second emits its faces. One scale serves all
// fragments and axes, so proportions and the fragments' places relative to each other are kept.
CollisionMesh CollisionMeshOf(const std::vector<FragmentData>& fragments) {
    float largest = 0;
    for (const FragmentData& fragment : fragments)
        for (const BlockData& block : fragment.blocks)
            for (const MeshVertex& v : block.mesh.vertices)
                largest = std::max({largest, std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    // An empty model ends here too, before the division below.
    if (largest == 0) throw std::runtime_error("collision mesh: the model has no size");
    // With a largest coordinate of 4 the scale is 0.125, and (4, -2, 1) becomes (0.5, -0.25,
    // 0.125).
    const float scale = 0.5f / largest;
    CollisionMesh mesh;
    // Vertexes shared by triangles are stored once.
    std::map<std::tuple<float, float, float>, uint16_t> index;
    const auto vertex = [&](const MeshVertex& v) {
        // Rounding could carry the outermost vertex just past 0.5; the clamp holds it to the
        // limit.
        const Vector3d<float> p(std::clamp(v.x * scale, -0.5f, 0.5f), std::clamp(v.y * scale, -0.5f, 0.5f),
                                std::clamp(v.z * scale, -0.5f, 0.5f));
        // The size is read before the vertex is added, so a new position gets the index it is
        // about to take and a known one keeps its first. Only exactly equal scaled coordinates are
        // merged.
        const auto [at, added] = index.emplace(std::make_tuple(p.x, p.y, p.z), uint16_t(mesh.vertexes.size()));
        if (added) mesh.vertexes.push_back(p);
        return at->second;
    };
    for (size_t f = 0; f < fragments.size(); ++f)
        for (const BlockData& block : fragments[f].blocks)
            for (size_t i = 0; i + 2 < block.mesh.indices.size(); i += 3) {
                // The drawn corners run against the facet's outward normal
                // (the way the device keeps them); the collision face takes
                // them turned back, so that (b - a) x (c - a) points out of
                // the hull in both forms.
                const MeshVertex& a = block.mesh.vertices[block.mesh.indices[i]];
                const MeshVertex& b = block.mesh.vertices[block.mesh.indices[i + 2]];
                const MeshVertex& c = block.mesh.vertices[block.mesh.indices[i + 1]];
                mesh.faces.push_back({{vertex(a), vertex(b), vertex(c)}, int(f), false});
            }
    return mesh;
}

// Codes come in order of type number; one shared by several types would be listed once for each.
std::vector<std::string> SampleFallApartCodes() {
    std::vector<std::string> codes;
    for (int type = 0; type < NUMBER_OF_EXACT_TYPES; ++type) {
        const PhysicalContent* content = PhysicalTypeContent(type);
        if (content && content->hasCollisionModel && StartsWith(content->modelCode, "cap"))
            codes.push_back(content->modelCode);
    }
    return codes;
}

void WriteCollisionModels(const fs::path& collideDirectory, const fs::path& modelDirectory) {
    fs::create_directories(collideDirectory);
    fs::create_directories(modelDirectory);
    // One model per kind of shape: the codes of a kind are drawn alike.
    std::map<std::string, std::vector<uint8_t>> byKind;
    // Builds a kind's bytes at its first request. The returned reference outlasts later
    // insertions, because std::map does not move its elements.
    const auto bytesOf = [&](const std::string& kind) -> const std::vector<uint8_t>& {
        auto found = byKind.find(kind);
        if (found == byKind.end())
            found = byKind.emplace(kind, WriteCollisionModel(CollisionMeshOf(SampleShape(kind)))).first;
        return found->second;
    };
    for (int type = 0; type < NUMBER_OF_EXACT_TYPES; ++type) {
        const PhysicalContent* content = PhysicalTypeContent(type);
        if (!content || !content->hasCollisionModel) continue;
        const std::string code = content->modelCode;
        for (const char* level : {"k", "c"})
            WriteBytes(collideDirectory / (code + level + ".col"), bytesOf(SampleKindOfCode(code)));
    }
    for (const std::string& code : SampleFallApartCodes()) {
        // The list is a single line: three chunks of a code "cap01" would give "chunks 3
        // cap01-0.chk cap01-1.chk cap01-2.chk".
        std::string list = "chunks " + std::to_string(SAMPLE_CHUNKS);
        for (int i = 0; i < SAMPLE_CHUNKS; ++i) {
            const std::string file = code + "-" + std::to_string(i) + ".chk";
            list += " " + file;
            // Chunk 0 is the body, 1 and 2 the wings, left and right.
            const double x = i == 0 ? 0.0 : i == 1 ? -0.25 : 0.25;
            // The chunk's number is also its subsystem number, which must agree with the body 0
            // and wings 1 and 2 of SAMPLE_RULES. std::to_string writes six decimals, so the left
            // wing's centre reads "-0.250000 0.0 0.0".
            WriteText(modelDirectory / file, "scale 0.5\ncentre " + std::to_string(x) +
                                                 " 0.0 0.0\nsubsystems 1\nsubsystem " + std::to_string(i) + "\n");
            for (int level : {0, 1})
                WriteBytes(collideDirectory / (ChunkCollisionModelName(code, i, level) + ".col"), bytesOf("chunk"));
        }
        list += "\n";
        for (int level : {0, 1}) WriteText(ChunkListPath(modelDirectory.string(), code, level), list);
        WriteText(modelDirectory / (code + ".bar"), SAMPLE_RULES);
    }
}

} // namespace sampledata
