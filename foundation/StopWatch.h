#pragma once
// An accumulating millisecond stopwatch over the platform clock.
#include "foundation/TimeValues.h"

class StopWatch {
public:
    StopWatch() = default;

    void Start();
    void Stop();
    // Zero elapsed; a running watch keeps running from now.
    void Reset();
    Msecs Elapsed();
    bool IsRunning() const { return start.IsValid(); }

private:
    // Reads the clock once, so that successive Elapsed() intervals add up.
    void Update();

    Msecs start;               // valid while running
    Msecs elapsed = ZERO_MSECS; // finished intervals plus the running one
};
