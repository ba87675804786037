#include "sim/PlayerUniverse.h"

#include "foundation/Assert.h"
#include "foundation/InputReceivers.h"
#include "sim/SpaceRegion.h"
#include "sound/Sfx3DManager.h"
#include "world/LocationThing.h"
#include "world/NonLocationThing.h"

PlayerUniverse::PlayerUniverse(ObjectArray* objectArray, bool local, int playerNum, int playerCount)
    : objectArray(objectArray), local(local), playerNum(playerNum), playerCount(playerCount),
      localPlayerNum(playerNum) {
    ASSERT(objectArray != NULL);
    ASSERT(playerNum >= 0 && playerNum < MAX_PLAYERS);
    ASSERT(playerCount >= 0 && playerCount < MAX_PLAYERS);
    for (int i = 0; i < playerCount; ++i)
        playerArray[i] = std::make_unique<MeridanePlayer>(i, local && i == playerNum);
}

PlayerUniverse::~PlayerUniverse() = default;

void PlayerUniverse::CreateRegions() {
    nonLocationList = std::make_unique<NonLocationList>();
    ASSERT(nonLocationList != NULL);
}

void PlayerUniverse::AddNonLocationObject(NonLocationThing* obj) {
    ASSERT(obj != NULL);
    objectArray->Add(obj->GetId(), obj);
    nonLocationList->Add(obj);
}

void PlayerUniverse::DestroyNonLocationObject(const ObjId& theId) {
    AbstractThing* abstractThing = nullptr;
    ASSERT(GetPointer(theId, &abstractThing));
    auto* thing = dynamic_cast<NonLocationThing*>(abstractThing);
    ASSERT(dynamic_cast<NonLocationThing*>(abstractThing));
    nonLocationList->Remove(thing);
}

SpaceRegion& PlayerUniverse::GetSpaceRegion(int id) {
    ASSERT(id >= 0 && id < NUMBER_OF_SPACE_REGIONS);
    if (!spaceRegionList[id]) spaceRegionList[id] = std::make_unique<SpaceRegion>(id, *this);
    return *spaceRegionList[id];
}

Sfx3DManager& PlayerUniverse::SoundManager() {
    if (!soundManager) soundManager = std::make_unique<Sfx3DManager>();
    return *soundManager;
}

bool PlayerUniverse::IsValid(const ObjId& id) const {
    LocationThing* scratch = nullptr;
    return objectArray->GetLocationPointer(id, &scratch);
}

MeridanePlayer& PlayerUniverse::GetPlayer(int i) const {
    ASSERT(i >= 0 && i < playerCount);
    ASSERT(playerArray[i] != NULL);
    return *playerArray[i];
}

MeridanePlayer& PlayerUniverse::GetOwnerPlayer() const {
    ASSERT(playerArray[playerNum] != NULL);
    return *playerArray[playerNum];
}

void PlayerUniverse::PostPlayerRecords() const {
    constexpr int words = MeridanePlayer::SCORE_RECORD_WORDS;
    auto* block = new int32_t[playerCount * words];
    for (int i = 0; i < playerCount; ++i)
        GetPlayer(i).GetScoreRecord(block + i * words);
    // Counted in words, so that the block is always freed as the array it is.
    InputReceivers::PostToApp(APP_MSG_PLAYER_RECORDS, reinterpret_cast<intptr_t>(block),
                              int(playerCount * words * sizeof(int32_t)), playerCount * words);
}
