#pragma once
// What the computer's ships did in a game, for the summary a run ends with:
// shots fired, hits landed and things destroyed, by the side (faction) of the
// ship that fired. A computer ship is a ship whose outermost controller is a
// computer pilot (a player's ship is not, nor are its turrets). Each event
// is counted in one universe only, the one its doer's id belongs to (the
// universe where that ship's pilot thinks and fires): every program runs
// every universe, so each counts every shot and hit once and all the
// programs of a game count alike, host or not. Nothing of the simulation
// reads it. Simulation thread only.
#include <array>

#include "world/ObjId.h"

class LocationThing;

struct CombatTally {
    struct Count {
        int shots = 0;
        int hits = 0;
        int destroyed = 0;
    };
    static constexpr int SIDES = 64;

    // A weapon of the thing fired.
    static void NoteShot(const ObjId& shooterId);
    // A hit by the attacker landed; destroyed when it finished its target.
    static void NoteHit(const ObjId& attackerId, bool destroyed);

    // A hit by the attacker landed on the thing; counted when it is a
    // person's ship (hits taken, and destroyed when it finished it): from
    // anyone, and from people's ships alone.
    static void NoteHitOn(const ObjId& hitId, const ObjId& attackerId, bool destroyed);
    static const Count& People() { return people; }
    static const Count& PeopleByPeople() { return peopleByPeople; }

    static Count Total();
    static const Count& Side(int faction);
    // A new program run starts from nothing.
    static void Reset();

private:
    // The side of the computer ship behind the id, or -1 when the id names
    // no computer ship or the current universe is not the id's own.
    static int ComputerSide(const ObjId& id);
    // Whether the current universe is the one the id belongs to.
    static bool InOwnUniverse(const ObjId& id);
    // The ship of the current universe behind the id (the root of a part).
    static LocationThing* ShipOf(const ObjId& id);
    static std::array<Count, SIDES> sides;
    static bool IsPersonsShip(const ObjId& id);
    static Count people;
    static Count peopleByPeople;
};
