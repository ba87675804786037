#pragma once
// The input thread as the application starts, stops and reaches it. Kept in a
// file of its own: the input thread's message names and the player record's
// notice names overlap, so no file includes both headers.
namespace plat {
class Window;
}

void StartInputThread(plat::Window* window);
void KillInputThread();
// The player records' notices for the input thread.
void PostToInputThread(int type, int param1, int param2, int param3);
