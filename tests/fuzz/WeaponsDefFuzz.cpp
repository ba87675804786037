// The weapons.def reader: the framing of twelve records without checksums,
// each record then copied into a weapon definition through its fields.
// fuzz-sources: world/DefinitionFileFormat.cpp
// fuzz-seeds: build/game/data/weapons.def
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/RecordImage.h"
#include "world/DefinitionFileFormat.h"

// The Assert the record readers would call; the framing keeps them in bounds,
// so reaching it is a fault.
void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
void ReleaseFatal(const char*, ...) { __builtin_trap(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<unsigned> sizes = {36, 36, 36, 36, 36, 36, 36, 36, 64, 64, 72, 40};
    const DefinitionFile::Contents contents = DefinitionFile::Read(data, size, sizes, false);
    if (contents.refusal != DefinitionFile::Refusal::None)
        return 0;
    uint32_t sum = 0;
    for (const DefinitionFile::Entry& entry : contents.entries) {
        RecordReader record(entry.record, entry.size);
        for (unsigned offset = 4; offset + 4 <= entry.size; offset += 4)
            sum += record.Get<uint32_t>(offset);
    }
    return sum == 0x7FFFFFFFu ? 0 : 0;
}
