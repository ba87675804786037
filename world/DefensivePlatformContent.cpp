// The generator's content for the defensive platforms: the turrets on their
// gun placements. Positions are factors of the platform's size in its own
// frame (up +y); angles are degrees. Turrets under the platform hang upside
// down (turned 180 degrees about z), so the same limits serve.
#include <vector>

#include "objects/DefensivePlatform.h"
#include "world/GeneratedContent.h"

namespace {

struct PlatformMount {
    int turretType;
    double x, y, z;  // factors of the platform's size
    bool below;      // hangs under the platform
    double yawLimit; // either way
};

struct PlatformRow {
    int exactType;
    double size; // the location content's size
    std::vector<PlatformMount> mounts;
};

// The platforms' turrets carry no guns; their mounts look up steeply and
// down a little (negative pitch is up), as the capital ships' do.
constexpr double PITCH_UP = -75;
constexpr double PITCH_DOWN = 10;

const std::vector<PlatformRow>& PlatformRows() {
    static const std::vector<PlatformRow> rows = {
        {49, 180.0,
         {{50, 0.3, 0.22, 0.3, false, 170}, {50, -0.3, 0.22, 0.3, false, 170}, {51, 0.3, 0.22, -0.3, false, 170},
          {51, -0.3, 0.22, -0.3, false, 170}}},
        {80, 220.0,
         {{51, 0.25, 0.2, 0.0, false, 175}, {51, -0.25, 0.2, 0.0, false, 175}, {51, 0.0, -0.2, 0.25, true, 175},
          {51, 0.0, -0.2, -0.25, true, 175}}},
        {88, 260.0,
         {{52, 0.0, 0.24, 0.3, false, 175}, {52, 0.26, 0.24, -0.15, false, 175}, {52, -0.26, 0.24, -0.15, false, 175},
          {52, 0.0, -0.24, -0.3, true, 175}, {52, 0.26, -0.24, 0.15, true, 175}, {52, -0.26, -0.24, 0.15, true, 175}}},
    };
    return rows;
}

} // namespace

void ApplyDefensivePlatformContent(ObjectDefinition& def) {
    auto* platform = dynamic_cast<DefensivePlatformDefinition*>(&def);
    if (platform == nullptr)
        return;
    const PlatformRow* row = FindContentRow(PlatformRows(), def.exactType);
    if (row == nullptr)
        return;
    platform->numGunPlacements = int32_t(row->mounts.size());
    for (size_t i = 0; i < row->mounts.size(); ++i) {
        const PlatformMount& m = row->mounts[i];
        GunPlacement& p = platform->gunPlacements[i];
        p.placementType = m.turretType;
        p.position = Vector3d<double>(m.x, m.y, m.z) * row->size;
        p.orientation = Vector3d<double>(0, 0, m.below ? 180 : 0);
        p.maxAngles = Vector3d<double>(0, m.yawLimit, 0);
        p.minAngles = Vector3d<double>(0, -m.yawLimit, 0);
        p.gunMaxAngles = Vector3d<double>(PITCH_DOWN, 0, 0);
        p.gunMinAngles = Vector3d<double>(PITCH_UP, 0, 0);
        p.gunAngles = Vector3d<double>(0, 0, 0);
    }
}
