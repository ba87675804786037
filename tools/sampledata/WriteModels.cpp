#include <cmath>
#include <set>

#include "tools/sampledata/ModelData.h"

namespace sampledata {

namespace {
const char* const kJets[25] = {"WFX04OC", "WFX04OB", "WFX04OA", "WFX05OC", "WFX05OB", "WFX05OA", "WFX07OC",
                               "WFX07OB", "WFX07OA", "WFX06OC", "WFX06OB", "WFX06OA", "WFX08OC", "WFX08OB",
                               "WFX08OA", "WFX01O",  "WFX12O",  "JPG05O",  "WFX12O",  "WFX12O",  "WFX13O",
                               "WFX13O",  "WFX02O",  "WFX30O",  "WFX19O"};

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
    } else { // chunk
        hull.Wedge(2, 0.8f, 0.5f);
        detail.Box(0.3f, 0.2f, 0, 0.4f, 0.3f, 0.5f);
        glow.Box(0, 0, -1.1f, 0.1f, 0.1f, 0.1f);
    }
    return {Part("hullgrey.bmp", hull, 1, 0.8f, 0.8f, 0.85f), Part("hullred.bmp", detail, 2, 1, 0.6f, 0.5f),
            Part("enginea.bmp", glow, 3, 1, 1, 1)};
}

std::vector<SampleModel> SampleModels() {
    return {{"SMPFTR", "fighter"}, {"SMPCAP", "capital"}, {"SMPSTA", "station"},
            {"SMPGAT", "gate"},    {"SMPPLA", "planet"},  {"SMPCHK", "chunk"}};
}

void WriteModels(ResourcePack& pack) {
    AddSolidTexture(pack, 0, "ASS0101.bmp", 2, 0x909090, true);
    AddSolidTexture(pack, 0, "hullgrey.bmp", 2, 0xA0A8B0, true);
    AddSolidTexture(pack, 0, "hullred.bmp", 2, 0xB03020, false);
    AddSolidTexture(pack, 0, "enginea.bmp", 3, 0x60A0FF, true);
    for (const SampleModel& m : SampleModels()) AddSimpleModel(pack, 0, m.code, SampleShape(m.kind));
    std::set<std::string> written;
    for (const char* jet : kJets) {
        if (!written.insert(jet).second) continue;
        MeshData flame;
        flame.Wedge(2, 0.3f, 0.3f);
        AddSimpleModel(pack, 0, jet, {Part("enginea.bmp", flame, 3, 1, 1, 1)});
    }
}

} // namespace sampledata
