/*
 * Folds the time since start into elapsed at each query or stop; an invalid start marks a watch
 * that is not running.
 */
#include "foundation/StopWatch.h"

#include "platform/sys/Clock.h"

namespace {
Msecs Now() { return Msecs(int(plat::TimeGetTime())); }
} // namespace

void StopWatch::Start() {
    ASSERT(!IsRunning());
    start = Now();
}

void StopWatch::Stop() {
    if (!IsRunning())
        return;
    // Comes before the start is invalidated, because the last interval is measured from it.
    Update();
    start.SetInvalid();
}

void StopWatch::Reset() {
    if (IsRunning())
        start = Now();
    elapsed = ZERO_MSECS;
}

Msecs StopWatch::Elapsed() {
    if (IsRunning())
        Update();
    return elapsed;
}

void StopWatch::Update() {
    ASSERT(IsRunning());
    Msecs now = Now();
    elapsed += now - start;
    start = now;
}
