#pragma once
// The program-wide real-time clock: milliseconds since its first use.
#include <cstdint>

#include "foundation/Singleton.h"

class Timer : public Singleton {
public:
    static Timer& Instance();

    // Milliseconds since the timer started, wrapping like the platform clock.
    uint32_t GetTime() const;
    // Makes GetTime() answer `t` now and run on from there, for every user.
    void SetTime(int t);

private:
    Timer();
    uint32_t start;
};

// The accessor every caller uses.
inline Timer& RealTime() { return Timer::Instance(); }
