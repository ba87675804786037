#include "platform/sys/Event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/sys/Clock.h"

namespace plat {
namespace {

// One lock and one condition for every event: events are few and set a few
// dozen times a second, and one condition lets a thread wait on several.
std::mutex eventMutex;

// Threads wait on events from static initialisation to the end of the
// process, so the condition is made on first use and never destroyed.
std::condition_variable& EventChanged() {
    alignas(std::condition_variable) static unsigned char storage[sizeof(std::condition_variable)];
    static std::condition_variable* changed = new (storage) std::condition_variable;
    return *changed;
}

void WakeWaiters(void*) {
    std::lock_guard<std::mutex> lock(eventMutex);
    EventChanged().notify_all();
}

// Timed waiters must see a manual clock move.
void ListenToClockOnce() {
    static const bool listening = (AddClockListener(&WakeWaiters, nullptr), true);
    (void)listening;
}

} // namespace

Event::Event(Reset reset, bool initiallySet) : manual_(reset == Reset::Manual), set_(initiallySet) {}

bool Event::Set() {
    std::lock_guard<std::mutex> lock(eventMutex);
    set_ = true;
    EventChanged().notify_all();
    return true;
}

bool Event::Clear() {
    std::lock_guard<std::mutex> lock(eventMutex);
    set_ = false;
    return true;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> lock(eventMutex);
    return set_;
}

bool Event::Wait(uint32_t timeoutMs) {
    Event* self = this;
    return WaitAny(&self, 1, timeoutMs) == 0;
}

int WaitAny(Event& first, Event& second, uint32_t timeoutMs) {
    Event* events[2] = {&first, &second};
    return WaitAny(events, 2, timeoutMs);
}

int WaitAny(Event* const* events, size_t count, uint32_t timeoutMs) {
    if (timeoutMs != 0 && timeoutMs != kWaitForever) ListenToClockOnce();
    uint32_t start = TimeGetTime();
    std::unique_lock<std::mutex> lock(eventMutex);
    for (;;) {
        for (size_t i = 0; i < count; ++i) {
            if (events[i]->set_) {
                if (!events[i]->manual_) events[i]->set_ = false;
                return static_cast<int>(i);
            }
        }
        if (timeoutMs == 0) return -1;
        if (timeoutMs == kWaitForever) {
            EventChanged().wait(lock);
            continue;
        }
        uint32_t elapsed = TimeGetTime() - start;
        if (elapsed >= timeoutMs) return -1;
        // Under a manual clock this real wait is only a backstop: the
        // clock's move wakes us.
        EventChanged().wait_for(lock, std::chrono::milliseconds(timeoutMs - elapsed));
    }
}

} // namespace plat
