// The saved form of a game, its copy and its snapshot. A save is the game
// header, the heads-up table of the player's region, the multiverse's own
// fields, the process-wide state that every universe shares (the id tables,
// the controllers' sample schedule, the behaviour database's universe copies, the messenger's
// cycles) and then every universe.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "ai/behaviors/AIBehaviorDatabase.h"
#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/RandomNumberGenerator.h"
#include "foundation/ThreadMessageTypes.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "net/MultiMessenger.h"
#include "objects/controllers/BaseController.h"
#include "platform/sys/Files.h"
#include "sim/AppNotices.h"
#include "sim/Multiverse.h"
#include "sim/MultiverseSaveState.h"
#include "sim/PlayerUniverse.h"
#include "sim/SimulationHooks.h"
#include "sim/SpaceRegion.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/SpaceRegionTables.h"

namespace {

[[noreturn]] void Refuse(const std::string& what) { throw SavedGameError(what); }

// What a restore replaces outside the multiverse, kept to be put back when
// the save is refused, or to let the replaced universes go as they were.
class SharedState {
public:
    SharedState() {
        idsInited = ObjectArray::IsInited();
        if (idsInited)
            ObjectArray::WriteIds(&ids);
        BaseController::WriteSampleSchedule(&schedule);
        AIBehaviorDatabase::Write(&behaviorLists);
        for (int r = 0; r < NUMBER_OF_SPACE_REGIONS; ++r) {
            beaconIds[r] = ObjectDatabase::GetRegionBeaconId(r);
            gateIds[r] = SpaceRegionDef(r).jumpGateId;
        }
    }

    void PutBack() {
        if (idsInited)
            ASSERT(ObjectArray::ReadIds(&ids));
        else
            ObjectArray::ResetIds();
        ids.Rewind();
        ASSERT(BaseController::ReadSampleSchedule(&schedule));
        schedule.Rewind();
        AIBehaviorDatabase::Read(&behaviorLists);
        behaviorLists.Rewind();
        for (int r = 0; r < NUMBER_OF_SPACE_REGIONS; ++r) {
            if (!beaconIds[r].IsNull())
                ObjectDatabase::SetRegionBeaconId(r, beaconIds[r]);
            SpaceRegionDef(r).jumpGateId = gateIds[r];
        }
    }

private:
    bool idsInited;
    DataBuffer ids;
    DataBuffer schedule;
    DataBuffer behaviorLists;
    ObjId beaconIds[NUMBER_OF_SPACE_REGIONS];
    ObjId gateIds[NUMBER_OF_SPACE_REGIONS];
};

} // namespace

// --- Game header -----------------------------------------------------------

void Multiverse::WriteGameHeader(DataBuffer* data) {
    const uint16_t seed = GetRandomSeed();
    data->WriteData(&seed, sizeof seed);
    data->Write(GameHeader::DEBUG_GAME | GameHeader::SAVE_FORMAT << GameHeader::FORMAT_SHIFT, 4);
}

GameHeader Multiverse::ReadGameHeader(DataBuffer* data) {
    GameHeader header;
    data->Read(header.randomSeed);
    uint32_t word = 0;
    data->Read(word);
    const uint32_t format = word >> GameHeader::FORMAT_SHIFT;
    header.gameMode = word & GameHeader::MODE_MASK;
    // A save of another layout would be read item by item as this one's,
    // and could go on long before anything refused it.
    if (format != GameHeader::SAVE_FORMAT)
        Refuse("saved in format " + std::to_string(format) + "; this program reads format " +
               std::to_string(GameHeader::SAVE_FORMAT) + " only" +
               (format < GameHeader::SAVE_FORMAT ? " (the save is from an earlier program)" : ""));
    if (header.gameMode != GameHeader::DEBUG_GAME)
        Refuse("game mode " + std::to_string(header.gameMode) + " (only 0 is saved)");
    return header;
}

// --- Base ------------------------------------------------------------------

Multiverse::Multiverse(const Multiverse& other) {
    for (int i = 0; i < START_POSITIONS; ++i)
        startPositions[i] = other.startPositions[i];
}

Multiverse* Multiverse::Duplicate() {
    ASSERT_AS(false, "Duplicate of a multiverse without universes");
    return nullptr;
}

void Multiverse::Read(DataBuffer* /*data*/) { Refuse("this game cannot be restored from a save"); }

// --- Write -----------------------------------------------------------------

void MultiverseMelee::Write(DataBuffer* data) {
    // Refused before anything is written.
    TheMessenger().CheckSaveable();
    // The ids are off the free lists, yet nothing in the saved state holds
    // them: the action is the person's decision of this cycle, which the
    // save leaves out, and the record that brings it back would find its ids
    // taken. Once it has run (the next cycle) the universe holds them.
    if (ObjectArray::HasIdsDrawnAhead())
        throw SavedGameError("an action made this cycle holds ids it has not used yet");
    // The heads-up table is made around the player's region, which a player
    // between two ships (dead, or ejecting) has not got: a key the player
    // pressed then waits for the next ship.
    int playerRegion = 0;
    if (!GetPlayerSpaceRegion(&playerRegion))
        throw SavedGameError("the player has no ship this cycle");
    WriteGameHeader(data);

    std::unique_ptr<HeadsUpTable> table = MakeHeadsUpTable();
    curUniverse = localUniverse;
    LocalUniverse().GetSpaceRegion(playerRegion).PropagateTags(table.get());
    data->WriteData(table.get(), sizeof(HeadsUpTable));

    data->Write(int32_t(localUniverse), 4);
    data->Write(int32_t(universeCount), 4);
    data->Write(int32_t(localPlayerNum), 4);
    data->WriteChar(networked ? 1 : 0, 1);
    data->Write(int32_t(timeLimitCycles), 4);
    data->WriteChar(timeLimitActive ? 1 : 0, 1);
    ObjectArray::WriteIds(data);
    BaseController::WriteSampleSchedule(data);
    AIBehaviorDatabase::Write(data);
    TheMessenger().SaveState(data);
    for (int i = 0; i < universeCount; ++i) {
        curUniverse = i;
        universes[i]->Write(data);
    }
    curUniverse = INVALID_UNIVERSE;
}

// --- Read ------------------------------------------------------------------

// The universes of a game, taken out of the multiverse or put into it.
struct MultiverseMelee::Universes {
    std::unique_ptr<ObjectArray> objectArrays[MAX_PLAYERS];
    std::unique_ptr<PlayerUniverse> universes[MAX_PLAYERS];
    int count = 0;
    int localUniverse = INVALID_UNIVERSE;
    int localPlayerNum = 0;
    bool networked = false;
    int timeLimitCycles = 0;
    bool timeLimitActive = false;
};

namespace {

template <class T>
T ReadValue(DataBuffer* data) {
    T value{};
    data->Read(value);
    return value;
}

} // namespace

void MultiverseMelee::Read(DataBuffer* data) {
    ASSERT(universeCount == 1);
    const bool wasChecked = data->IsChecked();
    data->SetChecked(true);
    SharedState before;
    Universes saved;
    bool sharedStateReplaced = false;
    try {
        const GameHeader header = ReadGameHeader(data);
        auto table = std::make_unique<HeadsUpTable>();
        std::memcpy(table.get(), data->ReadData(sizeof(HeadsUpTable)), sizeof(HeadsUpTable));
        saved.localUniverse = ReadValue<int32_t>(data);
        saved.count = ReadValue<int32_t>(data);
        saved.localPlayerNum = ReadValue<int32_t>(data);
        saved.networked = ReadValue<char>(data) != 0;
        saved.timeLimitCycles = ReadValue<int32_t>(data);
        saved.timeLimitActive = ReadValue<char>(data) != 0;
        // The messenger and the universes' tables are built for the running
        // player count.
        const int players = TheMessenger().UniverseCount();
        if (saved.count != players)
            Refuse("saved for " + std::to_string(saved.count) + " players; this game has " + std::to_string(players));
        if (saved.localPlayerNum < 0 || saved.localPlayerNum >= saved.count || saved.localUniverse != saved.localPlayerNum)
            Refuse("local player " + std::to_string(saved.localPlayerNum) + " in universe " +
                   std::to_string(saved.localUniverse) + " of " + std::to_string(saved.count));

        sharedStateReplaced = true;
        if (!ObjectArray::ReadIds(data) || ObjectArray::UniverseCount() != saved.count)
            Refuse("its id tables are damaged or not those of " + std::to_string(saved.count) + " players");
        ObjId::SetNumPlayers(saved.count);
        if (!BaseController::ReadSampleSchedule(data))
            Refuse("its controllers' sample schedule is damaged");
        AIBehaviorDatabase::Read(data);
        if (AIBehaviorDatabase::NumUniverses() != saved.count)
            Refuse("behaviour lists for " + std::to_string(AIBehaviorDatabase::NumUniverses()) + " universes in a game of " +
                   std::to_string(saved.count));
        MultiMessenger messengerState(saved.count, TheMessenger().GetCycleDelay());
        messengerState.RestoreState(data);

        // The running game's universes step aside while the saved ones are
        // read, so that a refused save can give them back.
        const int runningCount = universeCount;
        Universes running;
        running.count = runningCount;
        for (int i = 0; i < MAX_PLAYERS; ++i) {
            running.universes[i] = std::move(universes[i]);
            running.objectArrays[i] = std::move(objectArrays[i]);
        }
        universeCount = saved.count;
        try {
            for (int i = 0; i < saved.count; ++i) {
                curUniverse = i;
                universes[i] = std::make_unique<PlayerUniverse>(GetObjectArray(i));
                universes[i]->Read(data);
                universes[i]->ResortRegions();
            }
        } catch (...) {
            DropUniverses();
            for (int i = 0; i < MAX_PLAYERS; ++i) {
                universes[i] = std::move(running.universes[i]);
                objectArrays[i] = std::move(running.objectArrays[i]);
            }
            universeCount = runningCount;
            curUniverse = INVALID_UNIVERSE;
            throw;
        }
        // The running universes go under the state they were made in; the
        // saved state then holds.
        SharedState restored;
        for (int i = 0; i < MAX_PLAYERS; ++i) {
            std::swap(universes[i], running.universes[i]);
            std::swap(objectArrays[i], running.objectArrays[i]);
        }
        universeCount = runningCount;
        before.PutBack();
        DropUniverses();
        restored.PutBack();
        for (int i = 0; i < MAX_PLAYERS; ++i) {
            universes[i] = std::move(running.universes[i]);
            objectArrays[i] = std::move(running.objectArrays[i]);
        }

        universeCount = saved.count;
        localUniverse = saved.localUniverse;
        localPlayerNum = saved.localPlayerNum;
        networked = saved.networked;
        timeLimitCycles = saved.timeLimitCycles;
        timeLimitActive = saved.timeLimitActive;
        curUniverse = saved.count - 1;
        DataBuffer cycles;
        messengerState.SaveState(&cycles);
        TheMessenger().RestoreState(&cycles);
        SetRandomSeed(header.randomSeed);
        AppNotices::Post(APP_MSG_HEADS_UP, table.get(), sizeof(HeadsUpTable), int(sizeof(HeadsUpTable)), 1);
    } catch (const SavedGameError&) {
        if (sharedStateReplaced)
            before.PutBack();
        data->SetChecked(wasChecked);
        throw;
    } catch (const std::runtime_error& error) {
        // A damaged item (DataBufferError) or universe (UniverseRecordError).
        if (sharedStateReplaced)
            before.PutBack();
        data->SetChecked(wasChecked);
        Refuse(error.what());
    }
    data->SetChecked(wasChecked);
}

void MultiverseMelee::DropUniverses() {
    for (int i = 0; i < MAX_PLAYERS; ++i) {
        curUniverse = universes[i] ? i : INVALID_UNIVERSE;
        // The universe stays reachable while its things go.
        delete universes[i].get();
        universes[i].release();
        objectArrays[i].reset();
    }
    curUniverse = INVALID_UNIVERSE;
}

bool MultiverseMelee::RestoreFromFile(const std::string& path) {
    const std::string resolved = plat::ResolvePath(path);
    std::FILE* file = std::fopen(resolved.c_str(), "rb");
    if (!file)
        return false;
    DataBuffer buffer;
    const bool loaded = buffer.Load(file);
    std::fclose(file);
    try {
        if (!loaded)
            Refuse("its length word does not fit the file");
        Read(&buffer);
    } catch (const SavedGameError& error) {
        Trace(TRACE_ALWAYS, "The saved game was refused; a new game starts\n");
        DebugTrace("%s refused: %s; a new game starts\n", resolved.c_str(), error.what());
        Dump("%s refused: %s; a new game starts\n", resolved.c_str(), error.what());
        return false;
    }
    return true;
}

// --- Copy ------------------------------------------------------------------

MultiverseMelee::MultiverseMelee(MultiverseMelee& source)
    : Multiverse(source), curUniverse(source.curUniverse), localUniverse(source.localUniverse),
      universeCount(source.universeCount), localPlayerNum(source.localPlayerNum), networked(source.networked),
      timeLimitCycles(source.timeLimitCycles), timeLimitActive(source.timeLimitActive) {
    for (int i = 0; i < universeCount; ++i) {
        source.curUniverse = i;
        universes[i].reset(source.universes[i]->Duplicate(GetObjectArray(i)));
    }
    source.curUniverse = INVALID_UNIVERSE;
}

Multiverse* MultiverseMelee::Duplicate() { return new MultiverseMelee(*this); }

// --- Snapshot --------------------------------------------------------------

MultiverseSaveState::MultiverseSaveState() {
    ObjectArray::WriteIds(this);
    BaseController::WriteSampleSchedule(this);
    AIBehaviorDatabase::Write(this);
    multiverse = TheMultiverse().Duplicate();
}

MultiverseSaveState::~MultiverseSaveState() {
    // The game that goes takes the behaviour lists with it; the copy that
    // takes its place gets those of the moment of the snapshot.
    SimulationHooks::ReplaceMultiverse(multiverse);
    ASSERT(ObjectArray::ReadIds(this));
    ASSERT(BaseController::ReadSampleSchedule(this));
    AIBehaviorDatabase::Read(this);
    multiverse->AdoptBehaviorLists();
    TheMultiverse().ResortAllRegions();
    multiverse = nullptr;
}
