// The ".bar" fall-apart rule reader: any text either reads as rules whose
// chunk flags and list items all name chunks 0 to 9, or is refused with a
// reason and no rules; the choice over accepted rules answers -1 or a rule.
// fuzz-sources: world/FallApartRules.cpp platform/sys/Files.cpp
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "world/FallApartRules.h"

void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
void ReleaseFatal(const char*, ...) { __builtin_trap(); }
void Trace(unsigned, const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<FallApartRule> rules;
    std::string error;
    if (!ParseFallApartRules(text, &rules, &error)) {
        if (error.empty() || !rules.empty()) __builtin_trap();
        return 0;
    }
    for (const FallApartRule& rule : rules)
        for (const FallApartRuleList& list : rule.lists)
            for (const int32_t item : list.items)
                if (item < 0 || item >= MAX_FALL_APART_CHUNKS) __builtin_trap();
    for (unsigned chunks = 0; chunks <= MAX_FALL_APART_CHUNKS; ++chunks)
        for (int damaged = -1; damaged <= MAX_FALL_APART_CHUNKS; ++damaged) {
            const int chosen = ChooseChunkSet(rules, chunks, damaged);
            if (chosen < -1 || chosen >= int(rules.size())) __builtin_trap();
        }
    return 0;
}
