#pragma once
// The Windows C runtime's rand/srand, for code that must reproduce its
// sequence on every machine: RAND_MAX 32767 and the runtime's linear
// congruential step. The host's rand() differs and is never used.
#include <cstdint>

namespace plat {

constexpr int kCrtRandMax = 32767;

class CrtRand {
public:
    explicit CrtRand(uint32_t seed = 1) : state_(seed) {}
    void Seed(uint32_t seed) { state_ = seed; }
    // The next value in 0..kCrtRandMax.
    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }
    uint32_t State() const { return state_; }

private:
    uint32_t state_;
};

// The process-wide generator (seed 1 at start), for code that called the
// runtime's rand() and srand() directly.
void CrtSrand(uint32_t seed);
int CrtRandom();

} // namespace plat
