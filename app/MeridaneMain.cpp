// The program's entry point. There is no command line: everything comes from
// the INI files and the data of the working directory (the game directory).
#include "app/ApplicationSettings.h"
#include "foundation/MemoryManager.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/Timer.h"
#include "foundation/Trace.h"
#include "platform/sys/Log.h"

namespace {

// Built before every other static object and destroyed after them all, so
// that its leak report sees the whole run.
MemoryManager theMemoryManager __attribute__((init_priority(101)));

// The application's static state, built during static initialisation and
// taken down in reverse at exit: the platform's diagnostics routed into the
// debug trace, the settings table (read from Meridane.ini, saved back when
// it goes), and the application thread's registration.
struct ApplicationStatics {
    ApplicationSettings settings;

    ApplicationStatics() {
        plat::SetLogSink([](const char* line) { DebugTrace("%s", line); });
        ApplicationSettings::Install(&settings);
        TheThreadLibrary().RegisterAppThread();
    }
    ~ApplicationStatics() {
        CloseDumpFile();
        ApplicationSettings::Install(nullptr);
    }
};

ApplicationStatics statics;

} // namespace

int main() {
    Trace(TRACE_APP, "Meridane started\n");
    Dump("Meridane started, real time %u ms\n", unsigned(RealTime().GetTime()));
    TheApplicationSettings().Save();
    DebugTrace("ExitInstance()\n");
    return 0;
}
