#pragma once
// The program's clocks. Every component reads time through these functions so
// that tests can swap in a manual clock and run hundreds of cycles at once.
#include <atomic>
#include <cstdint>

namespace plat {

// Where time comes from. The default is the host's steady clock.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    // Milliseconds since the source started; wraps at 2^32.
    virtual uint32_t Millis() = 0;
    // Nanoseconds of a steady high-resolution counter.
    virtual int64_t Nanos() = 0;
    // Blocks the calling thread for about `ms` milliseconds.
    virtual void Sleep(uint32_t ms) = 0;
};

// 32-bit millisecond clock counted from process start (so that it stays far
// from 2^31 for the program's lifetime).
uint32_t TimeGetTime();
// Steady nanosecond counter: the performance counter.
int64_t PerformanceNanos();
// Sleeps through the current clock source; returns at once under a manual clock.
void SleepMs(uint32_t ms);

// Installs a clock source (null restores the real clock). Returns the previous one.
ClockSource* SetClockSource(ClockSource* source);

// Timed waits and periodic timers listen for a manual clock's moves, so that
// a test that advances the clock sees timeouts expire and timers fire at once
// (timers fire on the advancing thread, before the move returns).
using ClockListener = void (*)(void* context);
void AddClockListener(ClockListener listener, void* context);
void RemoveClockListener(ClockListener listener, void* context);
void NotifyClockMoved();

// A clock that moves only when told to. Sleeps return at once.
class ManualClock : public ClockSource {
public:
    explicit ManualClock(uint32_t startMs = 0) : ms_(startMs) {}
    uint32_t Millis() override { return ms_.load(); }
    int64_t Nanos() override { return int64_t(ms_.load()) * 1'000'000 + extraNanos_.load(); }
    void Sleep(uint32_t) override {}
    void Advance(uint32_t ms) {
        ms_ += ms;
        NotifyClockMoved();
    }
    void AdvanceNanos(int64_t ns) { extraNanos_ += ns; }
    void Set(uint32_t ms) {
        ms_ = ms;
        NotifyClockMoved();
    }

private:
    std::atomic<uint32_t> ms_;
    std::atomic<int64_t> extraNanos_{0};
};

// Installs a manual clock for the lifetime of a scope.
class ScopedManualClock {
public:
    explicit ScopedManualClock(uint32_t startMs = 0) : clock_(startMs), previous_(SetClockSource(&clock_)) {}
    ~ScopedManualClock() { SetClockSource(previous_); }
    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;
    ManualClock& operator*() { return clock_; }
    ManualClock* operator->() { return &clock_; }

private:
    ManualClock clock_;
    ClockSource* previous_;
};

} // namespace plat
