/*
 * Keeps one generator state for the whole process and advances it by compare-and-swap, so that
 * concurrent callers do not take the same step.
 */
#include "platform/sys/CrtRand.h"

#include <atomic>

namespace plat {
namespace {

std::atomic<uint32_t> sharedState{1};

} // namespace

void CrtSrand(uint32_t seed) { sharedState.store(seed, std::memory_order_relaxed); }

int CrtRandom() {
    uint32_t state = sharedState.load(std::memory_order_relaxed);
    CrtRand step(state);
    int value;
    do {
        // A failed exchange reloads state, so the step is computed again from the newer value.
        step.Seed(state);
        value = step.Next();
    } while (!sharedState.compare_exchange_weak(state, step.State(), std::memory_order_relaxed));
    return value;
}

} // namespace plat
