/*
 * Reads collision meshes from file bytes, refuses unsound ones whole, and answers questions about
 * their sections and surface points. Load fetches the file and hands it to Read, which fills local
 * tables, cross-checks them and moves them into the members only after the last check, so
 * MostCommonSection and GetRandomSurfacePoint can index them without bounds checks of their own.
 * Clear gives the empty state from which construction and reading start and to which a refusal
 * returns. It also zeroes the scale, so SetScale has to follow a read, not precede it.
 */
#include "sim/CollisionModel.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/RandomNumberGenerator.h"
#include "platform/sys/Files.h"

namespace {

// The single-precision equality the model checks use: the difference,
// rounded to a float, within 1.9e-5 either way.
bool IsEqualF(float a, float b) {
    const float difference = a - b;
    return difference >= -1.9e-5f && difference <= 1.9e-5f;
}

// Allows rounding slack around the normalised cube: 0.50001 passes, 0.5001 does not. A NaN fails
// both comparisons and so counts as outside.
bool CoordinateInside(float c) {
    const float a = std::fabs(c);
    return a < 0.5000009f || IsEqualF(a, 0.5f);
}

// Copies the value out instead of casting the pointer, because the bytes carry no alignment
// guarantee. The caller has to know that offset + sizeof(T) lies within the buffer.
template <class T>
T At(const uint8_t* bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}

} // namespace

CollisionModel::CollisionModel() { Clear(); }

// Leaves loaded false and the scale 0, so the scaled and margin extents stay zero until SetScale
// is called.
CollisionModel::CollisionModel(const Vector3d<double>& halfExtents) : CollisionModel() {
    extents = Vector3d<float>(halfExtents);
}

void CollisionModel::Clear() {
    loaded = false;
    extents = Vector3d<float>(0, 0, 0);
    numDamageableSections = 0;
    std::memset(sectionTypes, 0, sizeof sectionTypes);
    // Every cube points at offset 0 of the hit lists, where the single entry below is a count of
    // 0. An empty model therefore reads as 4096 empty cubes and lookups need no special case.
    cubes.assign(NUMBER_OF_CUBES, 0);
    vertexes.clear();
    triangles.clear();
    hits.assign(1, 0);
    nodes.clear();
    trianglesTested.assign(1, 0);
    highestTestedTriangle = 0;
    scale = inverseScale = 0;
    scaledExtents = marginExtents = Vector3d<float>(0, 0, 0);
}

bool CollisionModel::Load(const std::string& path) {
    const std::string name = path + ".col";
    const auto bytes = plat::ReadWholeFile(name);
    if (!bytes) return false;
    std::string error;
    if (!Read(bytes->data(), bytes->size(), error))
        ReleaseFatal("Collision model %s refused: %s.", name.c_str(), error.c_str());
    return true;
}

bool CollisionModel::Read(const uint8_t* bytes, size_t size, std::string& error) {
    Clear();
    // Empties the model, stores the reason and returns false, so that each failed check can leave
    // through a single return statement.
    auto refuse = [&](std::string what) {
        Clear();
        error = std::move(what);
        return false;
    };
    if (size < HEADER_SIZE) return refuse("the header is shorter than 44 bytes");
    const unsigned numVertexes = At<uint16_t>(bytes, 0);
    const unsigned numTriangles = At<uint16_t>(bytes, 2);
    const unsigned numHits = At<uint16_t>(bytes, 4);
    const unsigned numOBBs = At<uint16_t>(bytes, 6);
    const uint32_t dataSize = At<uint32_t>(bytes, 8);
    if (numVertexes > MAX_VERTEXES) return refuse("more than 15300 vertexes");
    if (numTriangles > MAX_TRIANGLES) return refuse("more than 5100 triangles");
    if (numHits < 1) return refuse("no hit lists");
    // The size the counts call for, for example 8 vertexes, 12 triangles, 100 hit entries and 9
    // nodes: 8192 + 96 + 288 + 200 + 72 = 8848 bytes. Once the stated size and the real length
    // both equal it, the table reads below cannot run past the buffer.
    const uint64_t implied = uint64_t{CUBES_SIZE} + uint64_t{numVertexes} * VERTEX_SIZE +
                             uint64_t{numTriangles} * TRIANGLE_SIZE + uint64_t{numHits} * 2 +
                             uint64_t{numOBBs} * OBB_SIZE;
    if (dataSize != implied) return refuse("the data size does not match the sizes its counts give");
    if (size - HEADER_SIZE < dataSize) return refuse("the data block is shorter than its size");
    if (size - HEADER_SIZE > dataSize) return refuse("bytes follow the data block");

    Vector3d<float> halfExtents(At<float>(bytes, 12), At<float>(bytes, 16), At<float>(bytes, 20));
    // Written as a negated >= so that a NaN extent is refused along with a negative one.
    if (!(halfExtents.x >= 0 && halfExtents.y >= 0 && halfExtents.z >= 0) || !CoordinateInside(halfExtents.x) ||
        !CoordinateInside(halfExtents.y) || !CoordinateInside(halfExtents.z))
        return refuse("the extents lie outside 0..0.5");
    const uint32_t sections = At<uint32_t>(bytes, 24);
    uint32_t sectionBits[4];
    for (unsigned w = 0; w < 4; ++w) sectionBits[w] = At<uint32_t>(bytes, 28 + 4 * w);
    // Types 96 and up live in the last word, so the shift by 26 leaves just the bits of types 122
    // to 127.
    if (sectionBits[3] >> (NUMBER_OF_DAMAGEABLE_SECTION_TYPES - 96))
        return refuse("a section type of 122 or more is listed");
    if (sections > unsigned(NUMBER_OF_DAMAGEABLE_SECTION_TYPES)) return refuse("more than 122 damageable sections");

    const uint8_t* data = bytes + HEADER_SIZE;
    size_t at = 0;
    std::vector<uint16_t> cubeTable(NUMBER_OF_CUBES);
    for (unsigned c = 0; c < NUMBER_OF_CUBES; ++c, at += 2) cubeTable[c] = At<uint16_t>(data, at);
    std::vector<Vector3d<float>> vertexTable(numVertexes);
    for (auto& v : vertexTable) {
        v = Vector3d<float>(At<float>(data, at), At<float>(data, at + 4), At<float>(data, at + 8));
        at += VERTEX_SIZE;
        if (!CoordinateInside(v.x) || !CoordinateInside(v.y) || !CoordinateInside(v.z))
            return refuse("a vertex lies outside the cube [-0.5, 0.5]");
    }
    std::vector<Triangle> triangleTable(numTriangles);
    for (auto& t : triangleTable) {
        t.normal = Vector3d<float>(At<float>(data, at), At<float>(data, at + 4), At<float>(data, at + 8));
        t.d = At<float>(data, at + 12);
        for (unsigned v = 0; v < 3; ++v) t.vertex[v] = At<uint16_t>(data, at + 16 + 2 * v);
        t.flags = At<uint16_t>(data, at + 22);
        at += TRIANGLE_SIZE;
        for (unsigned v = 0; v < 3; ++v)
            if (t.vertex[v] >= numVertexes) return refuse("a triangle names a vertex past the vertex count");
        if (t.Section() >= NUMBER_OF_DAMAGEABLE_SECTION_TYPES)
            return refuse("a triangle's section type is 122 or more");
    }
    std::vector<uint16_t> hitTable(numHits);
    for (auto& h : hitTable) {
        h = At<uint16_t>(data, at);
        at += 2;
    }
    // Cubes without triangles share offset 0, so the entry there has to be a count of zero.
    if (hitTable[0] != 0) return refuse("the hit list at offset 0 is not empty");
    std::vector<Node> nodeTable(numOBBs);
    for (auto& n : nodeTable) {
        const uint8_t x = data[at], y = data[at + 1], z = data[at + 2];
        // Each byte packs two cube indexes of four bits, so none can exceed 15. An x byte of 0x52
        // gives low 2 and high 5; z has its halves the other way round.
        n.low[0] = x & 15;
        n.high[0] = x >> 4;
        n.low[1] = y & 15;
        n.high[1] = y >> 4;
        n.high[2] = z & 15; // the front index is the larger one
        n.low[2] = z >> 4;
        n.firstChild = At<uint16_t>(data, at + 4);
        n.sibling = At<uint16_t>(data, at + 6);
        at += OBB_SIZE;
    }

    // Every cube's list lies inside the hit lists and names known triangles.
    std::vector<uint8_t> marked(NUMBER_OF_CUBES, 0);
    for (unsigned c = 0; c < NUMBER_OF_CUBES; ++c) {
        const unsigned offset = cubeTable[c];
        if (offset >= numHits) return refuse("a cube's hit list starts past the hit lists");
        const unsigned count = hitTable[offset];
        if (count > MAX_CUBE_TRIANGLES) return refuse("a cube lists more than 255 triangles");
        // The count sits at offset and its triangles at offset + 1 to offset + count. With 10
        // entries and offset 6, a count of 3 ends at entry 9 and passes, while 4 is refused.
        if (offset + count >= numHits) return refuse("a cube's hit list runs past the hit lists");
        for (unsigned t = 1; t <= count; ++t)
            if (hitTable[offset + t] >= numTriangles) return refuse("a cube's hit list names a triangle past the count");
        // Marks the cubes that still await a leaf. The tree walk clears a mark when it meets the
        // cube's leaf, so a second leaf for the same cube finds it cleared.
        marked[c] = count != 0;
    }

    // The tree reaches every non-empty cube through exactly one leaf. Each
    // node is entered once at most, so a cycle or a shared node is refused
    // instead of walked for ever.
    if (numOBBs != 0) {
        std::vector<uint8_t> visited(numOBBs, 0);
        // The queries walk the tree recursively: its depth is bounded too.
        std::vector<std::pair<unsigned, unsigned>> pending{{0, 0}};
        while (!pending.empty()) {
            const auto [index, depth] = pending.back();
            pending.pop_back();
            // The root has depth 0, so a node at depth 64 still passes and one at 65 is refused.
            if (depth > MAX_TREE_DEPTH) return refuse("the tree is deeper than 64 levels");
            if (index >= numOBBs) return refuse("a tree node index lies outside the tree");
            if (visited[index]) return refuse("the tree reaches a node twice (a cycle or a shared node)");
            visited[index] = 1;
            const Node& n = nodeTable[index];
            if (n.IsLeaf()) {
                if (n.low[0] != n.high[0] || n.low[1] != n.high[1] || n.low[2] != n.high[2])
                    return refuse("a tree leaf covers more than one cube");
                const unsigned c = (n.low[0] * GRID + n.low[1]) * GRID + n.low[2];
                if (!marked[c]) return refuse("a tree leaf covers an empty cube or one already covered");
                marked[c] = 0;
                continue;
            }
            // Checked before the child is pushed, because its sibling field is read here to find
            // the second child. That sibling index is checked when it is popped; one left at 0
            // leads back to the root and is refused as a node reached twice.
            if (n.firstChild >= numOBBs) return refuse("a tree node index lies outside the tree");
            for (unsigned a = 0; a < 3; ++a)
                if (n.low[a] > n.high[a]) return refuse("a tree node's box is inverted");
            pending.push_back({nodeTable[n.firstChild].sibling, depth + 1});
            pending.push_back({n.firstChild, depth + 1});
        }
    }
    for (unsigned c = 0; c < NUMBER_OF_CUBES; ++c)
        if (marked[c]) return refuse("a non-empty cube is reached by no tree leaf");

    loaded = true;
    extents = halfExtents;
    numDamageableSections = sections;
    std::memcpy(sectionTypes, sectionBits, sizeof sectionTypes);
    cubes = std::move(cubeTable);
    vertexes = std::move(vertexTable);
    triangles = std::move(triangleTable);
    hits = std::move(hitTable);
    nodes = std::move(nodeTable);
    // One 32-bit word for each 32 triangles, plus one so that the vector is never empty.
    trianglesTested.assign(numTriangles / 32 + 1, 0);
    error.clear();
    return true;
}

// Does nothing when the scale is within 1.9e-5 of the present one. Otherwise it derives the rest
// from it: scale 2 with a half-extent of 0.5 gives an inverse of 0.5, a scaled extent of 1 and a
// margin extent of 1.1.
void CollisionModel::SetScale(double newScale) {
    const float s = static_cast<float>(newScale);
    if (IsEqualF(s, scale)) return;
    scale = s;
    inverseScale = 1.0f / scale;
    scaledExtents = Vector3d<float>(extents.x * s, extents.y * s, extents.z * s);
    marginExtents = Vector3d<float>(scaledExtents.x * 1.1f, scaledExtents.y * 1.1f, scaledExtents.z * 1.1f);
}

bool CollisionModel::HasSectionType(int sectionType) const {
    ASSERT_AS(sectionType >= 0 && sectionType < NUMBER_OF_DAMAGEABLE_SECTION_TYPES,
              "sectionType < NUMBER_OF_DAMAGEABLE_SECTION_TYPES");
    // Type 61, for example, is bit 29 of word 1.
    return (sectionTypes[sectionType / 32] >> (sectionType % 32)) & 1;
}

bool CollisionModel::GetRandomSurfacePoint(RandomNumberGenerator& random, Vector3d<float>& point,
                                           Vector3d<float>& normal) const {
    // Tests the table and not the loaded flag, since a file may hold no triangles and size() - 1
    // would then wrap. No number is drawn in that case, so the generator's sequence is unchanged.
    if (triangles.empty()) return false;
    // A draw of 0..32767 as the game's tables expect, spread over the
    // triangles; the last one is reached by the highest draw only.
    const int r = random.RandomInt(0, 32767);
    const unsigned i = unsigned(double(triangles.size() - 1) * r / 32767.0);
    // The point is the triangle's first corner, not a spot within its area, so the result is
    // always a vertex of the mesh.
    point = vertexes[triangles[i].vertex[0]];
    normal = triangles[i].normal;
    return true;
}

int CollisionModel::MostCommonSection(unsigned i, unsigned j, unsigned k) const {
    const unsigned offset = HitOffset(i, j, k);
    const unsigned count = hits[offset];
    if (count == 0) return BOX_SECTION;
    // Read limits a list to 255 triangles and sections to below 122, so a byte counter cannot wrap
    // and the index stays in range.
    uint8_t counters[NUMBER_OF_DAMAGEABLE_SECTION_TYPES] = {};
    int best = -1, bestCount = -1;
    for (unsigned e = count; e >= 1; --e) {
        const int section = triangles[hits[offset + e]].Section();
        const int n = ++counters[section];
        // The strict comparison keeps the section whose running count reaches the maximum first.
        // Sections 5, 7, 7, 5, taken from the list's end, give 7.
        if (n > bestCount) {
            bestCount = n;
            best = section;
        }
    }
    return best;
}
