// The start of a game: a played-back game restored from its saved state, or
// a new world built as the create actions of cycle 0 (the players' fighters,
// the melee layout, the jump gates and planets, the hyperspace beacons).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/ThreadMessageTypes.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "objects/Fighter.h"
#include "objects/HyperspaceBeacon.h"
#include "objects/JumpGate.h"
#include "objects/Planet.h"
#include "objects/Ship.h"
#include "objects/controllers/BaseController.h"
#include "platform/sys/Files.h"
#include "sim/AppNotices.h"
#include "sim/MeleeLayoutReader.h"
#include "sim/MeleeScenario.h"
#include "sim/Multiverse.h"
#include "sim/ObjectActions.h"
#include "sim/PlayerUniverse.h"
#include "sim/SimulationHooks.h"
#include "world/MeridanePlayer.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"
#include "world/SpaceRegionTables.h"

namespace {

// Sixteen cycles a second: a time limit of 5 minutes becomes 4800 cycles in StartNewGame.
constexpr int GAME_CYCLES_PER_MINUTE = 960;
// The same value as ResurectPlayerAction::PLAYER_FIGHTER_TYPE. Both decide when a fighter gets a
// physical tag of 1 to 4, so changing one alone would make replacement fighters differ from the
// first ones.
constexpr int SKY_VANE_EXACT_TYPE = 34;
// ResurectPlayerAction::Execute wraps player numbers by a literal 4 of its own; the two have to
// stay equal for a player to get the same type back.
constexpr int PLAYER_FIGHTER_SETTINGS = 4;
// Each player's fighter turns this much further about its Y axis.
constexpr double PLAYER_TURN_DEGREES = 20;
constexpr double JUMP_GATE_TURN_DEGREES = -90;

// Record 7 gives record07.sav. The 16 bytes hold numbers of up to five digits; snprintf cuts a
// longer name short instead of overrunning.
std::string SaveFilePath(int record) {
    char name[16];
    std::snprintf(name, sizeof name, "record%02d.sav", record);
    return plat::JoinPath(TheApplicationSettings().GetVCRFiles(), name);
}

std::string LayoutFilePath() {
    return plat::JoinPath(TheApplicationSettings().GetRegionFiles(), MultiverseMelee::LAYOUT_FILE);
}

// Callers reuse one record for many sends. That works because CreateObjectAction clones the record
// and draws a missing id into the clone, leaving the caller's id null for the next send. The id
// comes from the current universe, so curUniverse must be right before the call.
void SendCreate(const LocationInitialState& state) {
    TheMessenger().SendAction(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, state));
}

// The table is flat, with one row of PHYSICAL_TAGS entries per exact type. A pair outside it is
// skipped; the tag is unsigned, so its upper bound is the only one to test.
void Mark(HeadsUpTable* table, int exactType, uint32_t physicalTag) {
    if (exactType >= 0 && exactType < HeadsUpTable::EXACT_TYPES && physicalTag < uint32_t(HeadsUpTable::PHYSICAL_TAGS))
        table->present[exactType * HeadsUpTable::PHYSICAL_TAGS + physicalTag] = 1;
}

// The trace line is short; the dump and the debug output say which file and why.
void ReportRefusedFile(const std::string& path, const std::string& why) {
    Trace(TRACE_ALWAYS, "The melee layout file was refused\n");
    DebugTrace("%s refused: %s\n", path.c_str(), why.c_str());
    Dump("%s refused: %s\n", path.c_str(), why.c_str());
}

} // namespace

// Each row is a position, the turns about X, Y and Z in degrees, and a space region.
// SendPlayerFighters picks the row by the reset count, so the order of rows matters: count 1
// starts at (-1000, 1000, 0) in region 8. Row 0 also serves counts past the end.
const MultiverseMelee::StartSlot MultiverseMelee::startSlots[START_SLOTS] = {
    {{-8000, 400, 1500}, {0, 90, 0}, 54},         {{-1000, 1000, 0}, {0, 0, 0}, 8}, {{0, 0, 0}, {0, -90, 0}, 0},
    {{0, 0, 0}, {0, 0, 0}, 148},              {{0, 0, 0}, {0, 0, 0}, 139},      {{0, 0, 0}, {0, 0, 0}, 120},
    {{0, 0, 0}, {0, 0, 0}, 100},              {{-2000, 1000, -1000}, {0, 0, 0}, 141},
};

// Tries the saved state only when a recording is being played. If the restore fails, control falls
// through to a new game, so a missing save does not stop the start.
void MultiverseMelee::Start(int regionId) {
    ASSERT(universeCount > 0);
    int record = 0;
    if (SimulationHooks::GetCurrentVcrNumber(&record)) {
        Trace(TRACE_SIM, "Doing Restore\n");
        if (RestoreFromFile(SaveFilePath(record))) {
            // The recording's input flies the player's ship again.
            ObjId id;
            // A restored player may have no ship; the restore still counts and just gets no
            // playback controller.
            if (TheLocalPlayer().GetPlayerShipId(&id)) {
                LocationThing* ship = nullptr;
                ASSERT_AS(TheLocalUniverse().GetPointer(id, &ship), "TheLocalUniverse().GetPointer(id, &ship)");
                ASSERT_AS(dynamic_cast<Ship*>(ship), "dynamic_cast<Ship*>(ship)");
                // The ship was looked up in the local universe, so the controller is made with
                // that universe current. The previous index is put back afterwards.
                const int previous = curUniverse;
                curUniverse = localUniverse;
                ObjectDatabase::CreateController(PLAYBACK_CONTROLLER_CLASS, ship);
                curUniverse = previous;
            }
            return;
        }
    }
    StartNewGame(regionId);
}

// Sets up universes and regions and moves each on by one cycle, but sends no create actions of its
// own.
void MultiverseMelee::StartWithoutWorld() {
    BuildUniverses();
    BaseController::ResetSampleSchedule();
    for (int i = 0; i < universeCount; ++i) {
        curUniverse = i;
        universes[i]->CreateRegions();
        universes[i]->IncrementGameCycle();
    }
    // No universe stays current, so a caller must choose one before making an action that draws an
    // id.
    curUniverse = INVALID_UNIVERSE;
}

// The order matters. Regions come before the things placed in them, and the fighters come first
// because they settle playerRegion, which decides what the later steps mark in the heads-up table.
// The table is posted last, once it is complete.
void MultiverseMelee::StartNewGame(int regionId) {
    Multiverse::Start(regionId);
    const ApplicationSettings& settings = TheApplicationSettings();
    const int minutes = settings.GetTimeLimit();
    // Zero or negative minutes mean no limit, and combat games never have one. timeLimitCycles is
    // filled in regardless, so timeLimitActive is the flag to test.
    timeLimitActive = minutes > 0 && settings.GetApplicationMode() != APPLICATIONMODE_COMBAT;
    timeLimitCycles = minutes * GAME_CYCLES_PER_MINUTE;
    // Every program starts its game with the same schedule.
    BaseController::ResetSampleSchedule();

    BuildUniverses();
    for (int i = 0; i < universeCount; ++i) {
        curUniverse = i;
        universes[i]->CreateRegions();
    }
    localUniverse = localPlayerNum;
    curUniverse = 0;
    // The tag rule in SendPlayerFighters treats this type as a fighter, so a wrong definition
    // stops the start before anything is sent.
    ASSERT_AS(dynamic_cast<const FighterDefinition*>(ObjectDef(SKY_VANE_EXACT_TYPE)),
              "dynamic_cast<const FighterDefinition*>(ObjectDef(SKY_VANE_EXACT_TYPE))");

    std::unique_ptr<HeadsUpTable> table = MakeHeadsUpTable();
    int playerRegion = DEFAULT_PLAYER_REGION;
    SendPlayerFighters(regionId, table.get(), &playerRegion);
    // SendPlayerFighters can leave the last player's universe current. Going back to 0 makes
    // universe 0 the one that draws the ids of all the scenery below.
    curUniverse = 0;
    BuildMeleeScenario();
    CreateLayout(playerRegion, table.get());
    SendGatesAndPlanets(playerRegion, table.get());
    InitializeBeaconSystem();

    curUniverse = 0;
    // Comes after all the sends, so no universe leaves its first cycle while create actions are
    // still being made.
    for (int i = 0; i < universeCount; ++i)
        universes[i]->IncrementGameCycle();
    AppNotices::Post(APP_MSG_HEADS_UP, table.get(), sizeof(HeadsUpTable), int(sizeof(HeadsUpTable)), 1);
}

// Sends the starting fighters and returns in playerRegion the region they are in. Full and combat
// games get one fighter from the slot table; other modes get one for each universe.
void MultiverseMelee::SendPlayerFighters(int regionId, HeadsUpTable* /*table*/, int* playerRegion) {
    const ApplicationSettings& settings = TheApplicationSettings();
    FighterInitialState fighter;
    fighter.scale = 1.0;
    fighter.raceType = HUMAN_FACTION;
    fighter.pilot = HUMAN_PILOT;
    const ApplicationMode mode = settings.GetApplicationMode();
    if (mode == APPLICATIONMODE_FULL || mode == APPLICATIONMODE_COMBAT) {
        // One fighter, at the start slot of the game's reset count.
        unsigned s = SimulationHooks::GetResetCount();
        // A count past the table does not wrap: with 8 slots, counts 8, 9 and 10 all use slot 0.
        if (s >= unsigned(START_SLOTS))
            s = 0;
        const StartSlot& slot = startSlots[s];
        fighter.exactType = settings.GetPlayerFighterType(0);
        fighter.transform.SetIdentity();
        fighter.transform.SetTranslation(slot.position);
        // Rotations do not commute, so the order X, Y, Z is part of what a slot's angles mean. It
        // starts to show once a slot has two angles that are not zero.
        fighter.transform.RotateAboutXAxis(slot.angles.x);
        fighter.transform.RotateAboutYAxis(slot.angles.y);
        fighter.transform.RotateAboutZAxis(slot.angles.z);
        fighter.spaceRegionId = slot.region;
        SendCreate(fighter);
        *playerRegion = fighter.spaceRegionId;
        return;
    }
    // A restart names no region; the players then meet where a game without
    // a start slot shows them.
    const int region =
        regionId >= 0 && regionId < NUMBER_OF_SPACE_REGIONS ? regionId : DEFAULT_PLAYER_REGION;
    // Each fighter is sent from its own player's universe so that its id carries that player's
    // number. ResurectPlayerAction later reads the number back from the ship's id.
    for (int i = 0; i < universeCount; ++i) {
        curUniverse = i;
        // The four fighter settings serve every player in turn.
        fighter.exactType = settings.GetPlayerFighterType(i % PLAYER_FIGHTER_SETTINGS);
        fighter.spaceRegionId = region;
        // The record is reused, so the transform is reset on each pass; otherwise the turns would
        // add up from player to player.
        fighter.transform.SetIdentity();
        fighter.transform.SetTranslation(GetStartPosition(i, i));
        fighter.transform.RotateAboutYAxis(PLAYER_TURN_DEGREES * i);
        // Players 0 to 3 get tags 1 to 4 and player 4 gets 1 again. The 0 for other types is
        // written out because the reused record may still hold the last player's tag.
        fighter.physicalTag = fighter.exactType == SKY_VANE_EXACT_TYPE ? uint32_t(i % 4 + 1) : 0;
        SendCreate(fighter);
    }
    *playerRegion = region;
}

// Writes the layout to disk, where CreateLayout reads it back. A file that cannot be opened is
// only traced, and CreateLayout then uses whatever file is already there, or none.
void MultiverseMelee::BuildMeleeScenario() {
    DataBuffer buffer;
    // CreateLayout makes the same call before loading; writer and reader must agree on this
    // setting.
    buffer.SetUntagged();
    WriteMeleeLayout(&buffer);
    const std::string path = plat::ResolvePath(LayoutFilePath());
    // The first game of a fresh game directory makes the directory.
    std::error_code ignored;
    // The error code is dropped because a directory that could not be made shows up as a failed
    // fopen just below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        Trace(TRACE_SIM, "The melee layout file cannot be written\n");
        DebugTrace("The melee layout %s cannot be written\n", path.c_str());
        return;
    }
    const bool written = buffer.WriteToFile(file);
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // too, since buffered bytes may reach the disk only then.
    if (std::fclose(file) != 0 || !written)
        DebugTrace("The melee layout %s was not written whole\n", path.c_str());
}

// All or nothing: records are sent only after the whole file has been read, so a refused file
// leaves none of its things behind. A file that cannot be opened is passed over silently.
void MultiverseMelee::CreateLayout(int playerRegion, HeadsUpTable* table) {
    const std::string path = plat::ResolvePath(LayoutFilePath());
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return;
    DataBuffer buffer;
    buffer.SetUntagged();
    const bool loaded = buffer.Load(file);
    std::fclose(file);
    std::vector<std::unique_ptr<InitialState>> records;
    // This text stands for a failed Load. In that case the test below stops before
    // ReadMeleeLayout, which could otherwise replace it.
    std::string error = "its length word does not fit the file";
    if (!loaded || !ReadMeleeLayout(&buffer, &records, &error)) {
        ReportRefusedFile(path, error + "; the game starts without the melee layout");
        return;
    }
    for (const std::unique_ptr<InitialState>& record : records) {
        if (const auto* located = dynamic_cast<const LocationInitialState*>(record.get())) {
            SendCreate(*located);
            // Only physical things have a model to load.
            const auto* physical = dynamic_cast<const PhysicalInitialState*>(located);
            if (physical && located->spaceRegionId == playerRegion)
                Mark(table, physical->exactType, physical->physicalTag);
        } else if (dynamic_cast<const NonLocationInitialState*>(record.get())) {
            TheMessenger().SendAction(ObjectDatabase::CreateAction(CREATE_NON_LOCATION_ACTION_TYPE, *record));
        }
    }
}

// Gives each region at most one jump gate and one planet, and marks those in the players' region.
void MultiverseMelee::SendGatesAndPlanets(int playerRegion, HeadsUpTable* table) {
    for (int r = 0; r < NUMBER_OF_SPACE_REGIONS; ++r) {
        const SpaceRegionDefinition& region = SpaceRegionDef(r);
        if (region.hasJumpGate) {
            const auto* gateDef = dynamic_cast<const JumpGateDefinition*>(ObjectDef(KORDAN_JUMPGATE1_EXACT_TYPE));
            ASSERT_AS(gateDef,
                      "dynamic_cast<const JumpGateDefinition*>(ObjectDef(KORDAN_JUMPGATE1_EXACT_TYPE))");
            JumpGateInitialState gate;
            gate.exactType = KORDAN_JUMPGATE1_EXACT_TYPE;
            gate.scale = 1.0;
            gate.raceType = GENERAL_FACTION;
            gate.locationFlag = 1;
            gate.spaceRegionId = r;
            Vector3d<double> position = region.jumpGatePosition;
            // Moves the gate along X by half its size: with a size of 400, a table x of 1000
            // becomes 1200.
            position.x += gateDef->size / 2;
            gate.transform.SetIdentity();
            gate.transform.SetTranslation(position);
            gate.transform.RotateAboutYAxis(JUMP_GATE_TURN_DEGREES);
            SendCreate(gate);
            if (r == playerRegion)
                Mark(table, KORDAN_JUMPGATE1_EXACT_TYPE, gate.physicalTag);
        }
        const SpaceRegionPlanet& planetRecord = region.planets[0];
        // -1 means no planet. It has to be caught here, because the cast to the unsigned tag below
        // would turn it into 4294967295.
        if (planetRecord.subType != -1) {
            ASSERT_AS(dynamic_cast<const PlanetDefinition*>(ObjectDef(PLANET_EXACT_TYPE)),
                      "dynamic_cast<const PlanetDefinition*>(ObjectDef(PLANET_EXACT_TYPE))");
            PlanetInitialState planet;
            planet.exactType = PLANET_EXACT_TYPE;
            planet.transform.SetIdentity();
            planet.transform.SetTranslation(planetRecord.position);
            planet.scale = 1.0;
            planet.spaceRegionId = r;
            planet.raceType = GENERAL_FACTION;
            planet.physicalTag = uint32_t(planetRecord.subType);
            SendCreate(planet);
            if (r == playerRegion)
                Mark(table, PLANET_EXACT_TYPE, planet.physicalTag);
        }
    }
}

// All beacons are placed in region 0, one for each other region; beacon.region says which region a
// beacon stands for. One record is reused, with its transform reset on each pass.
void Multiverse::InitializeBeaconSystem() {
    HyperspaceBeaconInitialState beacon;
    beacon.exactType = HYPERSPACE_BEACON_EXACT_TYPE;
    // Counted like the gates and planets: every live thing of a region has a side.
    beacon.raceType = GENERAL_FACTION;
    beacon.locationFlag = 1;
    beacon.spaceRegionId = 0;
    int regionsWalked = 1;
    for (int r = 1; r < NUMBER_OF_SPACE_REGIONS; ++r, ++regionsWalked) {
        const HyperspaceBeaconDefinition& beaconDef = ObjectDatabase::GetHyperspaceBeaconDefinition(r);
        beacon.transform.SetIdentity();
        beacon.transform.SetTranslation(beaconDef.position);
        beacon.region = beaconDef.GetRegionId();
        SendCreate(beacon);
    }
    DebugTrace("HYPERSPACE BEACON SYSTEM INITIALIZED: %d beacons in universe\n", regionsWalked);
    Dump("HYPERSPACE BEACON SYSTEM INITIALIZED: %d beacons in universe\n", regionsWalked);
}
