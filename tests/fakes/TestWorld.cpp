/*
 * Sets up a melee multiverse and its messenger without starting a game, and resets the shared
 * state on destruction. Tests reach queued actions through Pending, which looks at whichever
 * universe is current.
 */
#include "tests/fakes/TestWorld.h"

#include "net/MultiMessenger.h"
#include "objects/controllers/BaseController.h"
#include "world/AbstractThing.h"

TestWorld::TestWorld(int numPlayers, int localPlayer, bool withNonLocationLists)
    : world(new MultiverseMelee(numPlayers, localPlayer)) {
    ObjectArray::ResetIds();
    BaseController::ResetSampleSchedule();
    InstallMultiverse(world);
    world->BuildUniverses();
    Messenger::Create(numPlayers);
    // Each universe is made current while its regions are created; the local one is made current
    // afterwards.
    for (int i = 0; i < numPlayers && withNonLocationLists; ++i) {
        world->SetCurrentUniverse(i);
        world->GetUniverse(i).CreateRegions();
    }
    world->SetCurrentUniverse(localPlayer);
}

TestWorld::~TestWorld() {
    Messenger::Destroy();
    delete world;
    InstallMultiverse(nullptr);
    ObjectArray::ResetIds();
    ObjId::SetNumPlayers(1);
    AbstractThing::ClearSuperiorKeyMap();
    BaseController::ResetSampleSchedule();
}

std::vector<Action*> TestWorld::Pending() {
    PlayerUniverse& universe = TheCurrentUniverse();
    std::vector<Action*> actions;
    // Actions are filed one cycle ahead: at cycle 7 this reads the list for cycle 8.
    ActionIterator list = TheMessenger().GetInternalActions(universe.GetPlayerNum(), universe.GameCycle() + 1);
    for (list.First(); !list.IsDone(); list.Next())
        actions.push_back(&list.CurrentAction());
    return actions;
}

void TestWorld::ClearPending() { static_cast<MultiMessenger&>(TheMessenger()).Reset(); }
