/*
 * Scales differences between nanosecond counts to milliseconds, so 2,500,000 counts read as 2.5;
 * construction starts the first interval, and Start begins a new one.
 */
#include "foundation/PerformanceClock.h"

#include "platform/sys/Clock.h"

namespace {
// The platform's performance counter counts nanoseconds.
constexpr double kCounterFrequency = 1e9;
} // namespace

PerformanceClock::PerformanceClock() : msPerCount(1000.0 / kCounterFrequency) { Start(); }

void PerformanceClock::Start() { startTime = plat::PerformanceNanos(); }

double PerformanceClock::ElapsedMs() const { return double(plat::PerformanceNanos() - startTime) * msPerCount; }
