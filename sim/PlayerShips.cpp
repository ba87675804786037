/*
 * Compares an id with the ship each player of the given universe holds, passing over players who
 * have none.
 */
#include "sim/PlayerShips.h"

#include "sim/PlayerUniverse.h"
#include "world/MeridanePlayer.h"

bool IsAPlayersShip(const PlayerUniverse& universe, const ObjId& id) {
    if (id.IsNull())
        return false;
    for (int i = 0; i < universe.GetPlayerCount(); ++i) {
        ObjId ship = nullId;
        if (universe.GetPlayer(i).GetPlayerShipId(&ship) && ship == id)
            return true;
    }
    return false;
}
