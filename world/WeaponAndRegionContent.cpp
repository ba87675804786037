// The generator's content for the weapon types and the space regions.
#include <cstdio>

#include "foundation/Assert.h"
#include "foundation/Constants.h"
#include "objects/Weapon.h"
#include "objects/Projectile.h"
#include "objects/WeaponDefinitions.h"
#include "world/GeneratedContent.h"
#include "world/SpaceRegionTables.h"

namespace {

// Sounds of the shots (the sound manager's numbering).
constexpr int SDE_SKYVANE_CANNONS = 0;
constexpr int SDE_DROVAN_CANNONS = 1;
constexpr int SDE_STORMVANE_CANNONS = 2;
constexpr int SDE_QUELVAR_CANNONS = 3;
constexpr int SDE_BEAM_START_SOUND = 15;
constexpr int SDE_BASTIDE_CANNON_FIRE = 17;
constexpr int SDE_VANE_MISSILE_LAUNCH = 18;

// The exact type of the missile rack the rack weapon carries.
constexpr int VANE_MISSILE_RACK_TYPE = 38;

// clang-format off
// weapon type, generator name, record size, reported type, class, projectile, recharge per second,
// energy per shot, maximum energy, refire (ms), sound. -1 in recharge: not a cannon.
const WeaponContent WEAPONS[NUMBER_OF_WEAPON_TYPES] = {
    {0,  "plasmaDef",              36, 0,  0, 1,  100, 100, 600,   300,  SDE_SKYVANE_CANNONS},
    {1,  "drovanPlasmaDef",        36, 1,  0, 3,  80,  100, 1000,  400,  SDE_DROVAN_CANNONS},
    {2,  "quelvarPlasmaDef",       36, 2,  0, 2,  90,  100, 1000,  100,  SDE_QUELVAR_CANNONS},
    {3,  "stormvaneBoltDef",       36, 3,  0, 4,  80,  100, 4000,  200,  SDE_STORMVANE_CANNONS},
    {4,  "drovanHeavyPlasmaDef",   36, 4,  0, 3,  80,  82,  2000,  350,  SDE_DROVAN_CANNONS},
    {5,  "raiderFighterCannonDef", 36, 5,  0, 6,  80,  100, 4000,  220,  SDE_STORMVANE_CANNONS},
    {6,  "raiderMotherCannonDef",  36, 6,  0, 7,  80,  100, 4000,  200,  SDE_STORMVANE_CANNONS},
    {7,  "heavyPlasmaDef",         36, 7,  1, 5,  100, 110, 40000, 600,  SDE_BASTIDE_CANNON_FIRE},
    {8,  "beamDef",                64, 8,  2, 13, -1,  0,   1,     0,    SDE_BEAM_START_SOUND},
    // The second beam reports the first beam's type: its weapons look that
    // definition up.
    {9,  "bastideBeamDef",         64, 8,  2, 12, -1,  0,   1,     0,    SDE_BEAM_START_SOUND},
    {10, "missileDef2",            72, 10, 3, 37, -1,  0,   1,     2000, SDE_VANE_MISSILE_LAUNCH},
    {11, "missileDef",             40, 11, 4, 9,  -1,  0,   1,     2000, -1},
};
// clang-format on

} // namespace

const WeaponContent& WeaponTypeContent(int weaponType) {
    ASSERT(weaponType >= 0 && weaponType < NUMBER_OF_WEAPON_TYPES);
    return WEAPONS[weaponType];
}

const std::vector<int>& WeaponFillOrder() {
    static const std::vector<int> order = {0, 8, 9, 10, 11, 7, 1, 3, 5, 6, 2, 4};
    return order;
}

void ApplyWeaponContent(WeaponDefinition& def, const WeaponContent& content) {
    def.weaponType = content.reportedWeaponType;
    def.weaponClassType = content.weaponClassType;
    def.projectileType = content.projectileType;
    def.fireSound = content.fireSound;
    if (content.rechargePerSecond < 0) {
        // The missile weapons' refire (and the rack's type and place) belong
        // to their own classes; the beams' aim limits stay zero.
        const int reloadDelay = static_cast<int>(content.refireMilliseconds * GAME_CYCLES_PER_MILLISECOND);
        if (auto* rack = dynamic_cast<MissileRackWeaponDefinition*>(&def)) {
            rack->reloadDelay = reloadDelay;
            rack->rack.rackType = VANE_MISSILE_RACK_TYPE;
            rack->rack.rackPosition = Vector3d<double>(0, 0.0615508, 0.064);
        } else if (auto* missile = dynamic_cast<MissileWeaponDefinition*>(&def)) {
            missile->reloadDelay = reloadDelay;
        }
        return;
    }
    def.refireCycles = static_cast<int>(content.refireMilliseconds * GAME_CYCLES_PER_MILLISECOND);
    def.rechargePerCycle = static_cast<int>(content.rechargePerSecond * GAME_CYCLE_TIME);
    def.energyPerShot = content.energyPerShot;
    def.maxEnergy = content.maxEnergy;
}

// ---------------------------------------------------------------------------
// The cannons' shots

namespace {

struct ProjectileContent {
    int exactType;
    double speed;    // per second
    double lifetime; // seconds
    int damage;
    double impactStrength;
    double coreSize, glowSize; // sizes of the two plasma layers
};

// The sum of k squared over the launch's boost cycles (0 to 7): the launch
// boost is 2 x speed over it.
constexpr double LAUNCH_DIVISOR = 140.0;

// The shots outrun the fastest fighter by far and carry about 1,500 units;
// a fighter takes a few dozen hits, the heavy bolt is worth several.
// clang-format off
//  type  speed  life  damage impact  sizes
const ProjectileContent PROJECTILES[] = {
    {1,   560,   3.0,  20,    0.05,   1.0, 2.5},
    {2,   640,   2.5,  16,    0.05,   0.9, 2.2},
    {3,   520,   3.0,  24,    0.06,   1.1, 2.8},
    {4,   480,   3.0,  28,    0.06,   1.2, 3.0},
    {5,   420,   4.0,  90,    0.15,   2.5, 6.0},
    {6,   500,   3.0,  20,    0.05,   1.0, 2.5},
    {7,   460,   3.5,  30,    0.08,   1.6, 3.6},
};
// clang-format on

} // namespace

void ApplyProjectileContent(MoveableDefinition& def) {
    auto* shot = dynamic_cast<ProjectileDefinition*>(&def);
    if (shot == nullptr)
        return;
    for (const ProjectileContent& row : PROJECTILES) {
        if (row.exactType != def.exactType)
            continue;
        // The definition's speed is the muzzle speed the launch works from:
        // the shot gains 2 x speed / 140 on each of its eight boost cycles
        // and flies on at what it gained, 8 x 2 x speed / 140 a cycle. The
        // table gives that final speed; the definition takes the speed that
        // reaches it.
        shot->speed = row.speed * GAME_CYCLE_TIME * LAUNCH_DIVISOR / (2.0 * ProjectileDefinition::BOOST_CYCLES);
        shot->lifetime = static_cast<int32_t>(row.lifetime / GAME_CYCLE_TIME);
        shot->damage = row.damage;
        shot->impactStrength = row.impactStrength;
        // Where the layers' balls sit and how they look is the render
        // effects' content.
        shot->plasmaLayers[0].size = row.coreSize;
        shot->plasmaLayers[1].size = row.glowSize;
        return;
    }
}

// ---------------------------------------------------------------------------
// Space regions

namespace {

// Regions without a jump gate.
constexpr int NO_GATE[] = {0,  2,  3,  4,  25,  29,  30,  33,  37,  43,  51,  67,  72,  78,  85,  91, 92,
                           101, 107, 115, 123, 124, 125, 126, 127, 129, 140, 146, 147, 148, 149, 165, 166};
// Regions without a planet.
constexpr int NO_PLANET[] = {0, 6, 28, 47, 52, 65, 66, 71, 78, 97, 103, 106, 113, 121, 141, 144, 165, 166, 170, 171};
// Where a region's gate opens its vortex (the gate stands just in front of
// it; the mouth faces +x). The combat start's region has its gate near the
// player's start, off the fleets' way, so that a player can fly through it
// within the first minute: from the start a short way towards +z, then in
// along -x.
constexpr double GATE_POSITION[3] = {-20000, 0, 10000};
constexpr int COMBAT_START_REGION = 54;
constexpr double COMBAT_START_GATE_POSITION[3] = {-17000, 0, 5500};
// Regions that keep the default background.
constexpr int DEFAULT_BACKGROUND[] = {47, 71};

template <size_t N>
bool Listed(const int (&list)[N], int region) {
    for (int r : list)
        if (r == region)
            return true;
    return false;
}

// The backgrounds come in families; a region's own name is its family's
// name and its number.
constexpr const char* BACKGROUND_FAMILIES[] = {"#neb", "#dust", "#void", "#star", "#cloud"};

// Planets that are not the typical one.
struct SpecialPlanet {
    int region;
    int subType;
    double radius;
    Vector3d<double> position;
    double spinPerSecond; // degrees
    Vector3d<double> orientation;
    Vector3d<double> backgroundAngles;
};
// clang-format off
const SpecialPlanet SPECIAL_PLANETS[] = {
    {8,   53, 15000,   {30000, 0, 0}, 1.0 / 180, {0, 0, 0},    {0, -55, 0}},
    {54,  53, 15000,   {30000, 0, 0}, 1.0 / 180, {0, 0, 0},    {0, -55, 0}},
    {12,  17, 6849.3,  {24000, 0, 0}, 1.0 / 360, {0, 0, 0},    {0, 0, 0}},
    {90,  88, 6392.85, {24000, 0, 0}, 1.0 / 200, {0, 0, 0},    {0, 0, 0}},
    {133, 121, 5768.1, {24000, 0, 0}, 1.0 / 120, {25.1, 0, 0}, {0, 0, 0}},
};
// clang-format on

} // namespace

std::string SpaceRegionBackgroundName(int region) {
    ASSERT(region >= 0 && region < NUMBER_OF_SPACE_REGIONS);
    if (Listed(DEFAULT_BACKGROUND, region))
        return "neb2";
    char name[16];
    std::snprintf(name, sizeof name, "%s%d", BACKGROUND_FAMILIES[region % 5], region);
    return name;
}

void FillSpaceRegionContent(int region, SpaceRegionDefinition& def) {
    def.SetNebulaName(SpaceRegionBackgroundName(region).c_str());
    const double* gate = region == COMBAT_START_REGION ? COMBAT_START_GATE_POSITION : GATE_POSITION;
    def.jumpGatePosition = {gate[0], gate[1], gate[2]};
    def.hasJumpGate = !Listed(NO_GATE, region);
    if (Listed(NO_PLANET, region))
        return;
    SpaceRegionPlanet& planet = def.planets[0];
    for (const SpecialPlanet& special : SPECIAL_PLANETS) {
        if (special.region != region)
            continue;
        planet.subType = special.subType;
        planet.radius = special.radius;
        planet.position = special.position;
        planet.spinRate = special.spinPerSecond * GAME_CYCLE_TIME;
        planet.orientation = special.orientation;
        def.backgroundAngles = special.backgroundAngles;
        return;
    }
    // The planet type has 169 looks; neighbouring regions get different ones.
    planet.subType = (region * 37) % 169;
    planet.radius = 20000;
    planet.position = {24000, 0, 0};
}
