#pragma once
// What breaking a container of fall-apart chunks by one of its type's rules
// does, worked out ahead: the rule for a group of chunks and the number of
// ids the break hands out. The ids are drawn when the blow-apart is sent,
// so that every universe gives the new things the same ones.
#include <vector>

#include "world/FallApartRules.h"

// The first rule whose if-has flags equal the mask over the first
// `numChunks` slots; -1 when none does.
int FindFallApartRule(const std::vector<FallApartRule>& rules, unsigned numChunks,
                      const bool mask[MAX_FALL_APART_CHUNKS]);

// The chunks of one group of a rule that the container still holds; the
// answer is their count.
int HeldChunksOf(const FallApartRuleList& list, const bool held[MAX_FALL_APART_CHUNKS],
                 bool mask[MAX_FALL_APART_CHUNKS]);

// The ids a container holding the `held` chunks takes when it breaks by
// `rule`: one per group that becomes a container, one per chunk set free.
// A rule that is missing or forbids breaking takes none.
int CountBreakApartIds(const std::vector<FallApartRule>& rules, unsigned numChunks, int rule,
                       const bool held[MAX_FALL_APART_CHUNKS]);
