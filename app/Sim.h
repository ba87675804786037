#pragma once
// The simulation thread: runs the game in fixed 62 ms cycles. Each cycle it
// drains its message queue, runs the phases of the multiverse and of the
// sound and music managers, fills one frame packet for the render loop and
// sleeps to the next 62 ms boundary counted from its start time. It builds and
// tears down games, saves the game state on request, and in playback mode
// restarts the game when nobody plays.
#include <atomic>
#include <cstdint>

#include "foundation/ThreadMessageTypes.h"
#include "sim/SimCounters.h"

class Multiverse;
struct GameSimPacket;
class RiffDataBuffer;
class ThreadQueue;
struct GenericInputEvent;
namespace plat {
class Thread;
class Window;
} // namespace plat

// The cycle statistics (componentUpdateCount, numAxisTests, ...) come from
// SimCounters; ShowCycleStats puts them on the overlay and resets them.
class Sim : public SimCounters {
public:
    static constexpr uint32_t CYCLE_MS = 62;
    // Cycles without activity after which playback mode restarts the game.
    static constexpr uint32_t IDLE_RESET_CYCLES = 960;
    static constexpr int MAX_RECORD_FILES = 100;

    // Creates the thread suspended and the queue; one Sim exists at a time.
    Sim();
    ~Sim();
    Sim(const Sim&) = delete;
    Sim& operator=(const Sim&) = delete;

    // Render thread: resumes the thread and returns once it runs.
    static void StartThread(plat::Window* window);
    // Render thread: asks the thread to end and waits until it has.
    static void KillThread();
    // Any thread; the block of param1 belongs to the message.
    static void PostMessage(int type, intptr_t param1, int param2, int param3);

    // Only the simulation thread may use the multiverse.
    static Multiverse* GetMultiverse();
    static void SetMultiverse(Multiverse* multiverse);

    static bool GetCurrentVcrNumber(int* number);
    static unsigned GetResetCount() { return resetCount; }
    static void ResetIdleTimer() { lastInputCycle = cycle; }
    // A player (or a playback) is active in this cycle.
    static void MarkActivity() { lastInputCycle = cycle; }
    // The record switch, set from the toggle at the start of each cycle. A
    // recording begins at the save it is played back from: while that save
    // waits for a cycle at which it can be made, nothing is recorded.
    static bool IsRecording() { return recording && !saveRequested; }

    // The game's life, on the simulation thread.
    static void NewGame(int numPlayers, int localPlayerNum, int config);
    static void StartGame();
    static void ResetGame();
    static void SaveGame(const char* fileName);
    static void FindRecordFiles();
    // The renderer's frame packet of the world for this cycle: the local
    // player's observed ship, the world's extra data, the player's space
    // region and the cockpit.
    static void FillFramePacket(Multiverse& world, RiffDataBuffer* data);

    // State for the debug overlay and tests.
    static uint32_t GetCycle() { return cycle; }
    // Cycles that ran a game, over every game of this run (the cycle
    // counter above starts afresh with each game); the end-of-run summary.
    static uint64_t GetCyclesSimulated() { return cyclesSimulated; }
    // Things in the local universe when the thread last ended.
    static int GetObjectCountAtEnd() { return objectCountAtEnd; }
    static bool IsGameStarted() { return gameStarted; }
    // A network game stopped for good: its time ran out or a player left.
    static bool IsNetworkGameOver() { return networkGameOver; }
    static bool IsPaused() { return paused; }
    static bool IsThreadRunning() { return threadRunning; }
    static int GetRecordCount() { return recordCount; }
    static int GetRecordNumber(int i) { return recordNumbers[i]; }

private:
    static void ThreadProc();
    static void RunCycle(int* wait, int* busy, int* slack);
    static void RunPhases(int slack, int* busy, GameSimPacket* packet, bool* packetHeld);
    static void ProcessQueue();
    static void HandleMessage(int type, intptr_t param1, int param2);
    static void PauseSound();
    static void ResumeSound();
    static void SleepFor(int ms);
    static void ShowCycleStats(int busy);
    static bool IsActivity(const GenericInputEvent& event);
    static bool AutoStartAllowed();
    static void ReleaseGame();

    static plat::Thread* thread;
    static ThreadQueue* threadQueue;
    static Multiverse* multiverse;
    static plat::Window* mainWindow;
    static uint32_t startTime;
    static uint32_t cycle;
    static std::atomic<uint64_t> cyclesSimulated;
    static uint32_t lastInputCycle;
    // The player's input events of every game of this run, and the last.
    static uint32_t inputsTaken;
    static int lastInputGie;
    static bool lastInputPressed;
    static bool gameStarted;
    static bool paused;
    static std::atomic<bool> stopRequested;
    static std::atomic<bool> threadRunning;
    static std::atomic<bool> networkGameOver;
    static bool unpaced;
    static bool autoStartRequested;
    static bool saveRequested;
    static bool saveTrigger;
    static bool lastSaveTrigger;
    static bool recording;
    static unsigned resetCount;
    static int objectCountAtEnd;
    static int recordNumbers[MAX_RECORD_FILES];
    static int recordCount;
    static int recordIndex;
};

// The one Sim; asserts that it exists.
Sim* TheSim();
