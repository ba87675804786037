/*
 * Builds a game inside the test process, drives it one cycle at a time and reads back checksums,
 * digests and saved states. Press, Axis and the steering calls queue input, which the next cycle
 * hands over before Process; a requested save follows, and then the cycle either stops because it
 * must wait or goes on to the phases that end in a checksum line. The simulation reaches the
 * harness through plain function hooks, so the switches they read are file-level or static, shared
 * by whatever game runs. One WholeGame must therefore be gone before the next is built, and both
 * live inside a GameFolder, whose settings and object database they use.
 */
#include "tests/fakes/WholeGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "foundation/Constants.h"
#include "foundation/DataBuffer.h"
#include "foundation/GenericInputEventId.h"
#include "foundation/InputReceivers.h"
#include "foundation/RandomNumberGenerator.h"
#include "net/MultiMessenger.h"
#include "objects/Fighter.h"
#include "objects/controllers/BaseController.h"
#include "objects/controllers/PhysicalController.h"
#include "objects/controllers/PlaybackController.h"
#include "platform/sys/Files.h"
#include "sim/Multiverse.h"
#include "sim/ObjectActions.h"
#include "sim/PlayerUniverse.h"
#include "sim/SimulationHooks.h"
#include "sim/SpaceRegion.h"
#include "sim/WorldChecksums.h"
#include "sound/SfxManager.h"
#include "tools/sampledata/CollisionData.h"
#include "tools/sampledata/SampleData.h"
#include "world/AbstractThing.h"
#include "world/LocationThing.h"
#include "world/MeridanePlayer.h"
#include "world/NonLocationThing.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"
#include "world/PhysicalThing.h"

namespace {

// What the last SetRecording asked for; file-level because the hooks are plain functions with no
// game to ask.
bool recordSwitch = false;
// The recording's save waits for a cycle at which it can be made; the
// recording begins with it, as the program's does.
bool recordSaveWaiting = false;

// Stays false while the save is outstanding: SetRecording raises both flags, and only a successful
// SaveRecordFile lowers the waiting one. A refused save thus puts off the recording's start as
// well.
bool IsRecordingHook() { return recordSwitch && !recordSaveWaiting; }
bool VcrNumberHook(int* number) {
    *number = WholeGame::vcrNumber;
    // Recording 0 is a valid number, so only a negative one means none; the number is stored
    // either way and the result tells whether it counts.
    return WholeGame::vcrNumber >= 0;
}
void ActivityHook() { WholeGame::activity += 1; }
// Keeps the message type alone, in posting order; the other arguments are dropped.
void CaptureSimMessage(int type, intptr_t, int, int) { WholeGame::posted.push_back(type); }

// Install is given this object's address, so it has static storage and outlasts each game.
const SimulationHooks::Hooks hooks{IsRecordingHook, VcrNumberHook, ActivityHook};

// The state saves, as the simulation thread names them.
std::string SaveFileName(int n) {
    // Two digits at least, zero padded: 7 gives "record07.sav".
    char name[32];
    std::snprintf(name, sizeof name, "record%02d.sav", n);
    return plat::JoinPath(TheApplicationSettings().GetVCRFiles(), name);
}

// The game's restore, where the multiverse has one.
template <class World>
bool ReadState(World& world, DataBuffer* buffer) {
    // The branch not taken is never instantiated, so this compiles for a World without Read as
    // well; that needs World to be a template parameter.
    if constexpr (requires { world.Read(buffer); }) {
        world.Read(buffer);
        return true;
    } else {
        return false;
    }
}

} // namespace

// --- GameFolder ------------------------------------------------------------

GameFolder::GameFolder() {
    // The replaced table is kept for the destructor to put back. This comes first so that the
    // database load below runs under the folder's settings.
    previousSettings = ApplicationSettings::Install(&settings);
    // The test program has one dump file, opened by its first dump line: one
    // written from inside this folder must not leave it here, to be removed
    // with the folder while the later tests' lines still go to it.
    settings.SetString(SETTING_DumpFiles, TestDumpDirectory().string().c_str());
    const std::filesystem::path game = dir.Path();
    sampledata::WriteStringTables(game / "data");
    sampledata::WriteRegionTables(game / "data", game / "mod");
    sampledata::WriteCollisionModels(game / "collide", game / "mod");
    sampledata::WriteFireDescriptions(game / "fires");
    // Must come last: it loads from the files the calls above have just written.
    ObjectDatabase::LoadDatabase();
}

// Releases the database while the folder's settings are still installed, then takes them out. The
// members are destroyed after this body, so the program would otherwise be left pointing at a dead
// table.
GameFolder::~GameFolder() {
    ObjectDatabase::ReleaseDatabase();
    ApplicationSettings::Install(previousSettings);
}

// --- WholeGame -------------------------------------------------------------

WholeGame::WholeGame(int numPlayers, int localPlayer, int startRegion, int seed) {
    // GAME_SEED is -1, outside the 0 to 65535 a caller may pass, so no real seed is mistaken for
    // it.
    const auto seedNewGame = [seed] {
        if (seed == GAME_SEED)
            Multiverse::SeedNewGame();
        else
            SetRandomSeed(static_cast<uint16_t>(seed));
    };
    // Clears what an earlier game left in the shared state. vcrNumber is left alone on purpose:
    // PlayBackRecording sets it before it constructs the game.
    recordSwitch = recordSaveWaiting = false;
    posted.clear();
    activity = 0;
    // In place before the multiverse exists, so that the start already runs with them.
    SimulationHooks::Install(&hooks);
    InputReceivers::SetSimPoster(CaptureSimMessage);
    ObjectArray::ResetIds();
    AbstractThing::ClearSuperiorKeyMap();
    TargetCycleMemory::Reset();
    TargetCycleMemory::command = TargetCycleMemory::TARGET_NEXT;

    // As the simulation thread builds a new game.
    ::Messenger::Create(numPlayers);
    seedNewGame();
    melee = new MultiverseMelee(numPlayers, localPlayer);
    InstallMultiverse(melee);
    melee->Start(startRegion);
    melee->SetTimeLimit(TheApplicationSettings().GetTimeLimit());
    // Seeded a second time, so the cycles begin at the same point of the random sequence however
    // many draws the start used up.
    seedNewGame();
    melee->ClearCurrentUniverse();
    checksumFile = std::tmpfile();
    // A constructor cannot use the ASSERT_ forms, so the game goes on without a file; ChecksumLog
    // then returns no lines.
    EXPECT_NE(checksumFile, nullptr);
    WorldChecksums::WriteTo(checksumFile);

    // A new game stands at cycle 0, so a later cycle right after Start means that a saved state
    // was loaded, which brings its own ships.
    restored = melee->LocalUniverse().GameCycle() > 0;
    if (!restored)
        AddMissingFighters(startRegion);
}

WholeGame::~WholeGame() {
    // As the simulation thread releases a game: the multiverse, then the
    // messenger (which writes a running recording), then the ids.
    InstallMultiverse(melee);
    delete melee;
    InstallMultiverse(nullptr);
    ::Messenger::Destroy();
    ObjectArray::ResetIds();
    ObjId::SetNumPlayers(1);
    AbstractThing::ClearSuperiorKeyMap();
    BaseController::ResetSampleSchedule();
    TargetCycleMemory::Reset();
    TargetCycleMemory::command = TargetCycleMemory::TARGET_NEXT;
    Sfx2DManager::Destroy();
    // The hooks stay in through the teardown above, and the switches fall only after it, so a
    // running recording still counts as one while the messenger is destroyed.
    SimulationHooks::Install(nullptr);
    InputReceivers::SetSimPoster(nullptr);
    recordSwitch = recordSaveWaiting = false;
    // Keeps the next game from being told to replay this one's recording.
    vcrNumber = -1;
    // The log lets go of the stream before it is closed; otherwise it would hold a dead FILE
    // pointer.
    WorldChecksums::WriteTo(nullptr);
    if (checksumFile)
        std::fclose(checksumFile);
}

// The cast is unchecked, so the installed messenger has to be a MultiMessenger.
MultiMessenger& WholeGame::Messenger() { return static_cast<MultiMessenger&>(TheMessenger()); }
PlayerUniverse& WholeGame::Universe(int u) { return melee->GetUniverse(u); }
int WholeGame::UniverseCount() const { return melee->UniverseCount(); }
int WholeGame::LocalCycle() { return melee->LocalUniverse().GameCycle(); }

void WholeGame::AddMissingFighters(int startRegion) {
    // Anything built or queued by the start means it made its own world.
    for (int u = 0; u < UniverseCount(); ++u) {
        if (Universe(u).GetObjectCount() > 0)
            return;
        // Both action queues are looked at, because a fighter may have been sent as an action and
        // not yet be built.
        for (int c = 0; c <= 1; ++c) {
            ActionIterator queued = Messenger().GetInternalActions(u, c);
            queued.First();
            if (!queued.IsDone())
                return;
        }
    }
    // The full and combat modes fly one fighter, player 0's, from the first
    // start slot; the others one per player in the start region.
    const ApplicationMode mode = TheApplicationSettings().GetApplicationMode();
    const bool oneFighter = mode == APPLICATIONMODE_FULL || mode == APPLICATIONMODE_COMBAT;
    const int fighters = oneFighter ? 1 : UniverseCount();
    for (int p = 0; p < fighters; ++p) {
        // The action has to be sent with the player's own universe current, since that is the one
        // the ship belongs to.
        melee->SetCurrentUniverse(p);
        FighterInitialState state;
        state.pilot = HUMAN_PILOT;
        state.exactType = ResurectPlayerAction::PLAYER_FIGHTER_TYPE;
        state.scale = 1.0;
        if (oneFighter) {
            state.spaceRegionId = FIGHTER_REGION;
            state.transform.SetTranslation(Vector3d<double>(-8000, 400, 1500));
            state.transform.RotateAboutYAxis(90.0);
        } else {
            state.spaceRegionId = startRegion == NO_START_REGION ? FIGHTER_REGION : startRegion;
            state.transform.SetTranslation(melee->GetStartPosition(p, p));
            state.transform.RotateAboutYAxis(20.0 * p * RADIANS_PER_DEGREE);
        }
        // Tags run from 1 to 4 and repeat: player 0 gets 1, player 3 gets 4, player 4 gets 1
        // again.
        state.physicalTag = uint32_t(p % 4 + 1);
        TheMessenger().SendAction(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, state));
    }
    melee->ClearCurrentUniverse();
}

// Queues a press or a release; nothing reaches the player until the next cycle's DeliverInput. A
// key stays down until a release is queued as well.
void WholeGame::Press(int gie, bool pressed) {
    GenericInputEvent event;
    event.gie = gie;
    event.value.pressed = pressed ? 1 : 0;
    input.push_back(event);
}

void WholeGame::Axis(int gie, double value) {
    GenericInputEvent event;
    event.gie = gie;
    event.value.asDouble = value;
    input.push_back(event);
}

// Looks for ship and target in FIGHTER_REGION only, so with either of them elsewhere the ship just
// flies straight on at full throttle. The first member of the type wins. With both found,
// SteerTowardsPoint queues the throttle, so it is queued once on either path.
void WholeGame::SteerTowards(int exactType) {
    melee->SetCurrentUniverse(melee->LocalPlayerNum());
    LocationThing* ship = nullptr;
    LocationThing* target = nullptr;
    ObjId shipId;
    if (MeridanePlayer* player = TheLocalPlayerPtr())
        player->GetPlayerShipId(&shipId);
    for (LocationThing* thing : melee->LocalUniverse().GetSpaceRegion(FIGHTER_REGION).Members()) {
        if (thing->GetId() == shipId)
            ship = thing;
        if (thing->GetExactType() == exactType && !target)
            target = thing;
    }
    // Cleared before the hand-over below, because SteerTowardsPoint selects and clears the
    // universe itself.
    melee->ClearCurrentUniverse();
    if (!ship || !target) {
        Axis(GIE_THROTTLE, 1.0);
        return;
    }
    SteerTowardsPoint(target->GetTransform()[3]);
}

void WholeGame::SteerTowardsPoint(const Vector3d<double>& point) {
    melee->SetCurrentUniverse(melee->LocalPlayerNum());
    ObjId shipId;
    LocationThing* ship = nullptr;
    if (MeridanePlayer* player = TheLocalPlayerPtr(); player && player->GetPlayerShipId(&shipId))
        melee->LocalUniverse().GetPointer(shipId, &ship);
    melee->ClearCurrentUniverse();
    Axis(GIE_THROTTLE, 1.0);
    if (!ship)
        return;
    // The point's place in the ship's frame; the sticks turn by its angle off the nose.
    const QevDoubleMatrix& at = ship->GetTransform();
    // Row 3 of a transform is the position, rows 0 to 2 the axes. Projecting the offset on the
    // axes gives sideways, upward and forward distances.
    const Vector3d<double> d = point - at[3];
    auto along = [&d](const Vector3d<double>& axis) { return d.x * axis.x + d.y * axis.y + d.z * axis.z; };
    const double x = along(at[0]), y = along(at[1]), z = along(at[2]);
    // The stick is 1.5 times the angle in radians, held to full deflection from about 0.67 radians
    // on. A point 100 to the side and 1000 ahead gives an angle of 0.0997 and a yaw of 0.15. atan2
    // keeps the side right for points behind the ship too, where z is negative.
    Axis(GIE_YAW, std::clamp(1.5 * std::atan2(x, z), -1.0, 1.0));
    // The sign is turned round: a point above the nose, with y positive, needs negative pitch.
    Axis(GIE_PITCH, std::clamp(-1.5 * std::atan2(y, z), -1.0, 1.0));
}

// The begin and end calls bracket every cycle, even one without events.
void WholeGame::DeliverInput() {
    MeridanePlayer* player = TheLocalPlayerPtr();
    if (player)
        player->BeginUserInput();
    for (const GenericInputEvent& event : input)
        if (player)
            player->ProcessUserInput(&event);
    // Emptied with or without a player, so events queued while there is none are lost, not
    // delivered late.
    input.clear();
    if (player)
        player->EndUserInput();
}

void WholeGame::SetRecording(bool on) {
    // Only the change from off to on asks for a save; switching on twice does not make a second
    // one.
    if (on && !recordSwitch)
        recordSaveWaiting = saveRequested = true;
    recordSwitch = on;
}

// Writes the state to memory first and picks a file only once that worked, so a refused save
// leaves no file behind. The flags are raised again on refusal, and the next cycle tries anew.
void WholeGame::SaveRecordFile() {
    DataBuffer state(1500000);
    try {
        melee->Write(&state);
    } catch (const SavedGameError&) {
        recordSaveWaiting = saveRequested = true;
        return;
    }
    // From here IsRecordingHook can answer true, so recording covers the remaining phases of this
    // same cycle.
    recordSaveWaiting = saveRequested = false;
    int n = 0;
    // Takes the first free number: with 0 and 1 present it settles on 2. The search ends at 99,
    // the last two-digit name.
    while (n < 99 && plat::FindFileNoCase(SaveFileName(n)))
        n += 1;
    // The error is ignored because a missing directory shows at the fopen below.
    std::error_code ignored;
    std::filesystem::create_directories(plat::ResolvePath(TheApplicationSettings().GetVCRFiles()), ignored);
    std::FILE* file = std::fopen(plat::ResolvePath(SaveFileName(n)).c_str(), "wb");
    // On failure this leaves SaveRecordFile only; the cycle that called it runs on.
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(state.WriteToFile(file));
    std::fclose(file);
}

bool WholeGame::RunCycle() { return RunCycleSaving(nullptr) >= 0; }

// Returns true without running anything when the game is already at or past the cycle. One wait
// ends the run; it is not tried again.
bool WholeGame::RunUntil(int cycle) {
    while (LocalCycle() < cycle)
        if (!RunCycle())
            return false;
    return true;
}

int WholeGame::RunCycleSaving(DataBuffer* save) {
    DeliverInput();
    melee->Process();
    // Saving comes between Process and the wait check, so the buffer may be filled even when the
    // result is -1.
    if (save) {
        try {
            melee->Write(save);
        } catch (const SavedGameError&) {
            ASSERT(save->IsEmpty());
        }
    }
    // Read now, so that it names the cycle the state was written at whatever the later phases do
    // to the count.
    const int savedAt = LocalCycle();
    if (saveRequested)
        SaveRecordFile();
    // A waiting cycle writes no checksum line, but its input has already been handed over.
    if (melee->MustWait())
        return -1;
    melee->Update();
    melee->Generate();
    // An empty std::function throws when called, so it is tested first.
    if (framePacket)
        framePacket(*melee);
    melee->Finish();
    WorldChecksums::Record(*melee);
    return savedAt;
}

// `from` is an index into the universe's lines, not a cycle number. Should a cycle be logged
// twice, the later line wins.
std::map<int, uint32_t> WholeGame::ChecksumsByCycle(int u, size_t from) const {
    const std::vector<ChecksumLine> lines = ChecksumsOf(u);
    std::map<int, uint32_t> sums;
    for (size_t i = from; i < lines.size(); ++i)
        sums[lines[i].cycle] = lines[i].checksum;
    return sums;
}

std::map<int, uint32_t> PlayBackRecording(GameFolder& folder, int n, int from, int end) {
    // Mode and number have to be set before the game is built, because its start may already
    // restore from them.
    folder.Settings().SetPlaybackMode(true);
    WholeGame::vcrNumber = n;
    WholeGame game(1);
    if (!game.Restored() && (!game.RunUntil(from) || !game.PlayBack(n)))
        return {};
    // RunUntil also succeeds when the game is past the cycle, and a restored game has not been
    // checked yet; hence the exact comparison.
    if (game.LocalCycle() != from || !game.RunUntil(end))
        return {};
    return game.ChecksumsByCycle(0);
}

std::vector<ChecksumLine> WholeGame::ChecksumLog() const {
    std::vector<ChecksumLine> lines;
    if (!checksumFile)
        return lines;
    // Switching one stream from writing to reading needs a flush or a seek in between. The scan
    // stops at the end or at the first line that does not give three values.
    std::fflush(checksumFile);
    std::rewind(checksumFile);
    ChecksumLine line;
    while (std::fscanf(checksumFile, "universe %d cycle %d checksum %x\n", &line.universe, &line.cycle,
                       &line.checksum) == 3)
        lines.push_back(line);
    // Back to the end, so that the next cycle's line is appended rather than written over old
    // ones.
    std::fseek(checksumFile, 0, SEEK_END);
    return lines;
}

std::vector<ChecksumLine> WholeGame::ChecksumsOf(int u) const {
    std::vector<ChecksumLine> lines;
    for (const ChecksumLine& line : ChecksumLog())
        if (line.universe == u)
            lines.push_back(line);
    return lines;
}

// Folds the bytes of each value into a running 32-bit hash, so the order of things counts as well
// as their contents. Doubles are compared bit for bit: 0.0 and -0.0 give different digests.
uint32_t WholeGame::ThingsDigest(int u) {
    melee->SetCurrentUniverse(u);
    uint32_t hash = 2166136261u;
    auto put = [&hash](const auto& value) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        for (size_t i = 0; i < sizeof value; ++i)
            hash = (hash ^ bytes[i]) * 16777619u;
    };
    // Internal ids (the non-located list's ends, the parts a thing makes for
    // itself) are drawn from each universe's own id space: of those, only
    // that they are internal is compared.
    auto putId = [&put](const ObjId& id) {
        const bool internal = id.Value() >= ObjectArray::FirstInternalId() && id.Value() <= ObjectArray::LastInternalId();
        put(int32_t(internal ? -1 : id.Value()));
    };
    // Starts behind the head and stops at the tail, so the list's two end markers are not hashed.
    if (const NonLocationList* list = Universe(u).GetNonLocationList())
        for (const NonLocationThing* thing = list->GetHead().GetNext(); thing != &list->GetTail();
             thing = thing->GetNext()) {
            putId(thing->GetId());
            put(int32_t(thing->GetExactType()));
        }
    for (int r = 0; r < NUMBER_OF_SPACE_REGIONS; ++r)
        for (LocationThing* thing : Universe(u).GetSpaceRegion(r).Members()) {
            putId(thing->GetId());
            put(int32_t(thing->GetExactType()));
            const QevDoubleMatrix& transform = thing->GetTransform();
            // The three axes, the position and the two velocities go in component by component.
            for (const Vector3d<double>* v : {&transform[0], &transform[1], &transform[2], &transform[3],
                                              &thing->GetLinearVelocity(), &thing->GetAngularVelocity()}) {
                put(v->x);
                put(v->y);
                put(v->z);
            }
            // The cast gives null for things that are not physical, which have no damage to add.
            if (const auto* physical = dynamic_cast<const PhysicalThing*>(thing))
                put(physical->GetDamagePoints());
        }
    melee->ClearCurrentUniverse();
    return hash;
}

int WholeGame::ThingCount(int u) { return Universe(u).GetObjectCount(); }

void WholeGame::Write(DataBuffer* buffer) { melee->Write(buffer); }

// Rewinds first, so a buffer that has just been written can be passed straight in. On false the
// game is unchanged.
bool WholeGame::Read(DataBuffer* buffer) {
    buffer->Rewind();
    if (!ReadState(*melee, buffer))
        return false;
    melee->ClearCurrentUniverse();
    restored = true;
    return true;
}

bool WholeGame::PlayBack(int n) {
    melee->SelectLocalUniverse();
    ObjId shipId = nullId;
    LocationThing* ship = nullptr;
    const bool found = TheLocalPlayer().GetPlayerShipId(&shipId) && TheLocalUniverse().GetPointer(shipId, &ship) && ship;
    bool loaded = false;
    if (found) {
        // Set before the controller is created, which learns the number through VcrNumberHook. It
        // stays set until the game is destroyed.
        vcrNumber = n;
        ObjectDatabase::CreateController(PLAYBACK_CONTROLLER_CLASS, ship);
        // A missing recording shows here: the controller exists but reports that it is not loaded.
        auto* playback = dynamic_cast<PlaybackController*>(ship->GetMyController());
        loaded = playback && playback->IsLoaded();
    }
    melee->ClearCurrentUniverse();
    return loaded;
}

// Judged by the ship's present controller, so it turns false once another one has taken over or
// the ship is gone.
bool WholeGame::IsPlayingBack() {
    melee->SelectLocalUniverse();
    ObjId shipId = nullId;
    LocationThing* ship = nullptr;
    const bool playing = TheLocalPlayer().GetPlayerShipId(&shipId) && TheLocalUniverse().GetPointer(shipId, &ship) &&
                         ship && dynamic_cast<PlaybackController*>(ship->GetMyController());
    melee->ClearCurrentUniverse();
    return playing;
}
