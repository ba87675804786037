#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <set>
#include <utility>

#include "tools/sampledata/ModelData.h"
#include "world/GeneratedContent.h"
#include "world/ObjectTypes.h"

namespace sampledata {

namespace {
const char* const kJets[25] = {"WFX04OC", "WFX04OB", "WFX04OA", "WFX05OC", "WFX05OB", "WFX05OA", "WFX07OC",
                               "WFX07OB", "WFX07OA", "WFX06OC", "WFX06OB", "WFX06OA", "WFX08OC", "WFX08OB",
                               "WFX08OA", "WFX01O",  "WFX12O",  "JPG05O",  "WFX12O",  "WFX12O",  "WFX13O",
                               "WFX13O",  "WFX02O",  "WFX30O",  "WFX19O"};

// The attachments that are effects rather than engine jets: the plasma balls,
// the sprite lights, the vortex flash and the gate's flashes. Each glows in
// its own colour, additively (an 'a' ends the texture's name).
struct EffectLook {
    const char* model;
    const char* texture;
    uint32_t rgb;
};
const EffectLook kEffects[] = {
    {"WFX01O", "fxviolta.bmp", 0xC060FF}, // heavy plasma
    {"WFX02O", "fxbluea.bmp", 0x60A0FF},  // plasma
    {"WFX30O", "fxgreena.bmp", 0x60FF80}, // quelvar plasma
    {"WFX19O", "fxorngea.bmp", 0xFF9040}, // drovan plasma
    {"WFX12O", "fxwhitea.bmp", 0xE8F0FF}, // white sprite lights and the gate's flashes
    {"WFX13O", "fxreda.bmp", 0xFF3020},   // red sprite lights
    {"JPG05O", "fxflasha.bmp", 0xFFFFFF}, // the vortex flash
};
// The energy beams' glow.
constexpr uint32_t kBeamGlow = 0x80C0FF;

FragmentData Part(const char* texture, MeshData mesh, uint32_t material, float r, float g, float b) {
    BlockData block;
    block.materialId = material;
    block.rgba[0] = r, block.rgba[1] = g, block.rgba[2] = b;
    block.mesh = std::move(mesh);
    return {texture, {block}};
}
} // namespace

std::vector<FragmentData> SampleShape(const std::string& kind) {
    MeshData hull, detail, glow;
    if (kind == "fighter") {
        hull.Wedge(6, 1.0f, 0.6f);
        detail.Box(-2.2f, 0, -1.0f, 1.4f, 0.1f, 0.9f); // wings
        detail.Box(2.2f, 0, -1.0f, 1.4f, 0.1f, 0.9f);
        glow.Box(0, 0, -3.2f, 0.4f, 0.3f, 0.2f);
    } else if (kind == "capital") {
        hull.Box(0, 0, 0, 3, 2, 12);
        detail.Box(0, 2.8f, -6, 1.2f, 0.8f, 2);
        glow.Box(0, 0, -12.4f, 2, 1.2f, 0.4f);
    } else if (kind == "station") {
        hull.Box(0, 0, 0, 4, 4, 4);
        for (int i = 0; i < 8; ++i) {
            const float a = 0.785398f * float(i);
            detail.Box(12 * std::cos(a), 0, 12 * std::sin(a), 2, 1, 2);
        }
        glow.Box(0, 5, 0, 1, 1, 1);
    } else if (kind == "gate") {
        for (int i = 0; i < 12; ++i) {
            const float a = 0.523599f * float(i);
            hull.Box(20 * std::cos(a), 20 * std::sin(a), 0, 3, 3, 2);
        }
        detail.Box(0, -24, 0, 2, 4, 2);
        glow.Box(0, 0, 0, 0.5f, 0.5f, 0.5f);
    } else if (kind == "planet") {
        hull.Sphere(100, 10, 16);
        detail.Sphere(103, 4, 8);
        glow.Box(0, 0, 0, 1, 1, 1);
    } else if (kind == "transport") {
        hull.Box(0, 0, 0, 2, 1.5f, 6);
        detail.Box(0, 0, 3, 2.6f, 1.8f, 1.5f); // cargo pods
        detail.Box(0, 0, -2, 2.6f, 1.8f, 1.5f);
        glow.Box(0, 0, -6.3f, 1.2f, 0.8f, 0.3f);
    } else if (kind == "missile") {
        hull.Wedge(3, 0.2f, 0.2f);
        detail.Box(0, 0, -1.2f, 0.5f, 0.05f, 0.3f); // fins
        glow.Box(0, 0, -1.6f, 0.15f, 0.15f, 0.1f);
    } else if (kind == "turret") {
        hull.Box(0, 0, 0, 1.2f, 0.6f, 1.2f);
        detail.Box(-0.4f, 0.3f, 1.8f, 0.15f, 0.15f, 1.4f); // two barrels
        detail.Box(0.4f, 0.3f, 1.8f, 0.15f, 0.15f, 1.4f);
        glow.Box(0, 0.7f, 0, 0.3f, 0.1f, 0.3f);
    } else if (kind == "door") {
        hull.Box(-1.5f, 0, 0, 1.4f, 3, 0.3f); // two leaves
        hull.Box(1.5f, 0, 0, 1.4f, 3, 0.3f);
        detail.Box(0, 3.2f, 0, 3, 0.2f, 0.4f);
        glow.Box(0, 0, 0.35f, 0.1f, 2.8f, 0.05f);
    } else if (kind == "pod") {
        hull.Sphere(0.8f, 4, 6);
        detail.Box(0, -0.6f, 0, 0.5f, 0.1f, 0.5f);
        glow.Box(0, 0, -0.9f, 0.2f, 0.2f, 0.1f);
    } else if (kind == "container") {
        hull.Box(0, 0, 0, 1, 1, 1.6f);
        detail.Box(0, 1.05f, 0, 0.8f, 0.05f, 1.4f);
        glow.Box(0, 0, 1.65f, 0.2f, 0.2f, 0.05f);
    } else if (kind == "flame") { // a fire's particle: three crossed plates that glow by themselves
        hull.Box(0, 0, 0, 0.5f, 0.5f, 0.02f);
        detail.Box(0, 0, 0, 0.02f, 0.5f, 0.5f);
        glow.Box(0, 0, 0, 0.5f, 0.02f, 0.5f);
        std::vector<FragmentData> plates = {Part("enginea.bmp", hull, 3, 1, 1, 1), Part("enginea.bmp", detail, 3, 1, 1, 1),
                                            Part("enginea.bmp", glow, 3, 1, 1, 1)};
        for (FragmentData& f : plates) std::fill(std::begin(f.blocks[0].emissive), std::end(f.blocks[0].emissive), 1.0f);
        return plates;
    } else if (kind == "debris") { // a fire's debris: the chunk's shape, seen by its own light like every particle
        std::vector<FragmentData> pieces = SampleShape("chunk");
        for (FragmentData& f : pieces) std::fill(std::begin(f.blocks[0].emissive), std::end(f.blocks[0].emissive), 1.0f);
        return pieces;
    } else if (kind == "beam") {
        // The beam behaviour stretches the model along the beam (z, from the
        // emitter to its scale) and turns its flat side (x, z) to the viewer:
        // a wide glow and a bright core, both glowing, and the emitter's nozzle.
        glow.Box(0, 0, 0.25f, 1.0f, 0.01f, 0.25f);
        detail.Box(0, 0, 0, 0.2f, 0.2f, 0.002f);
        hull.Box(0, 0, 0.25f, 0.3f, 0.012f, 0.25f);
        std::vector<FragmentData> beam = {Part("fxbeama.bmp", glow, 3, 1, 1, 1), Part("hullgrey.bmp", detail, 1, 1, 1, 1),
                                          Part("fxwhitea.bmp", hull, 3, 1, 1, 1)};
        for (size_t i : {size_t(0), size_t(2)})
            std::fill(std::begin(beam[i].blocks[0].emissive), std::end(beam[i].blocks[0].emissive), 1.0f);
        return beam;
    } else if (kind == "marker") { // effects and invisible things: a small star
        hull.Box(0, 0, 0, 0.5f, 0.05f, 0.05f);
        detail.Box(0, 0, 0, 0.05f, 0.5f, 0.05f);
        glow.Box(0, 0, 0, 0.05f, 0.05f, 0.5f);
    } else { // chunk
        hull.Wedge(2, 0.8f, 0.5f);
        detail.Box(0.3f, 0.2f, 0, 0.4f, 0.3f, 0.5f);
        glow.Box(0, 0, -1.1f, 0.1f, 0.1f, 0.1f);
    }
    return {Part("hullgrey.bmp", hull, 1, 0.8f, 0.8f, 0.85f), Part("hullred.bmp", detail, 2, 1, 0.6f, 0.5f),
            Part("enginea.bmp", glow, 3, 1, 1, 1)};
}

FragmentData EffectGlow(const std::string& texture) {
    // Three crossed plates, so that it shows whichever way it is turned; a
    // camera-facing one shows the first whole.
    MeshData glow;
    glow.Box(0, 0, 0, 0.5f, 0.5f, 0.02f);
    glow.Box(0, 0, 0, 0.02f, 0.5f, 0.5f);
    glow.Box(0, 0, 0, 0.5f, 0.02f, 0.5f);
    FragmentData part = Part(texture.c_str(), glow, 3, 1, 1, 1);
    std::fill(std::begin(part.blocks[0].emissive), std::end(part.blocks[0].emissive), 1.0f);
    return part;
}

const char* SampleKindOfCode(const std::string& code) {
    // The code's letters say what the thing is.
    static const std::pair<const char*, const char*> kinds[] = {
        {"ftr", "fighter"},   {"vft", "fighter"},     {"pce", "pod"},        {"cap", "capital"},
        {"trn", "transport"}, {"mer", "station"},     {"mcyl", "station"},   {"orb", "station"},
        {"rng", "station"},   {"cmp", "station"},     {"utl", "station"},    {"def", "station"},
        {"jpg", "gate"},      {"pln", "planet"},      {"chunk", "debris"},    {"cont", "container"},
        {"msl", "missile"},   {"blt", "missile"},     {"bem", "beam"},    {"tur", "turret"},
        {"gun", "turret"},    {"rack", "turret"},     {"door", "door"},      {"ddoor", "door"},
        {"bay", "door"},      {"fire", "flame"}};
    std::string letters;
    for (char c : code)
        if (std::isalpha(static_cast<unsigned char>(c))) letters += char(std::tolower(static_cast<unsigned char>(c)));
        else break;
    for (const auto& [prefix, kind] : kinds)
        if (letters == prefix) return kind;
    return "marker";
}

std::vector<FragmentData> SampleShapeOfCode(const std::string& code) { return SampleShape(SampleKindOfCode(code)); }

std::vector<SampleModel> SampleModels() {
    std::vector<SampleModel> models;
    std::set<std::string> seen;
    for (int type = 0; type < NUMBER_OF_EXACT_TYPES; ++type)
        if (const PhysicalContent* content = PhysicalTypeContent(type))
            if (seen.insert(content->modelCode).second)
                models.push_back({content->modelCode, SampleKindOfCode(content->modelCode), content->numSubTypes});
    return models;
}

namespace {
// A look per sub-type: the second fragment's texture changes colour.
std::vector<std::vector<std::string>> SubTypeSkins(const std::vector<FragmentData>& shape, int subTypes) {
    static const char* const paints[] = {"hullred.bmp", "hullblue.bmp", "hullgreen.bmp", "hullgold.bmp"};
    std::vector<std::vector<std::string>> skins;
    for (int k = 0; k < subTypes; ++k) {
        std::vector<std::string> look;
        for (const FragmentData& f : shape) look.push_back(f.texture);
        look[1] = paints[k % 4];
        skins.push_back(look);
    }
    return skins;
}
} // namespace

void WriteModels(ResourcePack& pack) {
    AddSolidTexture(pack, 0, "ASS0101.bmp", 2, 0x909090, true);
    AddSolidTexture(pack, 0, "hullgrey.bmp", 2, 0xA0A8B0, true);
    AddSolidTexture(pack, 0, "hullred.bmp", 2, 0xB03020, false);
    AddSolidTexture(pack, 0, "enginea.bmp", 3, 0x60A0FF, true);
    AddSolidTexture(pack, 0, "hullblue.bmp", 2, 0x2850B0, false);
    AddSolidTexture(pack, 0, "hullgreen.bmp", 2, 0x308838, false);
    AddSolidTexture(pack, 0, "hullgold.bmp", 2, 0xC8A030, false);
    for (const SampleModel& m : SampleModels()) {
        const std::vector<FragmentData> shape = SampleShape(m.kind);
        AddSimpleModel(pack, 0, m.code, shape, SubTypeSkins(shape, m.subTypes));
    }
    std::set<std::string> written;
    AddSolidTexture(pack, 0, "fxbeama.bmp", 3, kBeamGlow, true);
    for (const EffectLook& effect : kEffects) {
        AddSolidTexture(pack, 0, effect.texture, 3, effect.rgb, true);
        AddSimpleModel(pack, 0, effect.model, {EffectGlow(effect.texture)});
        written.insert(effect.model);
    }
    for (const char* jet : kJets) {
        if (!written.insert(jet).second) continue;
        // An engine's flame glows by itself, added to what is behind it.
        MeshData flame;
        flame.Wedge(2, 0.3f, 0.3f);
        FragmentData part = Part("enginea.bmp", flame, 3, 1, 1, 1);
        std::fill(std::begin(part.blocks[0].emissive), std::end(part.blocks[0].emissive), 1.0f);
        AddSimpleModel(pack, 0, jet, {part});
    }
    WriteParticleSkins(pack);
}

void WriteParticleSkins(ResourcePack& pack) {
    AddSolidTexture(pack, 0, "flame.bmp", 3, 0xFF8020, true);
    AddSolidTexture(pack, 0, "smoke.bmp", 3, 0x707070, true);
    AddSolidTexture(pack, 0, "spark.bmp", 3, 0xFFE890, true);
    // A texture for each of the three fragments every sample shape has.
    const std::pair<const char*, std::vector<std::string>> looks[] = {
        {"flame.skb", {"flame.bmp", "flame.bmp", "flame.bmp"}},
        {"smoke.skb", {"smoke.bmp", "smoke.bmp", "smoke.bmp"}},
        {"spark.skb", {"spark.bmp", "spark.bmp", "spark.bmp"}},
        {"chunk.skb", {"hullgrey.bmp", "hullred.bmp", "hullgrey.bmp"}}};
    for (const auto& [name, textures] : looks) {
        std::vector<std::vector<std::string>> frames;
        for (const std::string& t : textures) frames.push_back({t});
        pack.Add(0, BIN_SKIN_RES, name, SkinRecordBytes(frames, 100));
    }
}

void WriteChunkModels(ResourcePack& pack, const std::filesystem::path& modelDirectory) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(modelDirectory, error)) return;
    std::set<std::string> written;
    std::vector<fs::path> lists;
    for (const fs::directory_entry& entry : fs::directory_iterator(modelDirectory, error))
        lists.push_back(entry.path());
    std::sort(lists.begin(), lists.end());
    for (const fs::path& path : lists) {
        // "<code>U.chl" (full detail) or "<code>H.chl": a header word, the
        // chunk count, then a file per chunk.
        const std::string file = path.filename().string();
        if (file.size() < 6 || path.extension() != ".chl") continue;
        const std::string code = file.substr(0, file.size() - 5);
        std::ifstream in(path);
        std::string header;
        unsigned count = 0;
        if (!(in >> header >> count)) continue;
        for (unsigned k = 0; k < count; ++k) {
            const std::string name = code + std::to_string(k);
            if (written.insert(name).second) AddSimpleModel(pack, 0, name, SampleShape("chunk"));
        }
    }
}

} // namespace sampledata
