/*
 * Runs a callback once per period, either on a worker thread or on the thread that moves the
 * platform clock. Both go through FireIfDueLocked under mutex_, so a due tick is taken by one of
 * them and not by both. Start sets the schedule before it launches the worker and registers the
 * clock listener, and Stop removes the listener before it ends the worker. The callback runs with
 * mutex_ held, so it must not call this timer's own methods.
 */
#include "platform/sys/PeriodicTimer.h"

#include <chrono>

#include "platform/sys/Clock.h"

namespace plat {

PeriodicTimer::~PeriodicTimer() { Stop(); }

bool PeriodicTimer::Start(uint32_t periodMs, std::function<void()> callback) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_ || periodMs == 0) return false;
        callback_ = std::move(callback);
        period_ = periodMs;
        due_ = TimeGetTime() + periodMs;
        fired_ = 0;
        running_ = true;
    }
    worker_ = std::thread(&PeriodicTimer::Worker, this);
    AddClockListener(&PeriodicTimer::OnClockMoved, this);
    return true;
}

bool PeriodicTimer::Stop() {
    // The listener goes first, without our lock: the clock calls listeners
    // under its own lock and then takes ours.
    RemoveClockListener(&PeriodicTimer::OnClockMoved, this);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_) return false;
        running_ = false;
        wake_.notify_all();
    }
    // Joined outside the lock, since the worker must hold mutex_ again to see running_ false and
    // leave.
    if (worker_.joinable()) worker_.join();
    return true;
}

bool PeriodicTimer::IsRunning() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

uint64_t PeriodicTimer::FireCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fired_;
}

bool PeriodicTimer::FireIfDue() {
    std::lock_guard<std::mutex> lock(mutex_);
    return FireIfDueLocked();
}

bool PeriodicTimer::FireIfDueLocked() {
    if (!running_) return false;
    uint32_t now = TimeGetTime();
    // The signed difference still works when the 32-bit clock wraps. With period 10 and due_ 100,
    // a call at 125 fires once and moves due_ by (25 / 10 + 1) * 10 to 130.
    if (static_cast<int32_t>(now - due_) < 0) return false;
    // Every period that has passed collapses into this one call; the next
    // due time keeps the timer's phase.
    due_ += ((now - due_) / period_ + 1) * period_;
    ++fired_;
    callback_();
    return true;
}

void PeriodicTimer::OnClockMoved(void* self) {
    auto* timer = static_cast<PeriodicTimer*>(self);
    std::lock_guard<std::mutex> lock(timer->mutex_);
    timer->FireIfDueLocked();
    timer->wake_.notify_all();
}

void PeriodicTimer::Worker() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (running_) {
        FireIfDueLocked();
        int32_t wait = static_cast<int32_t>(due_ - TimeGetTime());
        if (wait > 0) wake_.wait_for(lock, std::chrono::milliseconds(wait));
    }
}

} // namespace plat
