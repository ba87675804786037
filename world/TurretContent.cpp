// The generator's content for the turrets and their guns: how fast they
// turn, where the guns sit on the turret, which guns a turret carries and
// what the guns fire. Rates are authored per second and stored per cycle;
// offsets are world units, as factors of the turret's size where it has one.
#include "foundation/Constants.h"
#include "objects/Turret.h"
#include "world/GeneratedContent.h"
#include "world/ObjectDefinition.h"

namespace {

struct TurretRow {
    int exactType;
    double turnRate; // yaw, per second
    int gunType;     // -1: no guns
    double gunHeight, gunForward;
};

struct GunsRow {
    int exactType;
    double turnRate; // pitch, per second
    int weaponType;
    double muzzleSpread, muzzleForward;
};

// The sizes of the turrets, as the location content has them.
constexpr double CARRIER_TURRET = 900.0 * 0.04244;
constexpr double CARRIER_SMALL_TURRET = CARRIER_TURRET * 0.72;
constexpr double DESTROYER_TURRET = 620.0 * 0.04244;
constexpr double DESTROYER_LARGE_TURRET = DESTROYER_TURRET * 1.5;
// And of the guns.
constexpr double CARRIER_GUNS = 900.0 * 0.013588;
constexpr double DESTROYER_GUNS = 620.0 * 0.013588;
constexpr double DESTROYER_LARGE_GUNS = DESTROYER_GUNS * 1.5;

// Weapon types of the guns (the weapon content's numbering).
constexpr int DROVAN_HEAVY_PLASMA = 4;
constexpr int HEAVY_PLASMA = 7;

// The guns sit on top of the turret, a little forward; the defence turrets
// without guns are the platforms' and the battleship's sensor mounts.
// clang-format off
//  type  turn rate  guns  gun height                    gun forward
const TurretRow TURRETS[] = {
    {23,  60,        27,   CARRIER_TURRET * 0.3,         CARRIER_TURRET * 0.08},
    {24,  60,        27,   CARRIER_TURRET * 0.3,         CARRIER_TURRET * 0.08},
    {25,  70,        27,   CARRIER_SMALL_TURRET * 0.3,   CARRIER_SMALL_TURRET * 0.08},
    {26,  70,        27,   CARRIER_SMALL_TURRET * 0.3,   CARRIER_SMALL_TURRET * 0.08},
    {30,  60,        31,   DESTROYER_TURRET * 0.3,       DESTROYER_TURRET * 0.08},
    {32,  50,        33,   DESTROYER_LARGE_TURRET * 0.3, DESTROYER_LARGE_TURRET * 0.08},
    {50,  50,        -1,   0,                            0},
    {51,  50,        -1,   0,                            0},
    {52,  55,        -1,   0,                            0},
    {55,  55,        -1,   0,                            0},
    {89,  60,        -1,   0,                            0},
};

//  type  turn rate  weapon               muzzle spread          muzzle forward
const GunsRow GUNS[] = {
    {27,  40,        DROVAN_HEAVY_PLASMA, CARRIER_GUNS * 0.25,         CARRIER_GUNS * 0.5},
    {31,  40,        HEAVY_PLASMA,        DESTROYER_GUNS * 0.25,       DESTROYER_GUNS * 0.5},
    {33,  35,        HEAVY_PLASMA,        DESTROYER_LARGE_GUNS * 0.25, DESTROYER_LARGE_GUNS * 0.5},
};
// clang-format on

} // namespace

void ApplyTurretContent(ObjectDefinition& def) {
    if (auto* turret = dynamic_cast<TurretDefinition*>(&def)) {
        if (const TurretRow* row = FindContentRow(TURRETS, def.exactType)) {
            turret->turnRate = float(row->turnRate * GAME_CYCLE_TIME);
            turret->gunType = row->gunType;
            turret->gunOffset = Vector3d<double>(0, row->gunHeight, row->gunForward);
        }
        return;
    }
    auto* guns = dynamic_cast<TurretGunsDefinition*>(&def);
    const GunsRow* row = guns ? FindContentRow(GUNS, def.exactType) : nullptr;
    if (row == nullptr)
        return;
    guns->turnRate = float(row->turnRate * GAME_CYCLE_TIME);
    // Two barrels that fire in turn, as the guns' one primary weapon.
    guns->hasWeapons = true;
    WeaponMount& mount = guns->weaponMounts[0];
    mount.weaponType = row->weaponType;
    mount.primary = true;
    mount.word = 2;
    mount.byte = 1;
    mount.muzzles[0] = Vector3d<double>(-row->muzzleSpread, 0, row->muzzleForward);
    mount.muzzles[1] = Vector3d<double>(row->muzzleSpread, 0, row->muzzleForward);
}
