#include "sim/Multiverse.h"

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/RiffDataBuffer.h"
#include "sim/PlayerUniverse.h"

namespace {
Multiverse* theMultiverse = nullptr;
}

Multiverse::Multiverse(int numPlayers, int localPlayerNum)
    : universeCount(numPlayers), localPlayerNum(localPlayerNum) {
    ASSERT(numPlayers >= 0 && numPlayers < MAX_PLAYERS);
    ASSERT(localPlayerNum < numPlayers && localPlayerNum >= 0);
}

Multiverse::~Multiverse() {
    for (int i = 0; i < MAX_PLAYERS; ++i) {
        curUniverse = universes[i] ? i : INVALID_UNIVERSE;
        delete universes[i];
        delete objectArrays[i];
        universes[i] = nullptr;
        objectArrays[i] = nullptr;
    }
    curUniverse = INVALID_UNIVERSE;
}

void Multiverse::BuildUniverses() {
    for (int i = 0; i < universeCount; ++i)
        universes[i] = new PlayerUniverse(GetObjectArray(i), i == localPlayerNum, i, universeCount);
}

ObjectArray* Multiverse::GetObjectArray(int playerUniverse) {
    ASSERT(playerUniverse >= 0);
    ASSERT(playerUniverse < universeCount);
    if (!objectArrays[playerUniverse])
        objectArrays[playerUniverse] = new ObjectArray(playerUniverse);
    return objectArrays[playerUniverse];
}

PlayerUniverse* Multiverse::GetUniverse(int i) const {
    ASSERT(i >= 0 && i < universeCount);
    ASSERT(universes[i] != NULL);
    return universes[i];
}

PlayerUniverse* Multiverse::GetCurrentUniversePtr() const {
    return curUniverse == INVALID_UNIVERSE ? nullptr : universes[curUniverse];
}

PlayerUniverse& Multiverse::GetLocalUniverse() const { return *GetUniverse(localPlayerNum); }

void Multiverse::SetCurrentUniverse(int universe) {
    GetUniverse(universe);
    curUniverse = universe;
}

void Multiverse::Finish() {
    for (int i = 0; i < universeCount; ++i)
        GetUniverse(i)->IncrementGameCycle();
}

void Multiverse::WriteRegionObjects(RiffDataBuffer* data, int) { ASSERT(data != NULL); }

void Multiverse::WriteRegionHeader(RiffDataBuffer* data, int) { ASSERT(data != NULL); }

void Multiverse::Start(int) {
    BuildUniverses();
    for (int i = 0; i < universeCount; ++i) {
        SetCurrentUniverse(i);
        GetUniverse(i)->CreateRegions();
    }
    ClearCurrentUniverse();
}

void Multiverse::Write(DataBuffer* data) {
    data->Write(universeCount, sizeof universeCount);
    data->Write(localPlayerNum, sizeof localPlayerNum);
}

bool Multiverse::GetPlayerSpaceRegion(int* region) {
    *region = lastPlayerSpaceRegion;
    return false;
}

void InstallMultiverse(Multiverse* multiverse) { theMultiverse = multiverse; }

Multiverse& TheMultiverse() {
    ASSERT_AS(theMultiverse, "TheSim().GetMultiverse()");
    return *theMultiverse;
}

Multiverse* TheMultiversePtr() { return theMultiverse; }

PlayerUniverse& TheCurrentUniverse() {
    PlayerUniverse* universe = TheMultiverse().GetCurrentUniversePtr();
    ASSERT_AS(universe, "curUniverse != INVALID_UNIVERSE");
    return *universe;
}

PlayerUniverse* TheCurrentUniversePtr() { return theMultiverse ? theMultiverse->GetCurrentUniversePtr() : nullptr; }

PlayerUniverse& TheLocalUniverse() { return TheMultiverse().GetLocalUniverse(); }

MeridanePlayer& TheLocalPlayer() { return TheLocalUniverse().GetLocalPlayer(); }

MeridanePlayer* TheLocalPlayerPtr() { return theMultiverse ? &TheLocalPlayer() : nullptr; }

MeridanePlayer& TheCurrentPlayer() { return TheCurrentUniverse().GetOwnerPlayer(); }
