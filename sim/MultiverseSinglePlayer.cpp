#include "sim/MultiverseSinglePlayer.h"

#include <string>
#include <utility>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/RandomNumberGenerator.h"
#include "foundation/Trace.h"
#include "net/ActionIterator.h"
#include "net/Messenger.h"
#include "objects/Fighter.h"
#include "objects/controllers/BaseController.h"
#include "sim/Action.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"

namespace {

// Where the player's fighter starts, before the origin of its region.
const Vector3d<double> FIGHTER_START(0, 0, -8);

// The process-wide state a read replaces, kept to be put back.
class SharedStateSnapshot {
public:
    SharedStateSnapshot() : seed(GetRandomSeed()) {
        ObjectArray::WriteIds(&ids);
        BaseController::WriteSampleSchedule(&schedule);
    }
    void PutBackIds() {
        ids.BeginRead();
        ObjectArray::ReadIds(&ids);
    }
    void PutBack() {
        PutBackIds();
        schedule.BeginRead();
        BaseController::ReadSampleSchedule(&schedule);
        SetRandomSeed(seed);
    }

private:
    DataBuffer ids;
    DataBuffer schedule;
    uint16_t seed;
};

} // namespace

MultiverseSinglePlayer::MultiverseSinglePlayer() { DebugTrace("Multiverse()\n"); }

// The universe goes before its object array.
MultiverseSinglePlayer::~MultiverseSinglePlayer() {
    DeleteUniverse(theUniverse);
    objectArray.reset();
}

// The universe is the current one while its things go: each leaves its own
// universe's object array.
void MultiverseSinglePlayer::DeleteUniverse(std::unique_ptr<PlayerUniverse>& universe) {
    const bool other = &universe != &theUniverse;
    if (other)
        std::swap(theUniverse, universe);
    delete theUniverse.get();
    theUniverse.release();
    if (other)
        std::swap(theUniverse, universe);
}

PlayerUniverse& MultiverseSinglePlayer::Universe() const {
    ASSERT(theUniverse != NULL);
    return *theUniverse;
}

PlayerUniverse& MultiverseSinglePlayer::GetUniverse(int i) {
    ASSERT(i == 0);
    return Universe();
}

ObjectArray* MultiverseSinglePlayer::GetObjectArray(int playerUniverse) {
    ASSERT(playerUniverse == 0);
    if (!objectArray)
        objectArray = std::make_unique<ObjectArray>(playerUniverse);
    return objectArray.get();
}

uint32_t MultiverseSinglePlayer::UniverseChecksum(int i, ChecksumParts* parts) {
    return GetUniverse(i).Checksum(parts);
}

void MultiverseSinglePlayer::ResortAllRegions() { Universe().ResortRegions(); }

void MultiverseSinglePlayer::WriteRegionObjects(DataBuffer* data, int id) {
    ASSERT(data != NULL);
    ASSERT(id > INVALID_SPACE_REGION && id < NUMBER_OF_SPACE_REGIONS);
    Universe().WriteRegionObjects(data, id);
}

// ---- The cycle. ----

void MultiverseSinglePlayer::RunActions(ActionIterator list) {
    PlayerUniverse* universe = &Universe();
    for (list.First(); !list.IsDone(); list.Next())
        list.CurrentAction().Run(universe);
}

// The immediate list holds what actions of this pass filed for the cycle
// itself (a shot on the trigger's first press, an explosion's fires).
void MultiverseSinglePlayer::Process() {
    Messenger& messenger = TheMessenger();
    const int c = Universe().GameCycle();
    RunActions(messenger.GetInternalActions(0, c));
    RunActions(messenger.GetExternalActions(0, c));
    RunActions(messenger.GetImmediateActions(0, c));
}

void MultiverseSinglePlayer::Update() { Universe().Update(); }

void MultiverseSinglePlayer::Generate() {
    BaseController::AdvanceSamplePhases();
    Universe().Generate();
}

void MultiverseSinglePlayer::Finish() {
    TheMessenger().CollectOutgoingActions();
    Universe().IncrementGameCycle();
    Universe().UpdateSound();
}

// ---- Start, copy, save and restore. ----

void MultiverseSinglePlayer::Start(int regionId) {
    ASSERT(theUniverse == NULL);
    Multiverse::Start(regionId);
    BaseController::ResetSampleSchedule();
    theUniverse = std::make_unique<PlayerUniverse>(GetObjectArray(0), true, 0, 1);
    theUniverse->CreateRegions();
    // The messenger files actions from cycle 0 on: the fighter comes in the
    // first cycle after it.
    theUniverse->IncrementGameCycle();

    const auto* fighterDef = dynamic_cast<const FighterDefinition*>(ObjectDef(SKY_VANE_EXACT_TYPE));
    ASSERT_AS(fighterDef, "dynamic_cast<const FighterDefinition*>(ObjectDef(SKY_VANE_EXACT_TYPE))");
    FighterInitialState fighter;
    fighter.exactType = SKY_VANE_EXACT_TYPE;
    fighter.transform.SetTranslationMatrix(FIGHTER_START);
    // The definition's size is the model's in world units: the fighter
    // takes it as it is, as the melee's fighters do.
    fighter.scale = 1.0;
    fighter.spaceRegionId =
        regionId > INVALID_SPACE_REGION && regionId < NUMBER_OF_SPACE_REGIONS ? regionId : DEFAULT_START_REGION;
    // The one player at this machine flies it.
    fighter.pilot = HUMAN_PILOT;
    fighter.raceType = HUMAN_FACTION;
    TheMessenger().SendAction(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, fighter));
}

MultiverseSinglePlayer* MultiverseSinglePlayer::Duplicate() {
    auto* copy = new MultiverseSinglePlayer;
    copy->objectArray = std::make_unique<ObjectArray>(GetObjectArray(0)->GetPlayerNumber());
    if (theUniverse)
        copy->theUniverse.reset(theUniverse->Duplicate(copy->objectArray.get()));
    return copy;
}

void MultiverseSinglePlayer::Write(DataBuffer* data) {
    ASSERT(data != NULL);
    WriteGameHeader(data);
    ObjectArray::WriteIds(data);
    BaseController::WriteSampleSchedule(data);
    Universe().Write(data);
}

// The running universe stands aside while the saved one is read: no
// universe is current then, so nothing of a refused save (its things go as
// they were half made) reaches the running game.
void MultiverseSinglePlayer::Read(DataBuffer* data) {
    ASSERT(data != NULL);
    SharedStateSnapshot previous;
    const bool wasChecked = data->IsChecked();
    data->SetChecked(true);
    std::unique_ptr<PlayerUniverse> running = std::move(theUniverse);
    std::unique_ptr<ObjectArray> array;
    std::unique_ptr<PlayerUniverse> universe;
    try {
        const GameHeader header = ReadGameHeader(data);
        if (!ObjectArray::ReadIds(data))
            throw SavedGameError("the saved game's id state does not read as one");
        if (ObjectArray::UniverseCount() != 1)
            throw SavedGameError("the saved game has " + std::to_string(ObjectArray::UniverseCount()) +
                                      " universes, a game of one player has 1");
        if (!BaseController::ReadSampleSchedule(data))
            throw SavedGameError("the saved game's controller schedule does not read as one");
        array = std::make_unique<ObjectArray>(0);
        // Current while it is read, so that a refused one goes as any does.
        theUniverse = std::make_unique<PlayerUniverse>(array.get());
        theUniverse->Read(data);
        universe = std::move(theUniverse);
        if (universe->GetPlayerNum() != 0 || universe->GetPlayerCount() != 1 || !universe->IsLocal())
            throw SavedGameError("the saved universe is player " + std::to_string(universe->GetPlayerNum()) +
                                      "'s of " + std::to_string(universe->GetPlayerCount()) +
                                      ", not the local one of a game of one player");
        if (!data->IsReadDone())
            throw SavedGameError("the saved game goes on past its universe");
        SetRandomSeed(header.randomSeed);
    } catch (const std::runtime_error& error) {
        // A refused header or count (SavedGameError), a damaged item
        // (DataBufferError) or universe (UniverseRecordError). The refused
        // universe goes with the array its things entered.
        if (theUniverse)
            universe = std::move(theUniverse);
        DeleteUniverse(universe);
        array.reset();
        theUniverse = std::move(running);
        previous.PutBack();
        data->SetChecked(wasChecked);
        throw SavedGameError(error.what());
    }
    data->SetChecked(wasChecked);
    // The running game's things leave the id state they were made under as
    // they go; the state read takes its place after them.
    SharedStateSnapshot restored;
    previous.PutBackIds();
    DeleteUniverse(running);
    objectArray.reset();
    restored.PutBackIds();
    objectArray = std::move(array);
    theUniverse = std::move(universe);
    theUniverse->ResortRegions();
}
