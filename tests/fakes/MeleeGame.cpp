/*
 * Sets up and tears down the global state a melee needs, and drives its cycles by hand. The send
 * helpers make a universe current just while they create and file a tagged action, then clear it
 * again.
 */
#include "tests/fakes/MeleeGame.h"

#include "objects/controllers/BaseController.h"
#include "world/AbstractThing.h"
#include "world/ObjectDatabase.h"

MeleeGame::MeleeGame(int numPlayers, int localPlayer) {
    LoggedRuns().clear();
    ObjectArray::ResetIds();
    Messenger::Create(numPlayers);
    melee = new MultiverseMelee(numPlayers, localPlayer);
    InstallMultiverse(melee);
    melee->StartWithoutWorld();
}

MeleeGame::~MeleeGame() {
    delete melee;
    Messenger::Destroy();
    InstallMultiverse(nullptr);
    ObjectArray::ResetIds();
    ObjId::SetNumPlayers(1);
    AbstractThing::ClearSuperiorKeyMap();
    BaseController::ResetSampleSchedule();
    LoggedRuns().clear();
}

// Process has already run when this returns false, and the next call runs it again; the three
// later phases run only once no wait is needed.
bool MeleeGame::RunCycle() {
    melee->Process();
    if (melee->MustWait())
        return false;
    melee->Update();
    melee->Generate();
    melee->Finish();
    return true;
}

void MeleeGame::SendExternal(int tag) {
    melee->SelectLocalUniverse();
    TheMessenger().SendExternalAction(ObjectDatabase::CreateAction(SENDABLE_TYPE, TaggedInfo(SENDABLE_TYPE, tag)));
    melee->ClearCurrentUniverse();
}

void MeleeGame::SendInternal(int u, int tag) {
    melee->SetCurrentUniverse(u);
    TheMessenger().SendAction(ObjectDatabase::CreateAction(INTERNAL_TYPE, TaggedInfo(INTERNAL_TYPE, tag)));
    melee->ClearCurrentUniverse();
}
