#include "sim/CombatTally.h"

#include "objects/controllers/BaseController.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectTypes.h"
#include "world/PhysicalThing.h"

std::array<CombatTally::Count, CombatTally::SIDES> CombatTally::sides{};

CombatTally::Count CombatTally::people{};
CombatTally::Count CombatTally::peopleByPeople{};

bool CombatTally::InOwnUniverse(const ObjId& id) {
    // Not the local universe: a computer ship thinks and fires only in its
    // own universe, which is the local one in one program of the game only.
    return id != nullId && TheMultiversePtr() && TheMultiversePtr()->HasCurrentUniverse() && id.IsCurrentUniverse();
}

LocationThing* CombatTally::ShipOf(const ObjId& id) {
    if (id == nullId || !TheMultiversePtr() || !TheMultiversePtr()->HasCurrentUniverse())
        return nullptr;
    LocationThing* thing = nullptr;
    if (!TheCurrentUniverse().GetPointer(id, &thing) || !thing)
        return nullptr;
    if (auto* physical = dynamic_cast<PhysicalThing*>(thing))
        if (PhysicalThing* root = physical->GetRootObject())
            thing = root;
    return thing->GetDefinitionClass() == SHIP_GENERIC_TYPE ? thing : nullptr;
}

int CombatTally::ComputerSide(const ObjId& id) {
    LocationThing* thing = InOwnUniverse(id) ? ShipOf(id) : nullptr;
    const BaseController* pilot = thing ? thing->GetMyController() : nullptr;
    if (!pilot || !pilot->IsAI())
        return -1;
    const int faction = thing->GetFaction();
    return faction >= 0 && faction < SIDES ? faction : -1;
}

void CombatTally::NoteShot(const ObjId& shooterId) {
    if (const int side = ComputerSide(shooterId); side >= 0)
        sides[size_t(side)].shots += 1;
}

void CombatTally::NoteHit(const ObjId& attackerId, bool destroyed) {
    const int side = ComputerSide(attackerId);
    if (side < 0)
        return;
    sides[size_t(side)].hits += 1;
    if (destroyed)
        sides[size_t(side)].destroyed += 1;
}

bool CombatTally::IsPersonsShip(const ObjId& id) {
    LocationThing* thing = ShipOf(id);
    const BaseController* pilot = thing ? thing->GetMyController() : nullptr;
    return pilot && !pilot->IsAI();
}

void CombatTally::NoteHitOn(const ObjId& hitId, const ObjId& attackerId, bool destroyed) {
    // Counted in the hit ship's own universe; the attacker may be of any.
    if (!InOwnUniverse(hitId) || !IsPersonsShip(hitId))
        return;
    for (Count* count : {&people, IsPersonsShip(attackerId) ? &peopleByPeople : nullptr})
        if (count) {
            count->hits += 1;
            if (destroyed)
                count->destroyed += 1;
        }
}

CombatTally::Count CombatTally::Total() {
    Count total;
    for (const Count& c : sides) {
        total.shots += c.shots;
        total.hits += c.hits;
        total.destroyed += c.destroyed;
    }
    return total;
}

const CombatTally::Count& CombatTally::Side(int faction) {
    static const Count none;
    return faction >= 0 && faction < SIDES ? sides[size_t(faction)] : none;
}

void CombatTally::Reset() {
    sides.fill(Count{});
    people = Count{};
    peopleByPeople = Count{};
}
