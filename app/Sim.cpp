#include "app/Sim.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/ApplicationGuid.h"
#include "app/MeridaneApp.h"
#include "app/ScreenManager.h"
#include "app/input/GenericInputEvent.h"
#include "app/input/InputCodes.h"
#include "foundation/ApplicationSettings.h"
#include "foundation/AssertAs.h"
#include "foundation/CockpitInfo.h"
#include "foundation/FramePacketChunks.h"
#include "foundation/InputReceivers.h"
#include "foundation/PerformanceClock.h"
#include "foundation/RandomNumberGenerator.h"
#include "foundation/RiffDataBuffer.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/ThreadQueue.h"
#include "foundation/Trace.h"
#include "net/ActionExchange.h"
#include "net/Messenger.h"
#include "objects/controllers/BaseController.h"
#include "objects/controllers/PhysicalController.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Files.h"
#include "platform/sys/Thread.h"
#include "sim/CombatTally.h"
#include "sim/LockStepCheck.h"
#include "sim/Multiverse.h"
#include "sim/PlayerNotices.h"
#include "sim/PlayerUniverse.h"
#include "sim/SimulationHooks.h"
#include "sim/WorldChecksums.h"
#include "sound/Sfx3DManager.h"
#include "sound/SfxManager.h"
#include "sound/WavManager.h"
#include "sound/music/MusicAI.h"
#include "sound/music/MusicManager.h"
#include "world/AbstractThing.h"
#include "world/MeridanePlayer.h"
#include "world/ObjectArray.h"

namespace {

Sim* theSim = nullptr;

// The state saves: "record%02d.sav" in the VCRFiles directory.
std::string RecordFileName(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "record%02d.sav", n);
    return plat::JoinPath(TheApplicationSettings().GetVCRFiles(), name);
}

bool RecordFileExists(int n) { return plat::FindFileNoCase(RecordFileName(n)).has_value(); }

// A flight axis held this close to the centre is not someone playing.
constexpr double kIdleAxis = 0.1;

// Calls of SleepFor without a sleep after which it yields anyway.
constexpr int kCallsBeforeYield = 10;
constexpr uint32_t kYieldMs = 20;
int sleepCalls = 0;
int lastSleepingCall = 0;

// Phase times shown on the overlay; a phase that did not run keeps its last time.
struct PhaseTimes {
    double process = 0, sound = 0, update = 0, prepare = 0, generate = 0, finish = 0;
} phaseTimes;

// The overlay's 16-cycle rings of busy time and collision counts.
struct CycleStats {
    static constexpr int RING = 16;
    int busy[RING] = {}, axisTests[RING] = {}, axisHits[RING] = {}, objectHits[RING] = {};
    int busySum = 0, axisTestSum = 0, axisHitSum = 0, objectHitSum = 0;
} cycleStats;

void Replace(int* ring, int* sum, int slot, int value) {
    *sum += value - ring[slot];
    ring[slot] = value;
}

} // namespace

plat::Thread* Sim::thread = nullptr;
ThreadQueue* Sim::threadQueue = nullptr;
Multiverse* Sim::multiverse = nullptr;
plat::Window* Sim::mainWindow = nullptr;
uint32_t Sim::startTime = 0;
uint32_t Sim::cycle = 0;
std::atomic<uint64_t> Sim::cyclesSimulated{0};
uint32_t Sim::lastInputCycle = 0;
uint32_t Sim::inputsTaken = 0;
int Sim::lastInputGie = 0;
bool Sim::lastInputPressed = false;
bool Sim::recording = false;
bool Sim::gameStarted = false;
bool Sim::paused = false;
std::atomic<bool> Sim::stopRequested{false};
std::atomic<bool> Sim::threadRunning{false};
std::atomic<bool> Sim::networkGameOver{false};
bool Sim::unpaced = false;
bool Sim::autoStartRequested = false;
bool Sim::saveRequested = false;
bool Sim::saveTrigger = false;
bool Sim::lastSaveTrigger = false;
unsigned Sim::resetCount = 0;
int Sim::objectCountAtEnd = 0;
int Sim::recordNumbers[MAX_RECORD_FILES] = {};
int Sim::recordCount = 0;
int Sim::recordIndex = 0;

Sim* TheSim() {
    ASSERT(theSim);
    return theSim;
}

Sim::Sim() {
    ASSERT(theSim == NULL);
    theSim = this;
    multiverse = nullptr;
    mainWindow = nullptr;
    cycle = lastInputCycle = 0;
    cyclesSimulated = 0;
    gameStarted = autoStartRequested = saveRequested = saveTrigger = lastSaveTrigger = recording = false;
    stopRequested = threadRunning = false;
    networkGameOver = false;
    resetCount = 0;
    phaseTimes = {};
    cycleStats = {};
    sleepCalls = lastSleepingCall = 0;
    // Priorities are advisory on this platform; the thread library says so.
    thread = new plat::Thread(&Sim::ThreadProc, plat::Thread::Start::Suspended, plat::ThreadPriority::Highest);
    TheThreadLibrary().RegisterSimThread(thread);
    threadQueue = new ThreadQueue(THREAD_SIM);
    FindRecordFiles();
    recordIndex = 0;
    paused = false;
    InputReceivers::SetSimPoster(&Sim::PostMessage);
    static const SimulationHooks::Hooks hooks{&Sim::IsRecording, &Sim::GetCurrentVcrNumber, &Sim::MarkActivity,
                                              &Sim::GetResetCount, &Sim::SetMultiverse};
    SimulationHooks::Install(&hooks);
}

Sim::~Sim() {
    SimulationHooks::Install(nullptr);
    InputReceivers::SetSimPoster(nullptr);
    // A thread that never started leaves its start gate without running.
    delete thread;
    thread = nullptr;
    delete threadQueue;
    threadQueue = nullptr;
    theSim = nullptr;
}

void Sim::StartThread(plat::Window* window) {
    mainWindow = window;
    ASSERT_AS(thread->Resume(), "thread->ResumeThread()");
    while (!threadRunning) {
    }
}

void Sim::KillThread() {
    if (TheThreadLibrary().IsSimThreadTerminated()) {
        DebugTrace("Sim::KillThread() -- already terminated\n");
        return;
    }
    DebugTrace("Sim::KillThread() -- setting termation flag...\n");
    stopRequested = true;
    // A thread that ended through an assertion never clears threadRunning.
    while (threadRunning && !thread->IsFinished()) {
    }
}

void Sim::PostMessage(int type, intptr_t param1, int param2, int param3) {
    ASSERT(threadQueue);
    threadQueue->PostEvent(type, param1, param2, param3);
}

Multiverse* Sim::GetMultiverse() {
    if (multiverse)
        ASSERT_AS(TheThreadLibrary().GetSimThreadID() == plat::CurrentThreadId(),
                  "TheThreadLibrary().GetSimThreadID() == GetCurrentThreadId()");
    return multiverse;
}

void Sim::SetMultiverse(Multiverse* newMultiverse) {
    // The summary's counts of a game end with it, where every program ends
    // them alike.
    if (Multiverse* old = GetMultiverse())
        CombatTally::EndGame(*old);
    delete GetMultiverse();
    multiverse = newMultiverse;
    InstallMultiverse(newMultiverse);
}

bool Sim::GetCurrentVcrNumber(int* number) {
    *number = recordNumbers[recordIndex];
    return TheApplicationSettings().GetPlaybackMode() && recordCount > 0;
}

void Sim::ThreadProc() {
    threadRunning = true;
    DebugTrace("SIM: going active...\n");
    TheThreadLibrary().SimThreadStarted();
    // The version first: a lobby that sees the id set may host at once.
    SetDPlayVersion(MERIDANE_RECORDS_VERSION);
    SetDPlayGuid(&MERIDANE_APPLICATION_GUID);
    startTime = plat::TimeGetTime();

    // MERIDANE_UNPACED=1: no rest between cycles (tests).
    const char* unpacedSetting = std::getenv("MERIDANE_UNPACED");
    unpaced = unpacedSetting && std::strcmp(unpacedSetting, "1") == 0;
    int wait = CYCLE_MS;
    int busy = 0;
    int slack = 0;
    while (!stopRequested)
        RunCycle(&wait, &busy, &slack);

    DebugTrace("SIM: %u cycles since the last reset, %s\n", cycle, gameStarted ? "a game running" : "no game");
    objectCountAtEnd = multiverse ? TheLocalUniverse().GetObjectCount() : 0;
    ReleaseGame();
    MeridaneApp::frameBuffers.Flush();
    TheThreadLibrary().SimThreadTerminating();
    threadRunning = false;
}

// Everything a game built, in the order it goes.
void Sim::ReleaseGame() {
    SetMultiverse(nullptr);
    Messenger::Destroy();
    WorldChecksums::EndGame();
    Sfx2DManager::Destroy();
    MusicAI::Destroy();
    MusicManager::Destroy();
    WavManager::Destroy();
    ObjectArray::ResetIds();
}

// With no multiverse there is no network game to wait for.
bool Sim::AutoStartAllowed() {
    Multiverse* current = GetMultiverse();
    return !current || !current->IsNetworked();
}

void Sim::RunCycle(int* wait, int* busy, int* slack) {
    const uint32_t cycleStart = plat::TimeGetTime();
    ProcessQueue();
    // Asked before a network game was built in the same pass, the start is
    // refused with the reset.
    if (std::exchange(autoStartRequested, false) && AutoStartAllowed()) {
        ResetGame();
        NewGame(1, 0, -1);
        StartGame();
    }

    GameSimPacket* packet = MeridaneApp::frameBuffers.GetWritePacket();
    ASSERT(packet);
    packet->inputsTaken = inputsTaken;
    packet->lastInputGie = lastInputGie;
    packet->lastInputPressed = lastInputPressed;
    *busy = 0;
    bool packetHeld = true;
    if (!paused) {
        cycle += 1;
        if (gameStarted) {
            cyclesSimulated += 1;
            RunPhases(*slack, busy, packet, &packetHeld);
        }
    } else if (gameStarted) {
        // The world stands still, but sound and display go on.
        TheWavManager().UpdateStreams();
        TheMusicAI()->Update();
        TheMusicManager()->Update();
        FillFramePacket(*GetMultiverse(), packet->data);
        GetMultiverse()->ProcessHeadsUp();
    }
    if (packetHeld) {
        // Filled when the world stands still; otherwise it carries no frame,
        // and a reused packet must not show its old frame again.
        if (!(paused && gameStarted))
            packet->data->ResetWrite();
        MeridaneApp::frameBuffers.CommitWritePacket(packet);
    }

    if (TheApplicationSettings().GetPlaybackMode() && cycle - lastInputCycle > IDLE_RESET_CYCLES)
        PostMessage(SIM_MSG_RESET, 0, 0, 0);

    if (unpaced) {
        // Tests of whole network games run the cycles back to back.
        *wait = *slack = 0;
        SleepFor(0);
        return;
    }
    SleepFor(*wait - int(plat::TimeGetTime() - cycleStart));
    // The next boundary of the grid that starts at startTime.
    *wait = int(CYCLE_MS - (plat::TimeGetTime() - startTime) % CYCLE_MS);
    *slack = *wait - *busy;
}

void Sim::RunPhases(int slack, int* busy, GameSimPacket* packet, bool* packetHeld) {
    Multiverse& world = *GetMultiverse();
    PerformanceClock clock;

    uint32_t phaseStart = plat::TimeGetTime();
    clock.Start();
    world.Process();
    phaseTimes.process = clock.ElapsedMs();
    if (LockStepCheck::NoticeDue()) {
        // The others learn of the parting through the cycle's packet; a
        // game of one program has nobody to tell, and cannot go on.
        if (!world.IsNetworked())
            FATAL_ERROR("Mis-Match\n");
        world.SelectLocalUniverse();
        TheMessenger().SendExternalAction(LockStepCheck::MakeNotice(world.LocalPlayerNum()));
        world.ClearCurrentUniverse();
        LockStepCheck::NoticeSent();
    }
    clock.Start();
    TheWavManager().UpdateStreams();
    TheMusicAI()->Update();
    TheMusicManager()->Update();
    phaseTimes.sound = clock.ElapsedMs();
    *busy += int(plat::TimeGetTime() - phaseStart);
    SleepFor(slack / 3);

    if (saveRequested)
        SaveGame(nullptr);

    // Another program found its world parted: this one cannot go on either.
    if (!world.MustWait() && !LockStepCheck::NoticeHeard()) {
        phaseStart = plat::TimeGetTime();
        clock.Start();
        world.Update();
        phaseTimes.update = clock.ElapsedMs();
        *busy += int(plat::TimeGetTime() - phaseStart);
        SleepFor(slack / 3);

        phaseStart = plat::TimeGetTime();
        clock.Start();
        world.Generate();
        phaseTimes.generate = clock.ElapsedMs();
        clock.Start();
        FillFramePacket(*GetMultiverse(), packet->data);
        world.WriteRegionSummaries(packet->data);
        MeridaneApp::frameBuffers.CommitWritePacket(packet);
        *packetHeld = false;
        phaseTimes.prepare = clock.ElapsedMs();
        clock.Start();
        world.Finish();
        WorldChecksums::Record(world);
        CombatTally::NoteTurns(world);
        phaseTimes.finish = clock.ElapsedMs();
        *busy += int(plat::TimeGetTime() - phaseStart);
    } else if (world.IsNetworked()) {
        // The programs parted, the time is up, or the session lost a player:
        // the game cannot go on. A player who stopped at the time limit first
        // and left is no reason of its own: every program of a timed game ends
        // for the time.
        auto* melee = dynamic_cast<MultiverseMelee*>(&world);
        const bool timeUp = melee && melee->IsTimeLimitActive() &&
                            melee->TimeLimitCycles() + TheMessenger().GetCycleDelay() < TheLocalUniverse().GameCycle();
        const bool parted = LockStepCheck::Parted();
        const ActionExchange* exchange = ActionExchange::Installed();
        const bool silent = exchange && exchange->PlayerWentSilent();
        const char* why = parted   ? "the programs' worlds parted"
                          : timeUp ? "the time is up"
                          : silent ? "a player sent nothing for too long"
                                   : "a player has left";
        Trace(TRACE_ALWAYS, "SIM: the network game stops at cycle %d (%s)\n", TheLocalUniverse().GameCycle(), why);
        DebugTrace("SIM: the network game stops at cycle %d: %s\n", TheLocalUniverse().GameCycle(), why);
        if (parted)
            std::fprintf(stderr, "meridane: the network game stops at cycle %d: %s: %s\n",
                         TheLocalUniverse().GameCycle(), why, LockStepCheck::Why().c_str());
        networkGameOver = true;
        TheLocalUniverse().PostPlayerRecords();
        PostMessage(SIM_MSG_PAUSE, 0, 0, 0);
        world.ClearCurrentUniverse();
        gameStarted = false;
    }
    world.ProcessHeadsUp();

    ShowCycleStats(*busy);
    ScreenManager::SetTabFloat(1, 8, "Process", float(phaseTimes.process));
    ScreenManager::SetTabFloat(1, 9, "Sound", float(phaseTimes.sound));
    ScreenManager::SetTabFloat(1, 10, "Update", float(phaseTimes.update));
    ScreenManager::SetTabFloat(1, 11, "Prepare", float(phaseTimes.prepare));
    ScreenManager::SetTabFloat(1, 12, "Generate", float(phaseTimes.generate));
    ScreenManager::SetTabFloat(1, 13, "Finish", float(phaseTimes.finish));
}

void Sim::ShowCycleStats(int busy) {
    ScreenManager::SetTabInt(1, 0, "#objects", TheLocalUniverse().GetObjectCount());
    ScreenManager::SetTabInt(1, 1, "Components", componentUpdateCount);
    ScreenManager::SetTabInt(1, 2, "Transforms", transformUpdateCount);
    componentUpdateCount = 0;
    transformUpdateCount = 0;
    if (cycle <= 100)
        return;
    const int slot = int(cycle % CycleStats::RING);
    CycleStats& s = cycleStats;
    Replace(s.busy, &s.busySum, slot, busy);
    Replace(s.axisTests, &s.axisTestSum, slot, numAxisTests);
    Replace(s.axisHits, &s.axisHitSum, slot, numAxisHits);
    Replace(s.objectHits, &s.objectHitSum, slot, numObjectHits);
    ScreenManager::SetTabFloat(1, 3, "ms/cycle", float(s.busySum / 16.0f));
    ScreenManager::SetTabInt(1, 4, "#Collidable", numCollidable);
    ScreenManager::SetTabInt(1, 5, "axis tests", s.axisTestSum);
    ScreenManager::SetTabInt(1, 6, "axis hits", s.axisHitSum);
    ScreenManager::SetTabInt(1, 7, "object hits", s.objectHitSum);
    numAxisTests = numAxisHits = numObjectHits = 0;
}

void Sim::SleepFor(int ms) {
    sleepCalls += 1;
    if (ms > 0) {
        lastSleepingCall = sleepCalls;
        plat::SleepMs(uint32_t(ms));
    }
    if (sleepCalls - lastSleepingCall > kCallsBeforeYield && !unpaced)
        plat::SleepMs(kYieldMs);
}

void Sim::ProcessQueue() {
    if (MeridanePlayer* player = TheLocalPlayerPtr())
        player->BeginUserInput();
    while (threadQueue->HasEvents()) {
        ThreadMessageHeader* msg = threadQueue->GetEvent();
        HandleMessage(msg->type, msg->param1, msg->param2);
        threadQueue->ReleaseEvent(msg);
    }
    if (MeridanePlayer* player = TheLocalPlayerPtr())
        player->EndUserInput();
    // The record switch holds for the whole cycle.
    recording = saveTrigger;
    if (saveTrigger != lastSaveTrigger) {
        lastSaveTrigger = saveTrigger;
        if (saveTrigger)
            saveRequested = true;
    }
}

bool Sim::IsActivity(const GenericInputEvent& event) {
    const bool flightAxis = event.gie == GIE_PITCH || event.gie == GIE_YAW || event.gie == GIE_ROLL;
    return !flightAxis || std::fabs(event.value.asDouble) >= kIdleAxis;
}

void Sim::HandleMessage(int type, intptr_t param1, int param2) {
    switch (type) {
    case SIM_MSG_PAUSE:
        paused = true;
        PauseSound();
        break;
    case SIM_MSG_RESET:
        // The other programs play on in the one game: a reset here is
        // refused, neither counted nor left standing for the game this
        // program starts next.
        if (!AutoStartAllowed())
            break;
        autoStartRequested = true;
        resetCount += 1;
        if (resetCount >= unsigned(TheApplicationSettings().GetMaxResets()))
            resetCount = 0;
        break;
    case SIM_MSG_RESUME:
        paused = false;
        ResumeSound();
        break;
    case SIM_MSG_USER_INPUT: {
        if (!gameStarted || !param1 || param2 != int(sizeof(GenericInputEvent)))
            break;
        const auto* event = reinterpret_cast<const GenericInputEvent*>(param1);
        inputsTaken += 1;
        lastInputGie = event->gie;
        lastInputPressed = event->value.pressed != 0;
        if (IsActivity(*event))
            lastInputCycle = cycle;
        if (MeridanePlayer* player = TheLocalPlayerPtr())
            player->ProcessUserInput(event);
        break;
    }
    case SIM_MSG_TOGGLE_DEBUG:
        saveTrigger = !saveTrigger;
        break;
    case SIM_MSG_NEW_GAME:
        if (param1 && param2 >= int(3 * sizeof(int))) {
            const auto* args = reinterpret_cast<const int*>(param1);
            NewGame(args[0], args[1], args[2]);
        } else {
            NewGame(1, 0, -1);
        }
        break;
    case SIM_MSG_START_GAME:
        StartGame();
        break;
    default: // SIM_MSG_PING and unknown messages
        Trace(0, "Sim: message %d ignored\n", type);
        break;
    }
}

// The universe's 3D sounds, the 2D sounds and the music, whichever exist.
void Sim::PauseSound() {
    if (PlayerUniverse* universe = TheCurrentUniversePtr())
        universe->SoundManager().Pause();
    if (Sfx2DManager* sfx = GetSfx2DManager())
        sfx->Pause();
    if (MusicManager* music = TheMusicManager())
        music->Pause();
}

void Sim::ResumeSound() {
    if (PlayerUniverse* universe = TheCurrentUniversePtr())
        universe->SoundManager().Resume();
    if (Sfx2DManager* sfx = GetSfx2DManager())
        sfx->Resume();
    if (MusicManager* music = TheMusicManager())
        music->Resume();
}

void Sim::NewGame(int numPlayers, int localPlayerNum, int config) {
    if (gameStarted || GetMultiverse())
        ResetGame();
    WavManager::Create(false);
    if (!TheWavManager().Init(mainWindow)) {
        WavManager::Create(true);
        TheWavManager().Init(mainWindow);
    }
    MusicManager::Create();
    MusicAI::Create();
    Sfx2DManager::Create();
    // The messenger accepts 1 .. 15 players, as the multiverse does.
    Messenger::Create(numPlayers);
    Multiverse::SeedNewGame();
    auto* melee = new MultiverseMelee(numPlayers, localPlayerNum);
    SetMultiverse(melee);
    // The game's time limit comes with its start (a restored game keeps its own).
    melee->Start(config);
    WorldChecksums::StartGame();
    LockStepCheck::Reset();
    // A restored game's own seed gives way to the game's, as ever.
    Multiverse::SeedNewGame();
    PauseSound();
}

void Sim::StartGame() {
    DebugTrace("Called StartGame\n");
    gameStarted = true;
    lastInputCycle = cycle;
    startTime = plat::TimeGetTime();
    if (PlayerUniverse* universe = TheCurrentUniversePtr())
        universe->SoundManager().Resume();
    if (Multiverse* world = GetMultiverse())
        world->ForceHeadsUp();
    if (Sfx2DManager* sfx = GetSfx2DManager())
        sfx->Resume();
    if (MusicManager* music = TheMusicManager())
        music->Resume();
}

void Sim::ResetGame() {
    DebugTrace("Called ResetGame\n");
    if (TheApplicationSettings().GetPlaybackMode())
        FindRecordFiles();
    SetMultiverse(nullptr);
    Messenger::Destroy();
    WorldChecksums::EndGame();
    ObjectArray::ResetIds();
    AbstractThing::ClearSuperiorKeyMap();
    // The target keys' last picks named things of the old game: the new one
    // starts them afresh.
    TargetCycleMemory::Reset();
    Sfx2DManager::Destroy();
    MusicAI::Destroy();
    MusicManager::Destroy();
    WavManager::Destroy();
    gameStarted = false;
    cycle = 0;
    lastInputCycle = 0;
    startTime = plat::TimeGetTime();
    paused = false;
    // A resurrection that was due died with the old game; the interface
    // hears from here that the player's ship lives (the new game's does),
    // so that its death tint does not stay over the next game.
    if (InputReceivers::HasAppPoster())
        InputReceivers::PostToApp(APP_MSG_PLAYER_ALIVE, 0, 0, 0);
}

void Sim::FindRecordFiles() {
    recordCount = 0;
    for (int n = 0; n < MAX_RECORD_FILES; ++n)
        if (RecordFileExists(n))
            recordNumbers[recordCount++] = n;
    if (recordCount > 0)
        recordIndex = (recordIndex + 1) % recordCount;
}

void Sim::SaveGame(const char* fileName) {
    std::unique_ptr<DataBuffer> tempSave(new DataBuffer(1500000));
    ASSERT(tempSave);
    ASSERT(GetMultiverse());
    try {
        GetMultiverse()->Write(tempSave.get());
    } catch (const SavedGameError& error) {
        // An action waits for the next cycle that a save cannot hold: the
        // request stands and the save is made at a later cycle.
        // Said on every cycle it waits: kept short.
        Trace(TRACE_SIM, "Save waits: %s\n", error.what());
        saveRequested = true;
        return;
    }
    saveRequested = false;

    std::string name;
    if (fileName) {
        name = fileName;
    } else {
        int n = 0;
        while (n < MAX_RECORD_FILES - 1 && RecordFileExists(n))
            n += 1;
        name = RecordFileName(n);
        // The saves' directory is made on the first save.
        std::error_code ignored;
        std::filesystem::create_directories(plat::ResolvePath(TheApplicationSettings().GetVCRFiles()), ignored);
    }
    if (plat::SaveFile(plat::ResolvePath(name), [&](std::FILE* file) { return tempSave->WriteToFile(file); }) != 0)
        ReleaseFatal("Unable to write %s VCR file", name.c_str());
}

void Sim::FillFramePacket(Multiverse& world, RiffDataBuffer* data) {
    MeridanePlayer* player = TheLocalPlayerPtr();
    ObjId observed(NO_PLAYER_OBSERVER_ID);
    if (player)
        player->GetPlayerShipId(&observed);
    data->BeginWriteChunk(CHUNK_OBSERVER);
    data->Write(observed, sizeof observed);
    data->EndWriteChunk();

    world.WriteExtraData(data);

    int region = 54;
    world.GetPlayerSpaceRegion(&region);
    if (region == -1)
        region = 54;
    data->BeginWriteChunk(CHUNK_REGION);
    data->BeginWriteChunk(CHUNK_REGION_OBJECTS);
    data->Write(region, sizeof region);
    world.WriteRegionObjects(data, region);
    data->EndWriteChunk();
    if (region == 0) {
        data->BeginWriteChunk(CHUNK_REGION_HEADER);
        world.WriteRegionHeader(data, region);
        data->EndWriteChunk();
    }
    data->EndWriteChunk();

    // The cockpit shows the local player's ship as its own universe has it;
    // no universe stays current once the packet is written.
    if (player) {
        world.SelectLocalUniverse();
        // Only a ship has a cockpit.
        CockpitInfo cockpit;
        if (world.WritePlayerShipData(&cockpit)) {
            data->BeginWriteChunk(CHUNK_COCKPIT);
            data->WriteData(&cockpit, sizeof cockpit);
            data->EndWriteChunk();
        }
        std::string notice;
        if (PlayerNotices::Current(TheCurrentUniverse().GameCycle(), &notice)) {
            data->BeginWriteChunk(CHUNK_NOTICE);
            data->Write(uint32_t(notice.size()), 4);
            data->WriteData(notice.data(), unsigned(notice.size()));
            data->EndWriteChunk();
        }
        world.ClearCurrentUniverse();
    }
}
