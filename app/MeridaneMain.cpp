// The program's entry point. There is no command line: everything comes from
// the INI files and the data of the working directory (the game directory);
// started elsewhere, the program moves to the game directory beside it.
#include <csignal>

#include "ai/AICommandControllers.h"
#include "ai/AIConstants.h"
#include "ai/behaviors/ShipBehaviorPrototypes.h"
#include "ai/controllers/AIShipControllers.h"
#include "ai/strategies/SimpleStrategies.h"
#include "ai/tasks/ShipTaskPrototypes.h"
#include "app/GameDirectory.h"
#include "app/MeridaneApp.h"
#include "app/MessageWindow.h"
#include "app/Sim.h"
#include "foundation/ApplicationSettings.h"
#include "foundation/AssertReporter.h"
#include "foundation/MemoryManager.h"
#include "foundation/Timer.h"
#include "foundation/Trace.h"
#include "platform/sys/Log.h"
#include "platform/sys/MessageBox.h"

namespace {

// Before anything else runs, SDL and every thread included: a write to a
// socket or pipe whose reader has gone fails with EPIPE where it is made
// instead of killing the program without a word. libxcb writes to the X
// server with a plain writev, so a display lost between its poll and its
// write would otherwise end the game by SIGPIPE before the X library could
// say that the display was lost; the trace on a closed stderr and a
// checksum file on a FIFO whose reader left are the same case.
struct BrokenPipesReportedNotFatal {
    BrokenPipesReportedNotFatal() { std::signal(SIGPIPE, SIG_IGN); }
} brokenPipesReportedNotFatal __attribute__((init_priority(101)));

// Then, before anything opens a file: the working directory is the
// game directory from here on.
struct GameDirectoryEntered {
    GameDirectoryEntered() { EnterGameDirectory(); }
} gameDirectoryEntered __attribute__((init_priority(101)));

// Built before every other static object but the one above and destroyed after
// them all, so that its leak report sees the whole run.
MemoryManager theMemoryManager __attribute__((init_priority(101)));

// The application's static state, built during static initialisation and
// taken down in reverse at exit: the platform's diagnostics routed into the
// debug trace and the settings table (read from Meridane.ini, saved back when
// it goes).
struct ApplicationStatics {
    ApplicationSettings settings;

    ApplicationStatics() {
        plat::SetLogSink([](const char* line) { DebugTrace("%s", line); });
        // Where the system's box cannot be shown, the program draws its own.
        plat::SetMessageBoxFallback(&ShowMessageWindow);
        ApplicationSettings::Install(&settings);
    }
    ~ApplicationStatics() {
        CloseDumpFile();
        ApplicationSettings::Install(nullptr);
    }
};

// In this order: the settings before the simulation (which looks for its
// saves) and the application object (which registers this thread).
ApplicationStatics statics;
Sim theSim;
MeridaneApp theApp;

// The render loop ends at its next pass; an assertion box that holds it
// (or the system's box) is answered, so that the program still ends.
void OnTerminationSignal(int) {
    RequestAssertBoxExit();
    MeridaneApp::RequestFinish();
}

} // namespace

int main() {
    std::signal(SIGINT, OnTerminationSignal);
    std::signal(SIGTERM, OnTerminationSignal);
    Trace(TRACE_APP, "Meridane started\n");
    Dump("Meridane started, real time %u ms\n", unsigned(RealTime().GetTime()));
    // The AI's tuning, before any AI object exists.
    aiConstants.Read();
    // The commanders' controllers and the mission, before any game is made.
    RegisterCommandControllers();
    // The behaviour prototypes, before the first game copies their lists.
    RegisterShipBehaviors();
    // The ship tasks' and the simple strategies' prototypes.
    RegisterShipTasks();
    RegisterSimpleStrategies();
    // The ships' computer pilots and the strategies they install.
    RegisterShipControllers();
    if (!theApp.InitInstance())
        return theApp.ExitInstance();
    return theApp.Run();
}
