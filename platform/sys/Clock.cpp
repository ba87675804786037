/*
 * Serves the program's time calls from one replaceable source: an atomic pointer names the
 * installed clock, and null stands for a steady clock built on first use. Separately, a
 * mutex-guarded table holds callbacks that are run when a clock reports that it moved.
 */
#include "platform/sys/Clock.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace plat {
namespace {

class SteadyClock : public ClockSource {
public:
    SteadyClock() : start_(std::chrono::steady_clock::now()) {}
    uint32_t Millis() override {
        auto d = std::chrono::steady_clock::now() - start_;
        // The cast keeps the low 32 bits, so the count goes from 4294967295 back to 0; unsigned
        // subtraction of two readings still gives the right interval across that point.
        return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    }
    int64_t Nanos() override {
        // Counted from the steady clock's own epoch, not from start_, so this value and Millis()
        // have different zero points.
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

private:
    std::chrono::steady_clock::time_point start_;
};

SteadyClock& RealClock() {
    static SteadyClock clock;
    return clock;
}

std::atomic<ClockSource*>& Current() {
    static std::atomic<ClockSource*> current{nullptr};
    return current;
}

ClockSource& Source() {
    ClockSource* c = Current().load(std::memory_order_acquire);
    return c ? *c : RealClock();
}

// A fixed table with constant initialisation: listeners come and go during
// static construction and destruction, in any order.
struct ListenerSlot {
    ClockListener listener;
    void* context;
};
constexpr int kMaxListeners = 64;
std::mutex listenerMutex;
ListenerSlot listenerSlots[kMaxListeners];

} // namespace

void AddClockListener(ClockListener listener, void* context) {
    std::lock_guard<std::mutex> lock(listenerMutex);
    for (ListenerSlot& slot : listenerSlots) {
        // A null listener marks a free slot. Pairs are not checked for duplicates: one added twice
        // is called twice and needs two removals.
        if (!slot.listener) {
            slot = {listener, context};
            return;
        }
    }
    std::abort(); // more timers and waiters than the program ever has
}

void RemoveClockListener(ClockListener listener, void* context) {
    std::lock_guard<std::mutex> lock(listenerMutex);
    for (ListenerSlot& slot : listenerSlots) {
        if (slot.listener == listener && slot.context == context) {
            slot = {nullptr, nullptr};
            return;
        }
    }
}

void NotifyClockMoved() {
    std::lock_guard<std::mutex> lock(listenerMutex);
    // Listeners run in slot order with listenerMutex held, so a listener must not add or remove
    // listeners or notify again: the mutex is not recursive.
    for (const ListenerSlot& slot : listenerSlots) {
        if (slot.listener) slot.listener(slot.context);
    }
}

uint32_t TimeGetTime() { return Source().Millis(); }
int64_t PerformanceNanos() { return Source().Nanos(); }
void SleepMs(uint32_t ms) { Source().Sleep(ms); }

ClockSource* SetClockSource(ClockSource* source) {
    RealClock(); // start the real clock's epoch no later than the first switch
    return Current().exchange(source, std::memory_order_acq_rel);
}

} // namespace plat
