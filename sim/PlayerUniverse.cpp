/*
 * Holds one player number's copy of the game world: builds it, adds and removes things, steps,
 * saves, copies and tears it down. Things with a place live in regions and are found by id through
 * the object array; the rest sit in a separate list. CreateRegions or Read fills and counts all
 * regions; while the count is zero, GetSpaceRegion builds single ones on demand. Write and Read
 * must keep the same order of parts. Checksum flattens the state that programs of one game should
 * share and hashes it.
 */
#include "sim/PlayerUniverse.h"

#include <string>

#include "ai/AIConstants.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/RiffDataBuffer.h"
#include "foundation/Trace.h"
#include "foundation/ThreadMessageTypes.h"
#include "objects/controllers/BaseController.h"
#include "sim/AppNotices.h"
#include "sim/Multiverse.h"
#include "sim/SensingRecord.h"
#include "sim/SimCounters.h"
#include "sim/SpaceRegion.h"
#include "sound/Sfx3DManager.h"
#include "world/LocationThing.h"
#include "world/NonLocationThing.h"
#include "world/PhysicalThing.h"

namespace {

constexpr int CHUNK_REGION_SUMMARIES = 20;
constexpr int CHUNK_REGION_SUMMARY = 21;

template <class T>
T ReadItem(DataBuffer* buffer) {
    T value{};
    buffer->Read(value);
    return value;
}

void Refuse(const std::string& what) { throw UniverseRecordError("saved universe refused: " + what); }

} // namespace

// Makes the sound manager and the players but no regions. Only the player whose number is the
// universe's own can be local, and then only in a local universe; with a player count of zero
// there are no players at all.
PlayerUniverse::PlayerUniverse(ObjectArray* objectArray, bool local, int playerNum, int playerCount)
    : objectArray(objectArray), local(local), playerNum(playerNum), playerCount(playerCount),
      localPlayerNum(playerNum) {
    ASSERT(objectArray != NULL);
    ASSERT(playerNum >= 0 && playerNum < MAX_PLAYERS);
    ASSERT(playerCount >= 0 && playerCount < MAX_PLAYERS);
    DebugTrace("PlayerUniverse()\n");
    pSfx3D.reset(Sfx3DManager::Create(local));
    ASSERT(pSfx3D != NULL);
    for (int i = 0; i < playerCount; ++i)
        playerArray[i] = std::make_unique<MeridanePlayer>(i, local && i == playerNum);
}

// Leaves the rest to Read. As construction is over before Read can throw, the destructor can still
// run on a universe whose record was refused.
PlayerUniverse::PlayerUniverse(ObjectArray* objectArray) : objectArray(objectArray) {
    ASSERT(objectArray != NULL);
}

// Takes the parts in the order Write puts them: counts, sounds, non-location things, regions,
// players, sensing record. A bad count throws before anything is built from it; a runtime_error
// from the later parts is passed on once the universe is fit to destroy.
void PlayerUniverse::Read(DataBuffer* buffer) {
    spaceRegionCount = ReadItem<int32_t>(buffer);
    local = ReadItem<char>(buffer) != 0;
    gameCycle = ReadItem<int32_t>(buffer);
    playerNum = ReadItem<int32_t>(buffer);
    playerCount = ReadItem<int32_t>(buffer);
    localPlayerNum = ReadItem<int32_t>(buffer);
    objectCount = ReadItem<int32_t>(buffer);
    // The counts index fixed tables: a universe holds all its regions or
    // none, and 0 .. 15 players of which its own is one.
    if (spaceRegionCount != 0 && spaceRegionCount != NUMBER_OF_SPACE_REGIONS)
        Refuse("region count " + std::to_string(spaceRegionCount) + " (0 or 172)");
    if (playerCount < 0 || playerCount >= MAX_PLAYERS)
        Refuse("player count " + std::to_string(playerCount) + " (0 to 15)");
    // With 3 players the numbers 0 to 2 pass and 3 is refused; with no players the number need
    // only fit the table.
    if (playerNum < 0 || playerNum >= MAX_PLAYERS || (playerCount > 0 && playerNum >= playerCount))
        Refuse("player number " + std::to_string(playerNum) + " of " + std::to_string(playerCount) + " players");
    if (localPlayerNum != playerNum)
        Refuse("local player number " + std::to_string(localPlayerNum) + " is not the universe's own");
    if (gameCycle < -1 || objectCount < 0)
        Refuse("game cycle " + std::to_string(gameCycle) + ", object count " + std::to_string(objectCount));
    // The saved count is kept only as a yes or no. The member counts up again as regions arrive,
    // so after a failure it tells how many were read in full.
    const bool regionsBuilt = spaceRegionCount > 0;
    spaceRegionCount = 0;

    pSfx3D.reset(Sfx3DManager::Create(local));
    ASSERT(pSfx3D != NULL);
    pSfx3D->Restore(buffer);
    try {
        nonLocationList = std::make_unique<NonLocationList>(buffer, this);
        ASSERT(nonLocationList != NULL);
        for (int i = 0; regionsBuilt && i < NUMBER_OF_SPACE_REGIONS; ++i) {
            spaceRegionList[i].reset(ReadSpaceRegion(i, buffer, *this));
            spaceRegionCount += 1;
        }
        for (int i = 0; i < playerCount; ++i)
            playerArray[i] = std::make_unique<MeridanePlayer>(buffer);
        ReadSensingRecord(*this, buffer);
    } catch (const std::runtime_error&) {
        // The players come after the things in the record, and the things
        // read so far reach for theirs as they go: the refused universe gets
        // blank ones, which hold no ships to unbind.
        refused = true;
        for (int i = 0; i < playerCount; ++i)
            if (!playerArray[i])
                playerArray[i] = std::make_unique<MeridanePlayer>(i, local && i == playerNum);
        throw;
    }
}

// Copies the counts first, then non-location things, then regions, and players last. Code that
// copies a thing must not ask the new universe for a player, since GetPlayer asserts that the slot
// is filled.
PlayerUniverse::PlayerUniverse(const PlayerUniverse& other, ObjectArray* objectArray)
    : objectArray(objectArray), pSfx3D(other.pSfx3D->Duplicate()), spaceRegionCount(other.spaceRegionCount),
      local(other.local), gameCycle(other.gameCycle), playerNum(other.playerNum), playerCount(other.playerCount),
      localPlayerNum(other.localPlayerNum), objectCount(other.objectCount) {
    ASSERT(objectArray != NULL);
    if (other.nonLocationList)
        nonLocationList = std::make_unique<NonLocationList>(*other.nonLocationList, this);
    for (int i = 0; i < NUMBER_OF_SPACE_REGIONS; ++i)
        if (other.spaceRegionList[i])
            spaceRegionList[i].reset(other.spaceRegionList[i]->Duplicate(*this));
    for (int i = 0; i < playerCount; ++i)
        if (other.playerArray[i])
            playerArray[i] = std::make_unique<MeridanePlayer>(*other.playerArray[i]);
}

PlayerUniverse* PlayerUniverse::Duplicate(ObjectArray* newObjectArray) const {
    return new PlayerUniverse(*this, newObjectArray);
}

PlayerUniverse::~PlayerUniverse() {
    DebugTrace("~PlayerUniverse()\n");
    // Each part stays reachable while its things go.
    delete nonLocationList.get();
    // unique_ptr's reset() empties the pointer before it runs the destructor, and things going
    // away could then no longer reach their list. Deleting first and releasing after keeps it set
    // until they are gone.
    nonLocationList.release();
    for (auto& region : spaceRegionList) {
        delete region.get();
        region.release();
    }
    // Players go after the things, since a departing ship that unbinds itself through
    // RemovePlayerShip needs its player and, for a local one, the sound manager.
    for (auto& player : playerArray)
        player.reset();
    pSfx3D.reset();
    spaceRegionCount = 0;
    objectArray = nullptr;
    localPlayerNum = -1;
}

// Keeps regions that GetSpaceRegion has already built and makes the others, counting both kinds.
// The count is added to, so it has to be zero on entry to end at the number of regions.
void PlayerUniverse::CreateRegions() {
    nonLocationList = std::make_unique<NonLocationList>();
    ASSERT(nonLocationList != NULL);
    for (int i = 0; i < NUMBER_OF_SPACE_REGIONS; ++i) {
        if (!spaceRegionList[i])
            spaceRegionList[i].reset(MakeSpaceRegion(i, *this));
        spaceRegionCount += 1;
    }
}

void PlayerUniverse::Write(DataBuffer* buffer) const {
    buffer->Write(int32_t(spaceRegionCount), 4);
    buffer->WriteChar(local ? 1 : 0, 1);
    buffer->Write(int32_t(gameCycle), 4);
    buffer->Write(int32_t(playerNum), 4);
    buffer->Write(int32_t(playerCount), 4);
    buffer->Write(int32_t(localPlayerNum), 4);
    buffer->Write(int32_t(objectCount), 4);
    pSfx3D->Save(buffer);
    ASSERT(nonLocationList != NULL);
    nonLocationList->Write(buffer);
    for (int i = 0; i < spaceRegionCount; ++i)
        spaceRegionList[i]->Write(buffer);
    for (int i = 0; i < playerCount; ++i)
        playerArray[i]->Write(buffer);
    WriteSensingRecord(const_cast<PlayerUniverse&>(*this), buffer);
}

void PlayerUniverse::ResortRegions() {
    for (auto& region : spaceRegionList)
        if (region)
            region->Resort();
}

void PlayerUniverse::Update() {
    if (nonLocationList)
        nonLocationList->UpdateAll();
    for (auto& region : spaceRegionList)
        if (region)
            region->Update();
}

void PlayerUniverse::Generate() {
    // The counter sits outside the universes, so only the local one resets it; otherwise each
    // further universe would wipe what was counted before it.
    if (local)
        SimCounters::numCollidable = 0;
    if (nonLocationList)
        nonLocationList->SampleAll();
    for (auto& region : spaceRegionList)
        if (region)
            region->Generate();
}

void PlayerUniverse::UpdateSound() {
    ASSERT(0 != pSfx3D);
    pSfx3D->Update();
}

void PlayerUniverse::CheckRegionId(int id) const {
    ASSERT(id > INVALID_SPACE_REGION);
    ASSERT(id < NUMBER_OF_SPACE_REGIONS);
}

void PlayerUniverse::AddObject(LocationThing* object) {
    ASSERT(object != NULL);
    AddLocationPointer(object->GetId(), object);
    const int id = object->GetSpaceRegionId();
    CheckRegionId(id);
    objectCount += 1;
    GetSpaceRegion(id).AddObject(object);
}

void PlayerUniverse::AddObjectNear(LocationThing* object, LocationThing* nearObject) {
    ASSERT(object != NULL);
    AddLocationPointer(object->GetId(), object);
    const int id = object->GetSpaceRegionId();
    CheckRegionId(id);
    objectCount += 1;
    GetSpaceRegion(id).AddObjectNear(object, nearObject);
}

// objectCount is left alone here and in DestroyNonLocationObject: it counts only things that sit
// in a region.
void PlayerUniverse::AddNonLocationObject(NonLocationThing* obj) {
    ASSERT(obj != NULL);
    objectArray->Add(obj->GetId(), obj);
    nonLocationList->Add(obj);
}

void PlayerUniverse::RemoveObject(LocationThing* object) {
    ASSERT(0 != pSfx3D);
    // The call does its work inside ASSERT, as others here do, so the macro must evaluate its
    // expression in every build.
    ASSERT(pSfx3D->DestroyObjIdSounds(object->GetId()));
    const int id = object->GetSpaceRegionId();
    CheckRegionId(id);
    objectCount -= 1;
    GetSpaceRegion(id).RemoveObject(object);
}

void PlayerUniverse::DestroyObject(const ObjId& theId) {
    LocationThing* object = nullptr;
    ASSERT(GetPointer(theId, &object));
    ASSERT(0 != pSfx3D);
    ASSERT(pSfx3D->DestroyObjIdSounds(theId));
    const int id = object->GetSpaceRegionId();
    CheckRegionId(id);
    objectCount -= 1;
    GetSpaceRegion(id).DestroyObject(object);
}

void PlayerUniverse::DestroyNonLocationObject(const ObjId& theId) {
    AbstractThing* abstractThing = nullptr;
    ASSERT(GetPointer(theId, &abstractThing));
    auto* thing = dynamic_cast<NonLocationThing*>(abstractThing);
    ASSERT(dynamic_cast<NonLocationThing*>(abstractThing));
    nonLocationList->Remove(thing);
}

bool PlayerUniverse::GetConstPointer(const ObjId& id, const AbstractThing** objPtr) const {
    AbstractThing* found = nullptr;
    const bool present = objectArray->GetPointer(id, &found);
    *objPtr = found;
    return present;
}

bool PlayerUniverse::IsValid(const ObjId& id) const {
    LocationThing* scratch = nullptr;
    return objectArray->GetLocationPointer(id, &scratch);
}

// Gives false when the object is not found, but an object that is not physical fails the
// assertion. The out pointer first receives the object and is then handed on for the component.
bool PlayerUniverse::FindComponent(const ObjId& objectId, const ObjId& ownerId, LocationThing** thing) const {
    if (!GetPointer(objectId, thing))
        return false;
    auto* physical = dynamic_cast<PhysicalThing*>(*thing);
    ASSERT_AS(physical, "dynamic_cast<PhysicalThing*>(*thing)");
    return physical->FindComponent(ownerId, thing);
}

// While the count is zero, a missing region is built the first time it is asked for, without being
// counted. Once counting has begun, a missing region fails the assertion instead.
SpaceRegion& PlayerUniverse::GetSpaceRegion(int id) {
    ASSERT(id >= 0 && id < NUMBER_OF_SPACE_REGIONS);
    if (!spaceRegionList[id] && spaceRegionCount == 0)
        spaceRegionList[id].reset(MakeSpaceRegion(id, *this));
    ASSERT(spaceRegionList[id]!=NULL);
    return *spaceRegionList[id];
}

void PlayerUniverse::WriteRegionObjects(DataBuffer* data, int id) {
    ASSERT(data != NULL);
    ASSERT(spaceRegionCount >= 1);
    ASSERT(id > INVALID_SPACE_REGION && id < NUMBER_OF_SPACE_REGIONS);
    spaceRegionList[id]->WriteObjects(data);
}

void PlayerUniverse::WriteRegionHeader(DataBuffer* data, int id) {
    ASSERT(data != NULL);
    ASSERT(spaceRegionCount >= 1);
    ASSERT(id > INVALID_SPACE_REGION && id < NUMBER_OF_SPACE_REGIONS);
    spaceRegionList[id]->WriteHeader(data);
}

void PlayerUniverse::WriteRegionSummaries(RiffDataBuffer* data) {
    data->BeginWriteChunk(CHUNK_REGION_SUMMARIES);
    for (int i = 0; i < NUMBER_OF_SPACE_REGIONS; ++i) {
        SpaceRegion* sr = spaceRegionList[i].get();
        ASSERT(sr);
        data->BeginWriteChunk(CHUNK_REGION_SUMMARY);
        sr->WriteObjectCounts(data);
        data->EndWriteChunk();
    }
    data->EndWriteChunk();
}

Sfx3DManager& PlayerUniverse::SoundManager() {
    ASSERT(pSfx3D);
    return *pSfx3D;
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

void PlayerUniverse::SetPlayerShip(LocationThing* playerShip) {
    ASSERT(playerShip);
    MeridanePlayer& ownerPlayer = GetPlayer(playerShip->GetId().GetPlayerNum());
    ASSERT(ownerPlayer.IsAlive());
    ObjId oldShip;
    // The old ship is unbound before the new id is stored: RemovePlayerShip asserts that the id it
    // gets is the current one and then clears it, which in the other order would wipe the new
    // binding.
    if (ownerPlayer.GetPlayerShipId(&oldShip))
        RemovePlayerShip(oldShip);
    ownerPlayer.SetPlayerShipId(playerShip->GetId());
    if (ownerPlayer.IsLocal()) {
        ASSERT(0 != pSfx3D);
        ASSERT(pSfx3D->SetPlayerObject(playerShip->GetId()));
    }
}

void PlayerUniverse::RemovePlayerShip(const ObjId& id) {
    // Blank players put in by a failed Read hold no ship, so the assertions below would fail while
    // the refused universe's things go.
    if (refused)
        return;
    MeridanePlayer& player = GetPlayer(id.GetPlayerNum());
    ObjId id1;
    ASSERT(player.GetPlayerShipId(&id1));
    ASSERT(id == id1);
    if (player.IsLocal()) {
        ASSERT(0 != pSfx3D);
        ASSERT(pSfx3D->SetPlayerObject(static_cast<ObjId>(0)));
    }
    player.ClearPlayerShipId();
}

// Records lie back to back in player order: player 2's starts at word 2 * SCORE_RECORD_WORDS. With
// no players the block is empty.
std::vector<int32_t> PlayerUniverse::MakeScoreBlock() const {
    constexpr int words = MeridanePlayer::SCORE_RECORD_WORDS;
    std::vector<int32_t> block(size_t(playerCount) * words);
    for (int i = 0; i < playerCount; ++i) {
        ASSERT(playerArray[i] != NULL);
        playerArray[i]->GetScoreRecord(block.data() + i * words);
    }
    return block;
}

void PlayerUniverse::PostPlayerRecords() const {
    const std::vector<int32_t> block = MakeScoreBlock();
    AppNotices::Post(APP_MSG_PLAYER_RECORDS, block.data(), block.size() * sizeof(int32_t), SCORE_RECORD_SIZE,
                     playerCount);
}

namespace {

// FNV-1a over bytes, from a running hash.
constexpr uint32_t FNV_START = 2166136261u;

// The multiplication wraps at 32 bits, as unsigned arithmetic does. No bytes give back the
// starting hash, and passing an earlier result goes on from it, so hashing two pieces in turn
// equals hashing them joined.
uint32_t Fnv(const unsigned char* bytes, unsigned count, uint32_t hash = FNV_START) {
    for (unsigned i = 0; i < count; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

// The hash of what the record gained since `from`.
uint32_t FnvSince(const DataBuffer& record, unsigned from) {
    // The start is an offset, not a pointer, so it still holds if the buffer moves as it grows.
    // With 120 bytes stored before and 200 now, bytes 120 to 199 are hashed.
    return Fnv(record.Data() + from, record.StoredDataSize() - from);
}

// The hash of one thing's record (or one controller's) written alone.
template <class T>
uint32_t FnvOf(const T& written) {
    DataBuffer alone;
    written.Write(&alone);
    return FnvSince(alone, 0);
}

} // namespace

// Writes everything into one buffer in a fixed order and hashes it once at the end. The optional
// parts get separate hashes of the head, each thing and each AI controller, which can narrow a
// mismatch down; asking for them does not change the result.
uint32_t PlayerUniverse::Checksum(ChecksumParts* parts) {
    // Works by being alive, so it must last past the final write below.
    const AbstractThing::RecordsWithoutControllers worldStateOnly;
    DataBuffer record;
    // A buffer grows by small steps; the world's records fill about as many
    // bytes as last cycle's, so they are reserved at once.
    record.Reserve(checksumBytes);
    record.Write(int32_t(gameCycle), 4);
    record.Write(int32_t(playerNum), 4);
    record.Write(int32_t(objectCount), 4);
    // Every program of a game must think with the same AI constants.
    record.Write(aiConstants.Checksum(), 4);
    // Programs of one game differ only in which player is their own.
    for (int i = 0; i < playerCount; ++i)
        playerArray[i]->WriteShared(&record);
    if (parts) {
        parts->head = FnvSince(record, 0);
        parts->things.clear();
    }
    if (nonLocationList) {
        nonLocationList->Write(&record);
        // The list writes its things in one go, so their single shares cannot be cut out of the
        // record; each is written again alone for the parts.
        if (parts)
            for (NonLocationThing* thing = nonLocationList->GetHead().GetNext(); thing != &nonLocationList->GetTail();
                 thing = thing->GetNext())
                parts->things.push_back({thing, false, FnvOf(*thing), 0});
    }
    // Tells the controller pass where located things begin in the parts: with 3 non-location
    // things and 5 located ones there are 8 entries, and the first located one is 8 - 5 = 3.
    size_t locatedCount = 0;
    for (auto& region : spaceRegionList)
        if (region)
            for (LocationThing* thing : region->Members()) {
                const unsigned from = record.StoredDataSize();
                thing->Write(&record);
                if (parts)
                    parts->things.push_back({thing, true, FnvSince(record, from), 0});
                ++locatedCount;
            }
    // The computer pilots think alike in every program, so their records
    // (strategy, tasks, behaviours, generator, queues) count too; a person's
    // controller, outermost on the ship, keeps its pilot out. The parts hold
    // the things in the order walked here: non-location things first.
    size_t nonLocated = 0, located = parts ? parts->things.size() - locatedCount : 0;
    const auto pilotOf = [&](size_t at, const BaseController* pilot) {
        const unsigned from = record.StoredDataSize();
        pilot->Write(&record);
        if (parts)
            parts->things[at].pilot = FnvSince(record, from);
    };
    for (auto& region : spaceRegionList)
        if (region)
            for (LocationThing* thing : region->Members()) {
                if (const BaseController* pilot = thing->GetMyController(); pilot && pilot->IsAI())
                    pilotOf(located, pilot);
                // Advances for things without an AI pilot too, or later hashes would land on the
                // wrong entry. Both walks must meet the same members in the same order.
                ++located;
            }
    // So do the commanders' controllers: their queues and the mission.
    if (nonLocationList)
        for (const NonLocationThing* thing = nonLocationList->GetHead().GetNext(); thing != &nonLocationList->GetTail();
             thing = thing->GetNext()) {
            if (const BaseController* commander = thing->GetBaseController(); commander && commander->IsAI())
                pilotOf(nonLocated, commander);
            ++nonLocated;
        }
    checksumBytes = record.StoredDataSize();
    return FnvSince(record, 0);
}

SpaceRegion& TheSpaceRegion(int id) { return TheCurrentUniverse().GetSpaceRegion(id); }
