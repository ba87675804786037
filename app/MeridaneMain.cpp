// The program's entry point. There is no command line: everything comes from
// the INI files and the data of the working directory (the game directory).
#include "app/ApplicationSettings.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/Timer.h"
#include "foundation/Trace.h"

namespace {

// The application's static state, built during static initialisation in
// this order and taken down in reverse at exit: the settings table (read
// from Meridane.ini, saved back when it goes), then the application thread's
// registration.
struct ApplicationStatics {
    ApplicationSettings settings;

    ApplicationStatics() {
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
