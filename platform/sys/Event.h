#pragma once
// Events: auto-reset (a wait that sees it set clears it, waking one waiter)
// or manual-reset (stays set until Reset). Timed waits measure time on the
// platform clock, so under a manual clock they expire when the test advances
// the clock past their deadline.
#include <cstddef>
#include <cstdint>

namespace plat {

constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

class Event {
public:
    enum class Reset { Auto, Manual };

    explicit Event(Reset reset = Reset::Auto, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Both return true, so callers can assert them as the game does.
    bool Set();
    bool Clear();

    bool IsSet() const;

    // True when the event was set within `timeoutMs` (0: just look).
    bool Wait(uint32_t timeoutMs = kWaitForever);

private:
    friend int WaitAny(Event* const* events, size_t count, uint32_t timeoutMs);
    bool manual_;
    bool set_;
};

// Waits until one of the events is set; returns the index of the first set
// one (which an auto-reset event pays for by being cleared), or -1 when the
// timeout passes first.
int WaitAny(Event* const* events, size_t count, uint32_t timeoutMs = kWaitForever);
int WaitAny(Event& first, Event& second, uint32_t timeoutMs = kWaitForever);

} // namespace plat
