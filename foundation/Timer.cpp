#include "foundation/Timer.h"

#include "platform/sys/Clock.h"

Timer::Timer() : start(plat::TimeGetTime()) {}

Timer& Timer::Instance() {
    // Deleted by the singleton manager at exit.
    static Timer* timer = new Timer;
    return *timer;
}

uint32_t Timer::GetTime() const { return plat::TimeGetTime() - start; }

void Timer::SetTime(int t) { start = plat::TimeGetTime() - uint32_t(t); }
