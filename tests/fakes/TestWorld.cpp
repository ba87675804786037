#include "tests/fakes/TestWorld.h"

#include "world/AbstractThing.h"

TestWorld::TestWorld(int numPlayers, int localPlayer, bool withNonLocationLists)
    : world(new Multiverse(numPlayers, localPlayer)) {
    ObjectArray::ResetIds();
    InstallMultiverse(world);
    world->BuildUniverses();
    Messenger::Create(numPlayers);
    for (int i = 0; i < numPlayers && withNonLocationLists; ++i) {
        world->SetCurrentUniverse(i);
        world->GetUniverse(i)->CreateRegions();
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
}
