#pragma once
// What a program learns when the copies of a universe part between the
// programs of one network game: its own check failed (a ship is not where the
// program that owns it sent it), or another program's notice that its check
// failed ran here. A game cannot go on in two different worlds: the
// simulation then ends the game in order, and the program reports the failure
// in its exit code. A program that found the parting itself owes the others a
// notice; it goes on until that notice has run in every program, which the
// others' leaving tells it.
//
// Written by the simulation thread; read by the application thread at exit.
#include <string>

class Action;

class LockStepCheck {
public:
    // A new game starts with nothing found.
    static void Reset();
    // This program's copy of `universe` failed a check at `cycle`.
    static void FoundParting(int universe, int cycle, int objectNumber);
    // The notice of the program of `player` ran here.
    static void HeardNotice(int player, int universe, int cycle);

    // Found or heard in this game (or the last one, until the next starts).
    static bool Parted();
    // Another program's notice ran: nobody waits for this program's.
    static bool NoticeHeard();
    // Found here and not yet told: the simulation posts the notice once.
    static bool NoticeDue();
    static void NoticeSent();
    // The notice that the program of `player` found its copy of the world
    // parted: a verify of no object, with the player number as its checksum.
    static Action* MakeNotice(int player);
    // What was found, for the reports.
    static std::string Why();

    // The program's exit code after a game whose programs parted.
    static constexpr int EXIT_CODE = 3;
};
