/*
 * Turns reports of shots and hits into counters and can take the latest of them back. The Note
 * functions find the ship and pilot behind an id, drop events that do not count here, and pass the
 * rest to Add, which raises a counter and logs the event with a pointer to it. EndGame walks that
 * log to undo events past the last cycle common to the universes. NoteTurns works apart from this:
 * it compares each ship's orientation with the one it kept before, and its sums are not logged.
 */
#include "sim/CombatTally.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "objects/controllers/BaseController.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sim/TurretShotTally.h"
#include "world/ObjectTypes.h"
#include "world/PhysicalThing.h"

std::array<CombatTally::Count, CombatTally::SIDES> CombatTally::sides{};

CombatTally::Count CombatTally::people{};
CombatTally::Count CombatTally::peopleByPeople{};
std::array<CombatTally::Count, CombatTally::PLAYERS> CombatTally::playerShots{};
std::array<CombatTally::Heading, CombatTally::PLAYERS> CombatTally::headings{};
std::array<double, CombatTally::PLAYERS> CombatTally::turns{};
std::deque<CombatTally::Recent> CombatTally::recent;

// An event is either a shot or a hit, so anything that is not a shot counts as a hit.
void CombatTally::Add(Count& count, bool shot, bool destroyed) {
    count.shots += shot ? 1 : 0;
    count.hits += shot ? 0 : 1;
    count.destroyed += destroyed ? 1 : 0;
    const int cycle = TheCurrentUniverse().GameCycle();
    // The log keeps the counter's address, so counters passed here must outlive the log; the
    // static ones do.
    recent.push_back({cycle, &count, shot, destroyed});
    // At cycle 1000 events before cycle 744 go. Only the front is looked at, so an older event
    // behind a newer one stays a little longer, which does no harm.
    while (!recent.empty() && recent.front().cycle < cycle - RECENT_CYCLES)
        recent.pop_front();
}

bool CombatTally::InOwnUniverse(const ObjId& id) {
    // Not the local universe: a computer ship thinks and fires only in its
    // own universe, which is the local one in one program of the game only.
    return id != nullId && TheMultiversePtr() && TheMultiversePtr()->HasCurrentUniverse() && id.IsCurrentUniverse();
}

// A turret or other part is replaced by its root object, so its shots count for the ship that
// carries it. Null when the root is no ship.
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
    // A faction outside 0..63 gives -1, so the result can index sides without another check.
    return faction >= 0 && faction < SIDES ? faction : -1;
}

void CombatTally::NoteShot(const ObjId& shooterId) {
    if (const int side = ComputerSide(shooterId); side >= 0)
        Add(sides[size_t(side)], true, false);
    else if (InOwnUniverse(shooterId) && IsPersonsShip(shooterId) && shooterId.GetPlayerNum() < PLAYERS)
        Add(playerShots[size_t(shooterId.GetPlayerNum())], true, false);
}

void CombatTally::NoteHit(const ObjId& attackerId, bool destroyed) {
    if (const int side = ComputerSide(attackerId); side >= 0)
        Add(sides[size_t(side)], false, destroyed);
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
    Add(people, false, destroyed);
    // The attacker is looked up in the current universe, so one already gone from it counts among
    // people's hits but not here.
    if (IsPersonsShip(attackerId))
        Add(peopleByPeople, false, destroyed);
}

const CombatTally::Count& CombatTally::PlayerShots(int player) {
    // A standing zero count, so that a number out of range still yields a valid reference.
    static const Count none;
    return player >= 0 && player < PLAYERS ? playerShots[size_t(player)] : none;
}

double CombatTally::PlayerTurn(int player) { return player >= 0 && player < PLAYERS ? turns[size_t(player)] : 0.0; }

void CombatTally::NoteTurns(Multiverse& world) {
    for (int u = 0; u < world.UniverseCount() && u < PLAYERS; ++u) {
        PlayerUniverse& universe = world.GetUniverse(u);
        Heading& last = headings[size_t(u)];
        // The cycle now running is not finished, so the last completed one is one less. An
        // unchanged number means the universe did not advance, and nothing is added twice.
        const int completed = universe.GameCycle() - 1;
        if (completed == last.cycle)
            continue;
        last.cycle = completed;
        const int player = universe.GetPlayerNum();
        ObjId id;
        LocationThing* ship = nullptr;
        if (player < 0 || player >= universe.GetPlayerCount() || !universe.GetPlayer(player).GetPlayerShipId(&id) ||
            !universe.GetPointer(id, &ship) || !ship) {
            // Forgetting the ship makes the next one seen a fresh start, with no turn counted
            // across the gap.
            last.ship = nullId;
            continue;
        }
        const QevDoubleMatrix& transform = ship->GetTransform();
        if (last.ship == id) {
            // The angle of the rotation from the last orientation to this one.
            double trace = 0;
            // The row products add up to 1 + 2 cos(angle): 3 for no turn, 1 for a quarter turn,
            // which gives a cosine of 0 and 90 degrees.
            for (int i = 0; i < 3; ++i)
                trace += transform.Row(i).Dot(last.rows[size_t(i)]);
            // Rounding can push the cosine just past 1, where acos gives NaN and would spoil the
            // sum for good.
            const double cosine = std::clamp((trace - 1) / 2, -1.0, 1.0);
            if (player < PLAYERS)
                turns[size_t(player)] += std::acos(cosine) * 180.0 / std::numbers::pi;
        }
        last.ship = id;
        for (int i = 0; i < 3; ++i)
            last.rows[size_t(i)] = transform.Row(i);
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
    playerShots.fill(Count{});
    headings.fill(Heading{});
    turns.fill(0.0);
    // The log must go with the counts, or a later EndGame would subtract events from counters
    // already at zero.
    recent.clear();
}

void CombatTally::EndGame(Multiverse& world) {
    int last = -1;
    // With universes at cycles 101 and 98 the completed ones are 100 and 97, so events from cycle
    // 98 on are taken back.
    for (int u = 0; u < world.UniverseCount(); ++u) {
        const int completed = world.GetUniverse(u).GameCycle() - 1;
        last = u == 0 ? completed : std::min(last, completed);
    }
    for (const Recent& event : recent)
        if (event.cycle > last) {
            // The exact reverse of Add; the two must change together.
            event.count->shots -= event.shot ? 1 : 0;
            event.count->hits -= event.shot ? 0 : 1;
            event.count->destroyed -= event.destroyed ? 1 : 0;
        }
    // Emptied so that no event is taken back twice. The turn sums stay; only the orientations are
    // forgotten.
    recent.clear();
    headings.fill(Heading{});
    TurretShotTally::EndGameAt(last);
}
