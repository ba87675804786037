// The generator's content for the capital ships: the turrets on their gun
// placements, their fixed components, their bays and the squadrons their
// bay watchers keep. Positions are factors of the ship's size in its own
// frame (forward +z, up +y); angles are degrees. Turrets on the keel hang
// upside down (turned 180 degrees about z), so the same limits serve.
#include <utility>
#include <vector>

#include "objects/CapitalShip.h"
#include "objects/ShipBay.h"
#include "world/GeneratedContent.h"
#include "world/LocationDefinition.h"

namespace {

struct MountRow {
    int turretType;
    double x, y, z;  // factors of the ship's size
    bool keel;       // hangs under the hull
    double yawLimit; // either way
};

struct CapitalRow {
    int exactType;
    double size; // the location content's size
    std::vector<MountRow> mounts;
    std::vector<std::pair<int, Vector3d<double>>> components; // type, position factors
    int numBays, numSquadrons, squadronLimit;
};

// Guns may look up steeply and down a little (negative pitch is up).
constexpr double GUN_PITCH_UP = -75;
constexpr double GUN_PITCH_DOWN = 10;

const std::vector<CapitalRow>& CapitalRows() {
    static const std::vector<CapitalRow> rows = {
        {22, 900.0,
         {{23, 0.0, 0.09, 0.30, false, 160}, {24, 0.0, 0.09, -0.05, false, 160}, {23, 0.0, -0.08, 0.25, true, 160},
          {23, 0.0, -0.08, -0.20, true, 160}, {25, 0.12, 0.05, 0.10, false, 120}, {25, -0.12, 0.05, 0.10, false, 120},
          {26, 0.12, -0.05, -0.30, true, 120}, {26, -0.12, -0.05, -0.30, true, 120}},
         {},
         1, 2, 6},
        {28, 620.0,
         {{30, 0.08, 0.06, 0.35, false, 150}, {30, -0.08, 0.06, 0.35, false, 150}, {30, 0.08, 0.06, 0.15, false, 150},
          {30, -0.08, 0.06, 0.15, false, 150}, {30, 0.08, -0.06, 0.30, true, 150}, {30, -0.08, -0.06, 0.30, true, 150},
          {30, 0.08, -0.06, 0.05, true, 150}, {30, -0.08, -0.06, 0.05, true, 150}, {30, 0.10, 0.04, -0.20, false, 150},
          {30, -0.10, 0.04, -0.20, false, 150}, {30, 0.10, -0.04, -0.25, true, 150},
          {30, -0.10, -0.04, -0.25, true, 150}, {32, 0.0, 0.10, -0.05, false, 170}, {32, 0.0, -0.10, -0.10, true, 170}},
         {{29, Vector3d<double>(0, 0.12, -0.30)}},
         1, 2, 6},
        {56, 820.0, {}, {{57, Vector3d<double>(0, 0.11, -0.25)}}, 0, 0, 0},
        {121, 1500.0, {},
         {{122, Vector3d<double>(0, 0.15, -0.2)}, {123, Vector3d<double>(0, -0.12, 0.1)},
          {124, Vector3d<double>(0, 0.2, 0.25)}},
         0, 0, 0},
    };
    return rows;
}

// The one bay of a carrier opens under its bow and launches forward.
const Vector3d<double> BAY_POSITION(0, -0.06, 0.30); // factors of the ship's size

// A bay of the ship, set in the hull: an unturned frame at its place.
void PlaceBay(BayPlacement& bay, double shipSize) {
    bay.bayTransform = QevDoubleMatrix();
    bay.bayTransform.SetTranslation(BAY_POSITION * shipSize);
}

} // namespace

void ApplyCapitalShipContent(ObjectDefinition& def) {
    auto* capital = dynamic_cast<CapitalShipDefinition*>(&def);
    if (capital == nullptr)
        return;
    if (const CapitalRow* row = FindContentRow(CapitalRows(), def.exactType)) {
        capital->numGunPlacements = int32_t(row->mounts.size());
        for (size_t i = 0; i < row->mounts.size(); ++i) {
            const MountRow& m = row->mounts[i];
            GunPlacement& p = capital->gunPlacements[i];
            p.placementType = m.turretType;
            p.position = Vector3d<double>(m.x, m.y, m.z) * row->size;
            p.orientation = Vector3d<double>(0, 0, m.keel ? 180 : 0);
            p.maxAngles = Vector3d<double>(0, m.yawLimit, 0);
            p.minAngles = Vector3d<double>(0, -m.yawLimit, 0);
            p.gunMaxAngles = Vector3d<double>(GUN_PITCH_DOWN, 0, 0);
            p.gunMinAngles = Vector3d<double>(GUN_PITCH_UP, 0, 0);
            p.gunAngles = Vector3d<double>(0, 0, 0);
        }
        capital->numComponents = int32_t(row->components.size());
        for (size_t i = 0; i < row->components.size(); ++i) {
            capital->components[i].componentType = row->components[i].first;
            capital->components[i].position = row->components[i].second * row->size;
        }
        capital->numBays = row->numBays;
        if (row->numBays > 0) PlaceBay(capital->bays[0], row->size);
        capital->numSquadrons = row->numSquadrons;
        capital->squadronLimit = row->squadronLimit;
    }
    // No bay gets a door: `hasDoor` stays 0.
    BayPlacement& bay = capital->bays[0];
    if (def.exactType == 22) {
        bay.doorType = 18;
        bay.doorAxis = 1;
        bay.bayValue1 = 8;
        bay.bayValue2 = 24;
    } else if (def.exactType == 28) {
        bay.bayValue1 = 4;
        bay.bayValue2 = 4;
        bay.bayValue3 = 40;
        bay.bayValue4 = DOCKING_AND_LAUNCHING_BAY_MODE;
    }
}
