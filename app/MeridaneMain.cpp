// The program's entry point. There is no command line: everything comes from
// the INI files and the data of the working directory (the game directory).
#include "foundation/Trace.h"

int main() {
    DebugTrace("Meridane starting\n");
    return 0;
}
