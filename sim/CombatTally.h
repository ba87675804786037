#pragma once
// What the computer's ships did in a game, for the summary a run ends with:
// shots fired, hits landed and things destroyed, by the side (faction) of the
// ship that fired. A computer ship is a ship whose outermost controller is a
// computer pilot (a player's ship is not, nor are its turrets). Counted in
// the local universe only, so that each shot counts once; nothing of the
// simulation reads it. Simulation thread only.
#include <array>

#include "world/ObjId.h"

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

    static Count Total();
    static const Count& Side(int faction);
    // A new program run starts from nothing.
    static void Reset();

private:
    // The side of the computer ship behind the id, or -1 when the id names
    // no computer ship of the local universe.
    static int ComputerSide(const ObjId& id);
    static std::array<Count, SIDES> sides;
};
