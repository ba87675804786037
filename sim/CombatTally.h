#pragma once
// What the computer's ships did in a game, for the summary a run ends with:
// shots fired, hits landed and things destroyed, by the side (faction) of the
// ship that fired. A computer ship is a ship whose outermost controller is a
// computer pilot (a player's ship is not, nor are its turrets). Each event
// is counted in one universe only, the one its doer's id belongs to (the
// universe where that ship's pilot thinks and fires): every program runs
// every universe, so each counts every shot and hit once and all the
// programs of a game count alike, host or not. Each program runs its own
// universe some cycles ahead of its copies of the others, so when a game
// ends EndGame takes back what happened after the last cycle every universe
// of the program completed: that much every program of the game ran. Nothing
// of the simulation reads it. Simulation thread only.
#include <array>
#include <deque>

#include "foundation/Vector3d.h"
#include "world/ObjId.h"

class LocationThing;
class Multiverse;

struct CombatTally {
    struct Count {
        int shots = 0;
        int hits = 0;
        int destroyed = 0;
    };
    static constexpr int SIDES = 64;
    // How many cycles back the events are kept for a game's end: far more
    // than the cycle delay by which a program's own universe leads its copies.
    static constexpr int RECENT_CYCLES = 256;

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

    // What each player's ship did, by the player's number: the shots its
    // weapons fired (counted as the computers' are, in the ship's own
    // universe) and how far it turned, in degrees, summed over the cycles of
    // its own universe (whichever ship the player flew: a new one, or the
    // pod, starts from where it is). For whoever asks whether the people's
    // controls reached their ships.
    static constexpr int PLAYERS = 16;
    static const Count& PlayerShots(int player);
    static double PlayerTurn(int player);
    // After every cycle: each universe's player's ship's turn since the last.
    static void NoteTurns(Multiverse& world);

    static Count Total();
    static const Count& Side(int faction);
    // A new program run starts from nothing.
    static void Reset();
    // The game ends: the counts keep what its universes did up to the last
    // cycle all of them completed (see above), here and in the turrets'
    // tally. Called before the game's multiverse goes.
    static void EndGame(Multiverse& world);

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
    static std::array<Count, PLAYERS> playerShots;
    struct Heading {
        int cycle = -1;   // the universe's last completed cycle seen
        ObjId ship;       // the ship it was taken from
        std::array<Vector3d<double>, 3> rows{}; // its orientation's
    };
    static std::array<Heading, PLAYERS> headings;
    static std::array<double, PLAYERS> turns;

    // What each event of the last cycles added, by the cycle of its
    // universe, so that EndGame can take it back.
    struct Recent {
        int cycle;
        Count* count;
        bool shot;
        bool destroyed;
    };
    static void Add(Count& count, bool shot, bool destroyed);
    static std::deque<Recent> recent;
};
