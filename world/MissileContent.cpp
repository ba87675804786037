// The missiles and the missile rack as the definition generator authors
// them. A missile flies 320 units a second at most (20 a cycle) for ten
// seconds; the rack of the player's fighter, on its back, holds four of the
// fighter's own missiles side by side (places in the fighter's frame, in
// units of its size, as the rack weapon places the rack itself).
#include "objects/Missile.h"
#include "objects/MissileRackDefinition.h"
#include "world/GeneratedContent.h"

namespace {

struct MissileContent {
    int exactType;
    int damage;
    double impactStrength;
    int lifetimeCycles;
};

// clang-format off
const MissileContent MISSILES[] = {
    //  type  damage  impact  lifetime
    {9,   60,     0.4,    160}, // missile
    {10,  100,    0.6,    160}, // heavy missile
    {37,  80,     0.5,    160}, // the player fighter's missile
};
// clang-format on

constexpr int PLAYER_FIGHTER_MISSILE = 37;
constexpr int PLAYER_FIGHTER_RACK = 38;
const MissileInfo PLAYER_FIGHTER_RACK_MISSILES[] = {
    {Vector3d<double>(-0.08, 0.0615508, 0.07), PLAYER_FIGHTER_MISSILE},
    {Vector3d<double>(0.08, 0.0615508, 0.07), PLAYER_FIGHTER_MISSILE},
    {Vector3d<double>(-0.18, 0.0615508, 0.05), PLAYER_FIGHTER_MISSILE},
    {Vector3d<double>(0.18, 0.0615508, 0.05), PLAYER_FIGHTER_MISSILE},
};

} // namespace

void ApplyMissileContent(ObjectDefinition& def) {
    if (auto* missile = dynamic_cast<MissileDefinition*>(&def)) {
        for (const MissileContent& row : MISSILES)
            if (row.exactType == def.exactType) {
                missile->damage = row.damage;
                missile->impactStrength = row.impactStrength;
                missile->lifetime = row.lifetimeCycles;
            }
        return;
    }
    if (auto* rack = dynamic_cast<MissileRackDefinition*>(&def); rack && def.exactType == PLAYER_FIGHTER_RACK) {
        rack->numMissiles = int32_t(std::size(PLAYER_FIGHTER_RACK_MISSILES));
        for (int i = 0; i < rack->numMissiles; ++i) rack->missileInfo[i] = PLAYER_FIGHTER_RACK_MISSILES[i];
    }
}
