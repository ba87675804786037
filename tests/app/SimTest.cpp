// The simulation thread: its cycle grid, its messages, the game's life and
// the frame packets it hands over.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/MeridaneApp.h"
#include "app/Sim.h"
#include "app/input/GenericInputEvent.h"
#include "app/input/InputCodes.h"
#include "foundation/FramePacketChunks.h"
#include "foundation/InputReceivers.h"
#include "foundation/RiffDataBuffer.h"
#include "foundation/ThreadQueue.h"
#include "foundation/Trace.h"
#include "objects/controllers/PhysicalController.h"
#include "platform/sys/Files.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sound/music/MusicAI.h"
#include "sound/music/MusicManager.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/LoopbackExchange.h"
#include "tests/fakes/StartedGame.h"
#include "world/ObjectDatabase.h"
#include "world/AbstractThing.h"
#include "world/ObjId.h"

namespace {

struct SimTest : ShellFixture {
    std::unique_ptr<Sim> sim;

    // A game start builds the world from the loaded definitions.
    SimTest() { LoadSampleDatabase(); }

    // The simulation thread, started held in its first sleep.
    void StartStepped() {
        clock.StartStepping();
        sim = std::make_unique<Sim>();
        Sim::StartThread(nullptr);
        clock.WaitHeld();
    }
    ~SimTest() override {
        clock.StopStepping();
        if (sim && Sim::IsThreadRunning())
            Sim::KillThread();
        ObjectDatabase::ReleaseDatabase();
    }

    static void Post(int type) { Sim::PostMessage(type, 0, 0, 0); }
    static void PostInput(int gie, double value) {
        GenericInputEvent event;
        event.gie = gie;
        event.value.asDouble = value;
        Sim::PostMessage(SIM_MSG_USER_INPUT, NewMessageBlock(&event), sizeof event, 1);
    }
    void StartGame() {
        Post(SIM_MSG_NEW_GAME);
        Post(SIM_MSG_START_GAME);
        ASSERT_TRUE(clock.StepUntil(Sim::IsGameStarted));
    }
    // Reads and returns every waiting packet, as the render loop does: true
    // for each that carries a frame.
    static std::vector<bool> DrainPackets() {
        std::vector<bool> frames;
        BufferManager& buffers = MeridaneApp::frameBuffers;
        while (buffers.ReadableCount() > 0) {
            GameSimPacket* packet = buffers.TakeReadPacket();
            frames.push_back(packet->data->FindFirstChunk(CHUNK_OBSERVER));
            buffers.ReleaseReadPacket(packet);
        }
        return frames;
    }
};

TEST_F(SimTest, CyclesKeepTheGridOfTheStartTimeAndALateCycleIsNotMadeUp) {
    clock.MakeLate(20, 100);
    sim = std::make_unique<Sim>();
    Sim::StartThread(nullptr);
    ASSERT_TRUE(Eventually([] { return Sim::GetCycle() >= 60; }));
    Sim::KillThread();

    const std::vector<SleepingClock::SleepRecord> sleeps = clock.Sleeps();
    ASSERT_GE(sleeps.size(), 60u);
    for (size_t i = 0; i < sleeps.size(); ++i) {
        const uint32_t wake = sleeps[i].at + sleeps[i].ms;
        EXPECT_LE(sleeps[i].ms, 62u) << "sleep " << i + 1;
        if (i + 1 != 20) {
            EXPECT_EQ(0u, (wake - 1000) % 62) << "sleep " << i + 1 << " ends off the grid";
        }
    }
    // Sleep 20 overran by 100 ms: the next cycle starts late and sleeps only
    // to the next boundary; the boundaries passed are not made up.
    EXPECT_EQ(1000u + 20 * 62 + 100, sleeps[20].at);
    EXPECT_EQ(24u, sleeps[20].ms);
    EXPECT_EQ(1000u + 22 * 62, sleeps[21].at);
}

// Every reading of this clock is 70 ms after the last: no cycle ever has time left.
class LateClock : public plat::ClockSource {
public:
    uint32_t Millis() override { return now.fetch_add(70); }
    int64_t Nanos() override { return int64_t(now.load()) * 1'000'000; }
    void Sleep(uint32_t ms) override {
        std::lock_guard<std::mutex> lock(mutex);
        sleeps.push_back(ms);
    }
    std::vector<uint32_t> Sleeps() {
        std::lock_guard<std::mutex> lock(mutex);
        return sleeps;
    }

private:
    std::atomic<uint32_t> now{1000};
    std::mutex mutex;
    std::vector<uint32_t> sleeps;
};

TEST_F(SimTest, ASimulationThatRunsLateYieldsOnceTenCyclesFoundNoTimeToSleep) {
    LateClock late;
    plat::SetClockSource(&late);
    sim = std::make_unique<Sim>();
    Sim::StartThread(nullptr);
    ASSERT_TRUE(Eventually([] { return Sim::GetCycle() >= 30; }));
    Sim::KillThread();
    plat::SetClockSource(&clock);
    const std::vector<uint32_t> sleeps = late.Sleeps();
    EXPECT_EQ(Sim::GetCycle() - 10, sleeps.size());
    for (uint32_t ms : sleeps)
        EXPECT_EQ(20u, ms);
}

TEST_F(SimTest, WithoutAGameCyclesAdvanceAndEachCommitsAnEmptyPacket) {
    StartStepped();
    for (int i = 0; i < 5; ++i)
        clock.Step();
    EXPECT_EQ(6u, Sim::GetCycle());
    EXPECT_EQ(std::vector<bool>(6, false), DrainPackets());
    EXPECT_FALSE(Sim::IsGameStarted());
}

TEST_F(SimTest, MessagesPauseResumeNewGameAndStart) {
    StartStepped();
    const int ping = 7;
    Sim::PostMessage(SIM_MSG_PING, NewMessageBlock(&ping), sizeof ping, 1);
    Post(99);
    clock.Step();
    EXPECT_FALSE(Sim::IsGameStarted());

    // A new game without a payload is built but waits for its start.
    Post(SIM_MSG_NEW_GAME);
    clock.Step();
    EXPECT_FALSE(Sim::IsGameStarted());
    Post(SIM_MSG_START_GAME);
    ASSERT_TRUE(clock.StepUntil(Sim::IsGameStarted));

    Post(SIM_MSG_PAUSE);
    ASSERT_TRUE(clock.StepUntil(Sim::IsPaused));
    const uint32_t frozen = Sim::GetCycle();
    for (int i = 0; i < 5; ++i)
        clock.Step();
    EXPECT_EQ(frozen, Sim::GetCycle());
    // A paused game still sends frames of the frozen world.
    DrainPackets();
    clock.Step();
    const std::vector<bool> frames = DrainPackets();
    ASSERT_EQ(1u, frames.size());
    EXPECT_TRUE(frames[0]);

    Post(SIM_MSG_RESUME);
    ASSERT_TRUE(clock.StepUntil([] { return !Sim::IsPaused(); }));
    ASSERT_TRUE(clock.StepUntil([&] { return Sim::GetCycle() > frozen + 2; }));

    // Two players, the local one second: the game is rebuilt and waits.
    const int args[3] = {2, 1, -1};
    Sim::PostMessage(SIM_MSG_NEW_GAME, NewMessageBlock(args, 3), sizeof args, 3);
    ASSERT_TRUE(clock.StepUntil([] { return !Sim::IsGameStarted(); }));
    EXPECT_EQ(1u, Sim::GetCycle()); // counted afresh from the reset
    Post(SIM_MSG_START_GAME);
    EXPECT_TRUE(clock.StepUntil(Sim::IsGameStarted));
}

TEST_F(SimTest, TheMusicStartsWithTheGameAndPausesWithIt) {
    StartStepped();
    StartGame();
    ASSERT_NE(nullptr, TheMusicManager());
    ASSERT_NE(nullptr, TheMusicAI());
    // The music AI asks for a song in the game's first cycles.
    ASSERT_TRUE(clock.StepUntil([] { return TheMusicAI()->IsMusicOn(); }));
    EXPECT_FALSE(TheMusicManager()->IsPaused());
    Post(SIM_MSG_PAUSE);
    ASSERT_TRUE(clock.StepUntil(Sim::IsPaused));
    EXPECT_TRUE(TheMusicManager()->IsPaused());
    Post(SIM_MSG_PAUSE); // paused again: no harm
    clock.Step();
    Post(SIM_MSG_RESUME);
    ASSERT_TRUE(clock.StepUntil([] { return !Sim::IsPaused(); }));
    EXPECT_FALSE(TheMusicManager()->IsPaused());
}

TEST_F(SimTest, EverySecondToggleSavesTheGameStateOnce) {
    StartStepped();
    StartGame();
    // The first toggle saves, the second does not.
    Post(SIM_MSG_TOGGLE_DEBUG);
    ASSERT_TRUE(clock.StepUntil([] { return plat::FileExists("vcrfiles/record00.sav"); }));
    Post(SIM_MSG_TOGGLE_DEBUG);
    for (int i = 0; i < 20; ++i)
        clock.Step();
    EXPECT_FALSE(plat::FileExists("vcrfiles/record01.sav"));

    // A 4-byte count of the bytes that follow, then the multiverse's state.
    std::ifstream file("vcrfiles/record00.sav", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 4u);
    uint32_t count;
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(bytes.size() - 4, count);

    Post(SIM_MSG_TOGGLE_DEBUG);
    EXPECT_TRUE(clock.StepUntil([] { return plat::FileExists("vcrfiles/record01.sav"); }));
}

TEST_F(SimTest, SavesFoundOnDiskAreNumberedAndANewSaveTakesTheFirstFreeNumber) {
    std::filesystem::create_directories("vcrfiles");
    std::ofstream("vcrfiles/record00.sav") << "x";
    std::ofstream("vcrfiles/RECORD03.SAV") << "x"; // found ignoring case
    StartStepped();
    ASSERT_EQ(2, Sim::GetRecordCount());
    EXPECT_EQ(0, Sim::GetRecordNumber(0));
    EXPECT_EQ(3, Sim::GetRecordNumber(1));
    StartGame();
    Post(SIM_MSG_TOGGLE_DEBUG);
    EXPECT_TRUE(clock.StepUntil([] { return plat::FileExists("vcrfiles/record01.sav"); }));
}

TEST_F(SimTest, WithAllHundredSavesTakenTheLastIsOverwritten) {
    std::filesystem::create_directories("vcrfiles");
    for (int n = 0; n < 100; ++n)
        std::ofstream("vcrfiles/record" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".sav") << "x";
    StartStepped();
    StartGame();
    Post(SIM_MSG_TOGGLE_DEBUG);
    EXPECT_TRUE(clock.StepUntil([] { return std::filesystem::file_size("vcrfiles/record99.sav") > 1; }));
    EXPECT_EQ(1u, std::filesystem::file_size("vcrfiles/record98.sav"));
}

TEST_F(SimTest, ResetsCountModuloMaxResetsAndRestartTheGame) {
    settings.SetInt(SETTING_MaxResets, 3);
    StartStepped();
    StartGame();
    unsigned count = 0;
    for (unsigned expected : {1u, 2u, 0u, 1u}) {
        Post(SIM_MSG_RESET);
        ASSERT_TRUE(clock.StepUntil([&] { return Sim::GetResetCount() != count; }));
        count = Sim::GetResetCount();
        EXPECT_EQ(expected, count);
        EXPECT_TRUE(Sim::IsGameStarted());
        EXPECT_LE(Sim::GetCycle(), 1u);
    }
}

// The target keys remember their last picks for the next press; a reset
// starts them afresh, as the program's start does: the picks named things
// of the old game.
TEST_F(SimTest, AResetStartsTheTargetKeysAfresh) {
    struct Restore {
        ~Restore() {
            TargetCycleMemory::Reset();
            TargetCycleMemory::command = TargetCycleMemory::TARGET_NEXT;
        }
    } restore;
    settings.SetInt(SETTING_MaxResets, 3);
    StartStepped();
    StartGame();
    // As two presses of the previous-target key leave it, between cycles.
    TargetCycleMemory::SetCommand(TargetCycleMemory::TARGET_PREVIOUS);
    TargetCycleMemory::previous[0] = ObjId(40);
    TargetCycleMemory::previous[1] = ObjId(41);
    Post(SIM_MSG_RESET);
    ASSERT_TRUE(clock.StepUntil([] { return Sim::GetResetCount() == 1; }));
    EXPECT_EQ(nullId, TargetCycleMemory::previous[0]);
    EXPECT_EQ(nullId, TargetCycleMemory::previous[1]);
    EXPECT_NE(int(TargetCycleMemory::TARGET_PREVIOUS), TargetCycleMemory::command)
        << "the next press of the previous-target key starts a new cycle";
}

// What the simulation tells the interface, noted from its thread.
std::mutex noticesLock;
std::vector<int> notices;
void NoteNotice(int type, intptr_t param1, int, int count) {
    {
        std::lock_guard<std::mutex> lock(noticesLock);
        notices.push_back(type);
    }
    // The blocks of the notices are the receiver's to free, as the queue does.
    if (param1 && count > 1)
        ::operator delete[](reinterpret_cast<void*>(param1));
    else if (param1)
        ::operator delete(reinterpret_cast<void*>(param1));
}
std::vector<int> Notices() {
    std::lock_guard<std::mutex> lock(noticesLock);
    return notices;
}
struct NoticeCatcher {
    NoticeCatcher() {
        notices.clear();
        InputReceivers::SetAppPoster(&NoteNotice);
    }
    ~NoticeCatcher() {
        InputReceivers::SetAppPoster(nullptr);
        notices.clear();
    }
};

// A reset, by the player's key or by the idle time of playback, drops the
// old game with any resurrection it had due: the interface hears that the
// player lives, so that the red of a death does not stay over the new game.
// The notices of a game started, then reset by the key or, in playback, by
// the idle time.
std::vector<int> NoticesOfAReset(SimTest& test, bool idle) {
    NoticeCatcher catcher;
    test.settings.SetPlaybackMode(idle);
    test.settings.SetInt(SETTING_MaxResets, 100);
    test.StartStepped();
    test.StartGame();
    EXPECT_EQ(0, std::count(notices.begin(), notices.end(), int(APP_MSG_PLAYER_ALIVE)));
    if (!idle)
        SimTest::Post(SIM_MSG_RESET);
    EXPECT_TRUE(test.clock.StepUntil([] { return Sim::GetResetCount() == 1; }));
    // The thread ends before the catcher goes: nothing is posted to it after.
    test.clock.StopStepping();
    Sim::KillThread();
    return Notices();
}

TEST_F(SimTest, TheResetKeyTellsTheInterfaceThatThePlayerLives) {
    const std::vector<int> seen = NoticesOfAReset(*this, false);
    EXPECT_NE(std::find(seen.begin(), seen.end(), int(APP_MSG_PLAYER_ALIVE)), seen.end());
}

TEST_F(SimTest, TheIdleResetOfPlaybackTellsTheInterfaceThatThePlayerLives) {
    const std::vector<int> seen = NoticesOfAReset(*this, true);
    EXPECT_NE(std::find(seen.begin(), seen.end(), int(APP_MSG_PLAYER_ALIVE)), seen.end());
}

// The end-of-run summary counts the cycles of every game the run played, not
// only the last one's; cycles before the first game and paused ones are none.
TEST_F(SimTest, TheCyclesSimulatedCountEveryGameOfTheRun) {
    settings.SetInt(SETTING_MaxResets, 3);
    StartStepped();
    for (int i = 0; i < 4; ++i)
        clock.Step();
    EXPECT_EQ(0u, Sim::GetCyclesSimulated()) << "no game yet";
    StartGame();
    ASSERT_TRUE(clock.StepUntil([] { return Sim::GetCycle() >= 20; }));
    const uint64_t firstGame = Sim::GetCyclesSimulated();
    EXPECT_GE(firstGame, 15u);
    Post(SIM_MSG_RESET);
    ASSERT_TRUE(clock.StepUntil([] { return Sim::GetResetCount() == 1; }));
    ASSERT_TRUE(clock.StepUntil([] { return Sim::IsGameStarted() && Sim::GetCycle() >= 10; }));
    EXPECT_GE(Sim::GetCyclesSimulated(), firstGame + 9);
    EXPECT_GT(Sim::GetCyclesSimulated(), uint64_t(Sim::GetCycle()) + 10);

    Post(SIM_MSG_PAUSE);
    ASSERT_TRUE(clock.StepUntil(Sim::IsPaused));
    const uint64_t paused = Sim::GetCyclesSimulated();
    for (int i = 0; i < 5; ++i)
        clock.Step();
    EXPECT_EQ(paused, Sim::GetCyclesSimulated());
}

TEST_F(SimTest, MaxResetsZeroKeepsTheCountAtZero) {
    StartStepped();
    Post(SIM_MSG_RESET);
    Post(SIM_MSG_RESET);
    ASSERT_TRUE(clock.StepUntil(Sim::IsGameStarted));
    EXPECT_EQ(0u, Sim::GetResetCount());
}

// A reset before any game has no multiverse to ask whether it is networked:
// it starts a game instead of failing.
TEST_F(SimTest, AResetBeforeTheFirstGameStartsOne) {
    StartStepped();
    Post(SIM_MSG_RESET);
    EXPECT_TRUE(clock.StepUntil(Sim::IsGameStarted, 5));
}

// Home in a network game: the other programs play on in the one game, so
// the reset is refused. It is not counted (the count places the next game's
// fighter), and it is not left standing for the game this program builds
// next, which it would start, and start again, at once.
TEST_F(SimTest, AResetInANetworkGameIsRefusedAndLeftForNoLaterGame) {
    settings.SetInt(SETTING_MaxResets, 3);
    StartStepped();
    auto exchange = std::make_unique<LoopbackExchange>(1);
    const int args[3] = {2, 0, -1};
    Sim::PostMessage(SIM_MSG_NEW_GAME, NewMessageBlock(args, 3), sizeof args, 3);
    Post(SIM_MSG_START_GAME);
    Post(SIM_MSG_RESET);
    for (int i = 0; i < 5; ++i)
        clock.Step();
    EXPECT_TRUE(Sim::IsGameStarted()) << "the game goes on";
    EXPECT_EQ(0u, Sim::GetResetCount());
    // The other player leaves; the network game stops.
    exchange.reset();
    ASSERT_TRUE(clock.StepUntil([] { return !Sim::IsGameStarted(); }));
    Post(SIM_MSG_RESET);
    clock.Step();
    EXPECT_EQ(0u, Sim::GetResetCount());

    // A game of this program alone is built, and waits for its start.
    Post(SIM_MSG_NEW_GAME);
    for (int i = 0; i < 5; ++i)
        clock.Step();
    EXPECT_FALSE(Sim::IsGameStarted()) << "a reset of the network game started the next one";
    EXPECT_EQ(0u, Sim::GetResetCount());
}

// A reset taken in the pass that builds a network game (the network game
// refuses it as soon as it stands) does not start the game after it either.
TEST_F(SimTest, AResetTakenWithTheBuildingOfANetworkGameGoesWithIt) {
    StartStepped();
    auto exchange = std::make_unique<LoopbackExchange>(1);
    Post(SIM_MSG_RESET);
    const int args[3] = {2, 0, -1};
    Sim::PostMessage(SIM_MSG_NEW_GAME, NewMessageBlock(args, 3), sizeof args, 3);
    clock.Step();
    EXPECT_FALSE(Sim::IsGameStarted());
    exchange.reset();
    Post(SIM_MSG_NEW_GAME);
    for (int i = 0; i < 5; ++i)
        clock.Step();
    EXPECT_FALSE(Sim::IsGameStarted()) << "the reset started the game after the network game";
}

// In playback mode the menus count as idle too: after 960 cycles the game
// starts by itself instead of failing on the missing multiverse.
TEST_F(SimTest, PlaybackModeStartsAGameAfterAMinuteInTheMenus) {
    settings.SetPlaybackMode(true);
    StartStepped();
    uint32_t lastCycle = 0;
    ASSERT_TRUE(clock.StepUntil([&] {
        if (Sim::IsGameStarted())
            return true;
        lastCycle = Sim::GetCycle();
        return false;
    }));
    EXPECT_EQ(961u, lastCycle);
}

// The cycle of the idle reset in playback mode after a flight axis held at
// `value` while the game runs.
uint32_t IdleResetCycle(SimTest& test, double value) {
    test.settings.SetPlaybackMode(true);
    test.settings.SetInt(SETTING_MaxResets, 100);
    test.StartStepped();
    test.StartGame();
    const uint32_t started = Sim::GetCycle();
    EXPECT_TRUE(test.clock.StepUntil([&] { return Sim::GetCycle() >= started + 100; }));
    SimTest::PostInput(GIE_PITCH, value);
    uint32_t last = 0;
    EXPECT_TRUE(test.clock.StepUntil([&] {
        if (Sim::GetResetCount() == 1)
            return true;
        last = Sim::GetCycle();
        return false;
    }));
    return last - started;
}

// The game's start counts as activity: the reset comes 960 cycles later.
TEST_F(SimTest, AFlightAxisNearTheCentreIsNoActivity) { EXPECT_EQ(960u, IdleResetCycle(*this, 0.05)); }

TEST_F(SimTest, AFlightAxisMovedIsActivity) { EXPECT_GE(IdleResetCycle(*this, -0.1), 1060u); }

TEST_F(SimTest, NoStalePacketIsShownAsANewFrameAfterAGameEnds) {
    StartStepped();
    StartGame();
    for (int i = 0; i < 40; ++i) {
        clock.Step();
        DrainPackets();
    }
    // A new game ends the running one; the next waits for its start.
    Post(SIM_MSG_NEW_GAME);
    ASSERT_TRUE(clock.StepUntil([] { return !Sim::IsGameStarted(); }));
    DrainPackets();
    for (int i = 0; i < 20; ++i) {
        clock.Step();
        for (bool frame : DrainPackets())
            EXPECT_FALSE(frame) << "a packet of the ended game came again";
    }
}

TEST_F(SimTest, AFilledPacketCarriesTheObserverAndThePlayersRegion) {
    StartStepped();
    StartGame();
    DrainPackets();
    clock.StepUntil([] { return MeridaneApp::frameBuffers.ReadableCount() > 0; });
    BufferManager& buffers = MeridaneApp::frameBuffers;
    GameSimPacket* packet = buffers.TakeReadPacket();
    RiffDataBuffer& data = *packet->data;
    ASSERT_TRUE(data.FindFirstChunk(CHUNK_OBSERVER));
    data.BeginReadChunk(CHUNK_OBSERVER);
    ObjId observer(7);
    data.Read(observer);
    EXPECT_FALSE(observer.IsNull()); // the player's fighter, made in the game's first cycle
    data.EndReadChunk();
    ASSERT_TRUE(data.FindNextChunk(CHUNK_REGION));
    data.BeginReadChunk(CHUNK_REGION);
    ASSERT_TRUE(data.FindFirstSubChunk(CHUNK_REGION_OBJECTS));
    data.BeginReadChunk(CHUNK_REGION_OBJECTS);
    int region = -1;
    data.Read(region);
    EXPECT_EQ(54, region); // the first start slot of a combat game
    data.EndReadChunk();
    EXPECT_FALSE(data.FindFirstSubChunk(CHUNK_REGION_HEADER));
    data.EndReadChunk();
    EXPECT_TRUE(data.FindFirstChunk(CHUNK_COCKPIT));
    buffers.ReleaseReadPacket(packet);
}

TEST_F(SimTest, NoUniverseStaysCurrentOnceAFramePacketIsWritten) {
    StartStepped();
    StartGame();
    DrainPackets();
    // As the phases leave it; the thread is held in a sleep meanwhile.
    TheMultiverse().SelectLocalUniverse();
    ASSERT_EQ(&TheLocalUniverse(), TheCurrentUniversePtr());
    ASSERT_TRUE(clock.StepUntil([] { return MeridaneApp::frameBuffers.ReadableCount() > 0; }));
    EXPECT_EQ(nullptr, TheCurrentUniversePtr());
    DrainPackets();
}

// The things and regions raise the counters during the phases (as the test
// does here while the thread is held); the cycle's statistics show and reset
// them. The collision counts add up until the rings start at cycle 101.
TEST_F(SimTest, TheCycleStatisticsResetTheCountersTheyShow) {
    EXPECT_EQ(&SimCounters::numAxisTests, &Sim::numAxisTests); // one set of counters
    StartStepped();
    StartGame();
    const auto raise = [] {
        Sim::componentUpdateCount += 3;
        Sim::transformUpdateCount += 2;
        Sim::numAxisTests += 5;
        Sim::numAxisHits += 4;
        Sim::numObjectHits += 1;
    };
    raise();
    const uint32_t start = Sim::GetCycle();
    ASSERT_TRUE(clock.StepUntil([start] { return Sim::GetCycle() == start + 2; }));
    EXPECT_EQ(0, Sim::componentUpdateCount);
    EXPECT_EQ(0, Sim::transformUpdateCount);
    // The collision counters run on (the melee's own collisions add to them).
    EXPECT_LE(5, Sim::numAxisTests);
    EXPECT_LE(4, Sim::numAxisHits);
    EXPECT_LE(1, Sim::numObjectHits);

    ASSERT_TRUE(clock.StepUntil([] { return Sim::GetCycle() == 102; }));
    raise();
    ASSERT_TRUE(clock.StepUntil([] { return Sim::GetCycle() == 104; }));
    EXPECT_EQ(0, Sim::componentUpdateCount);
    EXPECT_EQ(0, Sim::numAxisTests);
    EXPECT_EQ(0, Sim::numAxisHits);
    EXPECT_EQ(0, Sim::numObjectHits);
}

TEST_F(SimTest, OnlyTheSimulationThreadMayUseTheMultiverse) {
    StartStepped();
    EXPECT_EQ(nullptr, Sim::GetMultiverse()); // none yet: any thread may ask
    StartGame();
    EXPECT_ASSERTION(Sim::GetMultiverse(), "TheThreadLibrary().GetSimThreadID() == GetCurrentThreadId()");
}

TEST_F(SimTest, KillThreadFlushesThePacketsAndEndsTheThread) {
    StartStepped();
    StartGame();
    for (int i = 0; i < 10; ++i)
        clock.Step();
    clock.StopStepping();
    Sim::KillThread();
    EXPECT_FALSE(Sim::IsThreadRunning());
    EXPECT_TRUE(TheThreadLibrary().IsSimThreadTerminated());
    EXPECT_NE(std::string::npos, RecentDebugTrace().find("RenderBufferPackets destroyed"));
}

} // namespace

namespace {

// How many keys of initial states name a thing now.
int KeysInUse() {
    int keys = 0;
    for (int key = 1; key < 65536; ++key)
        keys += AbstractThing::LookupSuperiorKey(uint16_t(key)) == nullId ? 0 : 1;
    return keys;
}

// Two simulations one after the other in one process, as a test program
// runs them: the first builds a game of one player and ends, leaving its
// keys; the second's first game, of two players, numbers its things in
// other ids. It builds its keyed things under its own ids (the simulation
// thread would otherwise fail its check and take the process down).
TEST_F(SimTest, ASimulationsFirstGameBuildsItsKeyedThingsAfterAnotherSimulationsGame) {
    StartStepped();
    StartGame();
    ASSERT_TRUE(clock.StepUntil([] { return KeysInUse() > 0; }));
    const int keys = KeysInUse();
    clock.StopStepping();
    Sim::KillThread();
    sim.reset();

    // The second program's simulation registers its thread afresh.
    ScopedThreadRegistrations second{ScopedThreadRegistrations::Start::Empty};
    StartStepped();
    const int args[3] = {2, 0, -1};
    Sim::PostMessage(SIM_MSG_NEW_GAME, NewMessageBlock(args, 3), sizeof args, 3);
    Post(SIM_MSG_START_GAME);
    ASSERT_TRUE(clock.StepUntil(Sim::IsGameStarted));
    for (int i = 0; i < 5; ++i)
        clock.Step();
    EXPECT_EQ(keys, KeysInUse());
    // Ended while its registration stands.
    clock.StopStepping();
    Sim::KillThread();
    sim.reset();
}

} // namespace
