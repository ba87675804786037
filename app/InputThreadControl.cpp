/*
 * Forwards the application's start, stop and message calls to User unchanged, so that callers need
 * not include its header.
 */
#include "app/InputThreadControl.h"

#include "app/input/User.h"
#include "foundation/Trace.h"

void StartInputThread(plat::Window* window) {
    DebugTrace("Activating User thread...\n");
    User::StartThread(window);
}

void KillInputThread() { User::KillThread(); }

void PostToInputThread(int type, int param1, int param2, int param3) {
    User::PostMessage(type, param1, param2, param3);
}
