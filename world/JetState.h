#pragma once
// What a thing hands to its engine-jet behaviour: two 32-bit values (for a
// moveable thing its vertical and lateral slide selectors).
#include <cstdint>

struct JetState {
    JetState() = default;
    JetState(int32_t first, int32_t second) : first(first), second(second) {}

    int32_t first = 0;
    int32_t second = 0;
};
