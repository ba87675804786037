#include "sim/TurretShotTally.h"

#include "objects/CapitalShip.h"
#include "objects/DefensivePlatform.h"
#include "objects/Turret.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"

int TurretShotTally::shots = 0;

void TurretShotTally::NoteShot(const ObjId& shooterId) {
    if (shooterId == nullId || !TheMultiversePtr() || !TheMultiversePtr()->HasCurrentUniverse())
        return;
    PlayerUniverse& universe = TheCurrentUniverse();
    LocationThing* thing = nullptr;
    if (!universe.IsLocal() || !universe.GetPointer(shooterId, &thing))
        return;
    auto* guns = dynamic_cast<TurretGuns*>(thing);
    if (!guns)
        return;
    const PhysicalThing* root = guns->GetRootObject();
    if (dynamic_cast<const CapitalShip*>(root) || dynamic_cast<const DefensivePlatform*>(root))
        ++shots;
}
