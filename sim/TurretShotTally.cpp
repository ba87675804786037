#include "sim/TurretShotTally.h"

#include "objects/CapitalShip.h"
#include "objects/DefensivePlatform.h"
#include "objects/Turret.h"
#include "sim/CombatTally.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"

int TurretShotTally::shots = 0;
std::deque<int> TurretShotTally::recent;

void TurretShotTally::EndGameAt(int lastCycle) {
    for (int cycle : recent)
        shots -= cycle > lastCycle ? 1 : 0;
    recent.clear();
}

void TurretShotTally::NoteShot(const ObjId& shooterId) {
    if (shooterId == nullId || !TheMultiversePtr() || !TheMultiversePtr()->HasCurrentUniverse())
        return;
    PlayerUniverse& universe = TheCurrentUniverse();
    LocationThing* thing = nullptr;
    // In the guns' own universe, as the computer ships' shots are counted:
    // the same in every program of the game.
    if (!shooterId.IsCurrentUniverse() || !universe.GetPointer(shooterId, &thing))
        return;
    auto* guns = dynamic_cast<TurretGuns*>(thing);
    if (!guns)
        return;
    const PhysicalThing* root = guns->GetRootObject();
    if (dynamic_cast<const CapitalShip*>(root) || dynamic_cast<const DefensivePlatform*>(root)) {
        ++shots;
        // Kept as CombatTally keeps its events, as many cycles back.
        const int cycle = universe.GameCycle();
        recent.push_back(cycle);
        while (!recent.empty() && recent.front() < cycle - CombatTally::RECENT_CYCLES)
            recent.pop_front();
    }
}
