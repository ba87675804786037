// The sound description files' reader ("soundinfo.txt", "sound3dinfo.txt"):
// any text reads as records whose indices are within the table and whose
// values are one per key after the name, with the faults reported; nothing
// else may happen.
// fuzz-sources: sound/effects/SoundInfoFile.cpp
// fuzz-seeds: build/game/wav/*.txt
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/effects/SoundInfoFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const std::vector<std::string> keys = {"SoundID:", "SoundFileName:", "Volume:", "MinDist:", "MaxDist:"};
    static const char* const names[] = {"SDE_CRASH", "SD2_VANE_COCKPIT", "A", "B", "FAR"};
    std::vector<std::string> problems;
    const auto records = soundinfo::Parse(
        text, keys,
        [](const char* name, unsigned* index) {
            for (unsigned i = 0; i < 5; ++i)
                if (strcasecmp(names[i], name) == 0) {
                    *index = i == 4 ? 40 : i;
                    return true;
                }
            return false;
        },
        4, &problems);
    for (const auto& r : records) {
        if (r.index < 0 || r.index >= 4 || r.values.size() != keys.size() - 1)
            __builtin_trap();
        for (const std::string& v : r.values)
            (void)soundinfo::ReadInt(v);
    }
    return 0;
}
