#pragma once
// The shots of the capital ships' and defence platforms' turrets in a game,
// for the summary a run ends with. Counted in one universe only, the one the
// guns' id belongs to, so that each shot counts once and every program of a
// game counts alike; nothing of the simulation reads it.
// Simulation thread only.
#include <deque>

#include "world/ObjId.h"

struct TurretShotTally {
    // A weapon of the thing fired: counted when the thing is turret guns on
    // a capital ship or a defence platform.
    static void NoteShot(const ObjId& shooterId);
    static int Shots() { return shots; }
    // A new program run starts from nothing.
    static void Reset() {
        shots = 0;
        recent.clear();
    }
    // The game ends: the shots after the last cycle every universe of the
    // program completed are taken back, as CombatTally::EndGame does.
    static void EndGameAt(int lastCycle);

private:
    static int shots;
    // The cycles of the last cycles' shots, for the game's end.
    static std::deque<int> recent;
};
