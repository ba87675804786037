#pragma once
// A small game world for tests: a multiverse of n universes (with their object
// arrays and fresh id tables) installed as the game's, a messenger, and the
// local universe current. Everything is torn down and reset at the end.
#include "net/Messenger.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"

class TestWorld {
public:
    explicit TestWorld(int numPlayers, int localPlayer = 0, bool withNonLocationLists = false);
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    Multiverse& multiverse() { return *world; }
    PlayerUniverse& Universe(int i) { return *world->GetUniverse(i); }
    void SetCurrent(int i) { world->SetCurrentUniverse(i); }

private:
    Multiverse* world;
};
