// What the simulation asks about the ship the local player flies: its region
// and transform for the frame packet and the regions' views, its definition's
// offset and scale, its motion, and the cockpit record.
#include "foundation/AssertAs.h"
#include "foundation/CockpitInfo.h"
#include "objects/Ship.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/MeridanePlayer.h"

namespace {

// One pair for the whole program, shared by every multiverse.
constexpr int FIRST_PLAYER_SPACE_REGION = 54;
// The region reported while no ship is found. It follows each successful GetPlayerSpaceRegion: a
// ship last seen there in region 12 leaves 12 here, and later calls without a ship answer 12 and
// false.
int lastPlayerSpaceRegion = FIRST_PLAYER_SPACE_REGION;
// Only GetPlayerTransform refreshes this, so it and the remembered region can stem from different
// moments.
QevDoubleMatrix lastPlayerTransform;

// What `getter` reads off the local player's ship; false without a ship.
template <class T, class Getter>
bool PlayerShipValue(LocationThing* ship, T* out, Getter getter) {
    // `*out` stays untouched here, unlike in the region and transform getters, which fill in the
    // remembered value. Callers must check the result or set a default first.
    if (!ship)
        return false;
    *out = getter(*ship);
    return true;
}

} // namespace

// The remembered pair outlives any one multiverse, so without this reset a later game could report
// an earlier game's region and transform until its own ship is found.
void Multiverse::ResetLastPlayerShipValues() {
    lastPlayerSpaceRegion = FIRST_PLAYER_SPACE_REGION;
    lastPlayerTransform.SetIdentity();
}

LocationThing* Multiverse::FindLocalPlayerShip() {
    // The check comes first because LocalUniversePtr may assert that a universe exists, as the
    // single-player form does.
    PlayerUniverse* local = HasLocalUniverse() ? LocalUniversePtr() : nullptr;
    ObjId shipId;
    LocationThing* ship = nullptr;
    // The order matters: `shipId` is looked up only once GetPlayerShipId has filled it. A player
    // without a ship and an id that leads to no object both end as null.
    if (local && local->GetLocalPlayer().GetPlayerShipId(&shipId) && local->GetPointer(shipId, &ship))
        return ship;
    return nullptr;
}

// `*region` is written either way; false marks it as remembered, not current. The melee's Write
// relies on that to refuse a save while the player has no ship.
bool Multiverse::GetPlayerSpaceRegion(int* region) {
    if (LocationThing* ship = FindLocalPlayerShip()) {
        lastPlayerSpaceRegion = ship->GetSpaceRegionId();
        *region = lastPlayerSpaceRegion;
        return true;
    }
    *region = lastPlayerSpaceRegion;
    return false;
}

bool Multiverse::GetPlayerTransform(QevDoubleMatrix* mat) {
    ASSERT(mat != NULL);
    if (LocationThing* ship = FindLocalPlayerShip()) {
        *mat = ship->GetTransform();
        lastPlayerTransform = *mat;
        return true;
    }
    *mat = lastPlayerTransform;
    return false;
}

bool Multiverse::GetPlayerOffset(Vector3d<double>* offset) {
    return PlayerShipValue(FindLocalPlayerShip(), offset,
                           [](LocationThing& s) { return ShipDefinitionOf(s.GetExactType()).offsetVector; });
}

bool Multiverse::GetPlayerScale(double* scale) {
    // The size comes from the definition of the ship's exact type, not from a scale held by the
    // ship itself.
    return PlayerShipValue(FindLocalPlayerShip(), scale,
                           [](LocationThing& s) { return ShipDefinitionOf(s.GetExactType()).size; });
}

bool Multiverse::GetPlayerVelocity(Vector3d<double>* v) {
    return PlayerShipValue(FindLocalPlayerShip(), v, [](LocationThing& s) { return s.GetLinearVelocity(); });
}

bool Multiverse::GetPlayerAcceleration(Vector3d<double>* a) {
    return PlayerShipValue(FindLocalPlayerShip(), a, [](LocationThing& s) { return s.GetLinearAcceleration(); });
}

bool Multiverse::GetPlayerAngularVelocity(Vector3d<double>* v) {
    return PlayerShipValue(FindLocalPlayerShip(), v, [](LocationThing& s) { return s.GetAngularVelocity(); });
}

bool Multiverse::GetPlayerAngularAcceleration(Vector3d<double>* a) {
    return PlayerShipValue(FindLocalPlayerShip(), a, [](LocationThing& s) { return s.GetAngularAcceleration(); });
}

bool Multiverse::WritePlayerShipData(CockpitInfo* info) {
    ASSERT(info);
    // The cast yields null both for no ship and for a thing that is not a Ship, so one test covers
    // both and `info` is left unfilled.
    auto* ship = dynamic_cast<Ship*>(FindLocalPlayerShip());
    if (!ship)
        return false;
    ship->FillCockpitInfo(info);
    return true;
}
