#pragma once
// A periodic timer, the multimedia timer of the game's world: every period
// (milliseconds on the platform clock) it calls a short callback, normally
// one that sets an event. Ticks are never queued: when the callback is late
// by several periods they collapse into one call.
//
// Under a manual clock the timer fires on the thread that advances the clock,
// before the advance returns, so a test can run ten ticks with ten advances
// and no real waiting.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace plat {

class PeriodicTimer {
public:
    PeriodicTimer() = default;
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Starts calling `callback` every `periodMs` (the first call one period
    // from now). False when already running or the period is 0.
    bool Start(uint32_t periodMs, std::function<void()> callback);

    // Stops the timer; once it returns the callback is not running and will
    // not run again. False when the timer was not running.
    bool Stop();

    bool IsRunning() const;

    // Calls the callback once when at least one period has passed since the
    // last due time; returns whether it did.
    bool FireIfDue();

    // How many times the callback has run since Start.
    uint64_t FireCount() const;

private:
    static void OnClockMoved(void* self);
    bool FireIfDueLocked();
    void Worker();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> callback_;
    uint32_t period_ = 0;
    uint32_t due_ = 0;
    uint64_t fired_ = 0;
    bool running_ = false;
    std::thread worker_;
};

} // namespace plat
