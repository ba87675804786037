/*
 * Works on plain flag arrays and changes nothing but the caller's mask. CountBreakApartIds walks a
 * rule's groups in order, asks HeldChunksOf what is left of each, and asks FindFallApartRule
 * whether a group of two or more can go on as a container.
 */
#include "world/FallApartPlan.h"

#include <algorithm>

int FindFallApartRule(const std::vector<FallApartRule>& rules, unsigned numChunks,
                      const bool mask[MAX_FALL_APART_CHUNKS]) {
    const unsigned n = std::min(numChunks, unsigned(MAX_FALL_APART_CHUNKS));
    for (size_t r = 0; r < rules.size(); ++r) {
        bool same = true;
        for (unsigned k = 0; k < n && same; ++k)
            same = (rules[r].ifHas[k] != 0) == mask[k];
        if (same) return int(r);
    }
    return -1;
}

int HeldChunksOf(const FallApartRuleList& list, const bool held[MAX_FALL_APART_CHUNKS],
                 bool mask[MAX_FALL_APART_CHUNKS]) {
    std::fill(mask, mask + MAX_FALL_APART_CHUNKS, false);
    int count = 0;
    for (int32_t index : list.items) {
        // The mask test makes an index that is listed twice count once.
        if (index < 0 || index >= MAX_FALL_APART_CHUNKS || !held[index] || mask[index]) continue;
        mask[index] = true;
        count += 1;
    }
    return count;
}

int CountBreakApartIds(const std::vector<FallApartRule>& rules, unsigned numChunks, int rule,
                       const bool held[MAX_FALL_APART_CHUNKS]) {
    if (rule < 0 || rule >= int(rules.size()) || !rules[size_t(rule)].canBreakApart) return 0;
    bool left[MAX_FALL_APART_CHUNKS];
    std::copy(held, held + MAX_FALL_APART_CHUNKS, left);
    int ids = 0;
    // Order matters, since groups share what is left. With 0 to 3 held and groups {0} and {1,2},
    // the first takes one id; if no rule fits the second, 1, 2 and 3 take three more, four in all.
    for (const FallApartRuleList& list : rules[size_t(rule)].lists) {
        bool mask[MAX_FALL_APART_CHUNKS];
        const int count = HeldChunksOf(list, left, mask);
        if (count == 1) {
            ids += 1;
            for (int k = 0; k < MAX_FALL_APART_CHUNKS; ++k)
                if (mask[k]) left[k] = false;
        } else if (count >= 2) {
            if (FindFallApartRule(rules, numChunks, mask) >= 0) {
                ids += 1;
                continue;
            }
            // No rule for the group: every chunk still held is set free.
            for (bool& chunk : left) {
                ids += chunk ? 1 : 0;
                chunk = false;
            }
        }
    }
    return ids;
}
