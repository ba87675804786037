#pragma once
// The simulation's messages to the application thread: the heads-up table of
// the models to load (APP_MSG_HEADS_UP) and the scores at game over
// (APP_MSG_PLAYER_RECORDS). They go through the posting seam the shell
// installs (InputReceivers); without an application thread (tests, tools)
// nothing is posted.
#include <cstddef>

namespace AppNotices {

// Hands a copy of the bytes to the application thread, in a block that the
// receiving queue frees as a block of `count` elements.
void Post(int type, const void* bytes, size_t byteCount, int size, int count);

} // namespace AppNotices
