#pragma once
// Where the input thread's messages go: the application manager's queue on
// the render thread and the simulation's queue. Their owners install their
// post operations (the application object's and the simulation's
// PostMessage) when they start; the input devices post through these, and so
// do the layers below the shell, which cannot name the queues' owners. The
// data block of `param1` belongs to the message, as with every thread queue.
#include <cstdint>

#include "foundation/ThreadMessageTypes.h"

namespace InputReceivers {

using PostFunction = void (*)(int type, intptr_t param1, int param2, int param3);

// Null removes the receiver; posting to a missing receiver is an assertion.
void SetAppPoster(PostFunction post);
void SetSimPoster(PostFunction post);

void PostToApp(int type, intptr_t param1, int param2, int param3);
// Whether an application thread takes messages (none in tests and tools).
bool HasAppPoster();
void PostToSim(int type, intptr_t param1, int param2, int param3);
// Whether a simulation takes messages (none in most tests and tools).
bool HasSimPoster();

} // namespace InputReceivers
