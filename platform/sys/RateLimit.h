#pragma once
// Holds back reports that can come in floods (a stranger's datagrams): the
// first `burst` of each period are let through, the rest are only counted,
// and that count goes with the next report let through, so that a flood
// costs a few lines a period rather than one line a datagram.
#include <cstdint>

namespace plat {

class RateLimit {
public:
    RateLimit(uint32_t burst, uint32_t periodMs) : burst_(burst), periodMs_(periodMs) {}

    // True when this report may be made at `nowMs`; `*held` is then the
    // number of reports held back since the last one let through.
    bool Allow(uint32_t nowMs, uint32_t* held) {
        if (!started_ || nowMs - periodStart_ >= periodMs_) {
            started_ = true;
            periodStart_ = nowMs;
            inPeriod_ = 0;
        }
        if (inPeriod_ >= burst_) {
            held_ += 1;
            return false;
        }
        inPeriod_ += 1;
        *held = held_;
        held_ = 0;
        return true;
    }

private:
    uint32_t burst_;
    uint32_t periodMs_;
    bool started_ = false;
    uint32_t periodStart_ = 0;
    uint32_t inPeriod_ = 0;
    uint32_t held_ = 0;
};

} // namespace plat
