#pragma once
// A small game world for tests: a melee multiverse of n universes (with their
// object arrays and fresh id tables, but no regions unless asked) installed
// as the game's, the lock-step messenger, and the local universe current.
// Everything is torn down and reset at the end.
#include <vector>

#include "net/Messenger.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"

class TestWorld {
public:
    explicit TestWorld(int numPlayers, int localPlayer = 0, bool withNonLocationLists = false);
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    MultiverseMelee& multiverse() { return *world; }
    PlayerUniverse& Universe(int i) { return world->GetUniverse(i); }
    void SetCurrent(int i) { world->SetCurrentUniverse(i); }

    // The actions the current universe filed with SendAction for its next
    // cycle, in the order they were filed; and all queued actions dropped.
    std::vector<Action*> Pending();
    void ClearPending();

private:
    MultiverseMelee* world;
};
