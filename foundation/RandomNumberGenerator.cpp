#include "foundation/RandomNumberGenerator.h"

#include <atomic>

#include "foundation/Assert.h"

namespace {

// Read by generators created on any thread.
std::atomic<uint16_t> randomSeed{0xFFFF};

// 1/65535: the draw is a multiplication by it, not a division by 65535
// (the two differ in the last bit for some values).
constexpr double ONE_OVER_65535 = 1.5259021896696422e-5;

} // namespace

void SetRandomSeed(uint16_t seed) { randomSeed.store(seed, std::memory_order_relaxed); }

uint16_t GetRandomSeed() { return randomSeed.load(std::memory_order_relaxed); }

RandomNumberGenerator::RandomNumberGenerator(unsigned a, unsigned b, unsigned c) {
    const uint16_t seed = GetRandomSeed();
    s0 = uint16_t(seed ^ a);
    s1 = uint16_t(seed | b);
    s2 = uint16_t(seed & c);
}

double RandomNumberGenerator::RandomUnit() {
    s0 = uint16_t((s0 + 1) * 379u);
    s1 = uint16_t((s1 + 1) * 483u);
    s2 = uint16_t((s2 + 1) * 282u);
    const uint32_t p = uint32_t(s0) * s1 * s2;
    return (p % 65535u) * ONE_OVER_65535;
}

double RandomNumberGenerator::RandomRange(double min, double max) {
    ASSERT(min <= max);
    return RandomUnit() * (max - min) + min;
}

int RandomNumberGenerator::RandomInt(int min, int max) {
    ASSERT(min <= max);
    return int(RandomUnit() * (double(max) - min + 1) + min);
}
