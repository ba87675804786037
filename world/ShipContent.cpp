// The ship classes' part of the generated definitions: the fighters' guns
// and what they carry for an ejection, and the players' fighter's cockpit
// sounds. Ships' gun placements, components and cockpit sounds keep their
// defaults unless a row here gives them.
#include <algorithm>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "objects/Fighter.h"
#include "objects/ShipDefinition.h"
#include "sound/SfxManager.h"
#include "world/GeneratedContent.h"

namespace {

// The fighter the players fly ejects a pod forward of its cockpit and leaves
// its base piece where it was.
constexpr int PLAYER_FIGHTER_TYPE = 34;
constexpr double PLAYER_FIGHTER_SIZE = 10.3, PLAYER_POD_FORWARD = 2.9355;
const Vector3d<double> PLAYER_POD_OFFSET(0.01112455105, 0.0222155035, PLAYER_POD_FORWARD);
// Every other fighter a player may be given ejects too: a player who joins
// a game must be able to do what the host can. They have no pieces of their
// own and leave the players' fighter's pod and base piece, the pod as far
// forward of the centre, for their size, as on the players' fighter.
constexpr double POD_FORWARD = PLAYER_POD_FORWARD / PLAYER_FIGHTER_SIZE; // of the fighter's size
// Both pieces ignore each other for a second; the base piece then goes.
constexpr int PIECE_LIFETIME_CYCLES = 16;
constexpr int POD_TYPE = 35;
constexpr int BASE_PIECE_TYPE = 36;

// Every fighter carries a pair of plasma cannons at its nose that fire in
// turn, as its primary weapon.
constexpr int FIGHTER_CANNON_WEAPON_TYPE = 0;
constexpr double CANNON_SPREAD = 0.2;  // sideways, of the fighter's size
constexpr double CANNON_FORWARD = 0.5; // ahead of its centre

void ApplyFighterGuns(FighterDefinition& def) {
    def.hasWeapons = true;
    WeaponMount& mount = def.weaponMounts[0];
    mount.weaponType = FIGHTER_CANNON_WEAPON_TYPE;
    mount.primary = true;
    mount.word = 2; // two barrels
    mount.byte = 1; // firing in turn
    const double spread = CANNON_SPREAD * def.size;
    const double forward = CANNON_FORWARD * def.size;
    mount.muzzles[0] = Vector3d<double>(-spread, 0, forward);
    mount.muzzles[1] = Vector3d<double>(spread, 0, forward);
}

void ApplyFighterContent(FighterDefinition& def) {
    if (!dynamic_cast<FighterPieceDefinition*>(&def))
        ApplyFighterGuns(def);
    static const std::vector<int> selectable = ApplicationSettings::SelectablePlayerFighterTypes();
    const bool otherPlayerFighter = def.exactType != PLAYER_FIGHTER_TYPE &&
                                    std::find(selectable.begin(), selectable.end(), def.exactType) != selectable.end();
    if (def.exactType == PLAYER_FIGHTER_TYPE || otherPlayerFighter) {
        def.ejectFlag = 1;
        def.podOffset = otherPlayerFighter ? Vector3d<double>(0, 0, POD_FORWARD * def.size) : PLAYER_POD_OFFSET;
        def.baseOffset = Vector3d<double>(0, 0, 0);
        def.podType = POD_TYPE;
        def.baseType = BASE_PIECE_TYPE;
    }
    if (def.exactType == PLAYER_FIGHTER_TYPE) {
        // The players' fighter hums in its cockpit and beeps when locked on.
        def.cockpitSounds[ShipDefinition::COCKPIT_SOUND] = SD2_VANE_COCKPIT;
        def.cockpitSounds[ShipDefinition::TARGET_WARNING_SOUND] = SD2_VANE_TARGET_WARNING;
    }
    if (auto* piece = dynamic_cast<FighterPieceDefinition*>(&def)) {
        piece->lifetime = PIECE_LIFETIME_CYCLES;
        piece->selfDestruct = def.exactType == BASE_PIECE_TYPE ? 1 : 0;
    }
}

} // namespace

void ApplyShipContent(ShipDefinition& def) {
    if (auto* fighter = dynamic_cast<FighterDefinition*>(&def))
        ApplyFighterContent(*fighter);
}
