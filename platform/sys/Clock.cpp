#include "platform/sys/Clock.h"

#include <chrono>
#include <thread>

namespace plat {
namespace {

class SteadyClock : public ClockSource {
public:
    SteadyClock() : start_(std::chrono::steady_clock::now()) {}
    uint32_t Millis() override {
        auto d = std::chrono::steady_clock::now() - start_;
        return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    }
    int64_t Nanos() override {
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

} // namespace

uint32_t TimeGetTime() { return Source().Millis(); }
int64_t PerformanceNanos() { return Source().Nanos(); }
void SleepMs(uint32_t ms) { Source().Sleep(ms); }

ClockSource* SetClockSource(ClockSource* source) {
    RealClock(); // start the real clock's epoch no later than the first switch
    return Current().exchange(source, std::memory_order_acq_rel);
}

} // namespace plat
