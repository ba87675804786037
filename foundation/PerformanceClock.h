#pragma once
// High-resolution interval clock for timing the simulation's phases.
#include <cstdint>

class PerformanceClock {
public:
    PerformanceClock();
    void Start();
    // Fractional milliseconds since Start().
    double ElapsedMs() const;

private:
    double msPerCount;
    int64_t startTime = 0;
};
