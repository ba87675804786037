// The framing reader of objects.def (and weapons.def without checksums): any
// bytes either frame into entries that lie inside the file with the expected
// sizes, or are refused; nothing else may happen.
// fuzz-sources: world/DefinitionFileFormat.cpp
// fuzz-seeds: build/game/data/objects.def
#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/DefinitionFileFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Some types built, most not: the mix the program runs with today.
    std::vector<unsigned> sizes(142, 0);
    sizes[11] = 136;
    sizes[34] = 12920;
    sizes[141] = 48;
    for (bool withChecksums : {true, false}) {
        const DefinitionFile::Contents contents = DefinitionFile::Read(data, size, sizes, withChecksums);
        if (contents.refusal != DefinitionFile::Refusal::None)
            continue;
        if (contents.entries.size() != sizes.size())
            __builtin_trap();
        for (size_t i = 0; i < sizes.size(); ++i) {
            const DefinitionFile::Entry& entry = contents.entries[i];
            if (entry.size != sizes[i])
                __builtin_trap();
            if (entry.size > 0 && (entry.record < data || entry.record + entry.size > data + size))
                __builtin_trap();
        }
    }
    return 0;
}
