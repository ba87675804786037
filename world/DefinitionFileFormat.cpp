/*
 * Checks the framing of a definition file against the expected record sizes and lists where each
 * record lies. Read compares the header word first, then walks the entries in type order and
 * returns at the first mismatch.
 */
#include "world/DefinitionFileFormat.h"

#include <cstring>

namespace DefinitionFile {

uint32_t Header(const std::vector<unsigned>& sizes) {
    uint32_t sum = 0;
    for (unsigned size : sizes)
        sum += size;
    // Sizes 136 and 48 add up to 184, and 184 ^ 2 gives 186.
    return sum ^ static_cast<uint32_t>(sizes.size());
}

Contents Read(const uint8_t* bytes, size_t size, const std::vector<unsigned>& expectedSizes, bool withChecksums) {
    Contents contents;
    size_t at = 0;
    auto word = [&](uint32_t& value) {
        // at never exceeds size, so this unsigned subtraction cannot wrap.
        if (size - at < 4)
            return false;
        std::memcpy(&value, bytes + at, 4);
        at += 4;
        return true;
    };
    uint32_t header = 0;
    if (!word(header)) {
        contents.refusal = Refusal::Truncated;
        return contents;
    }
    if (header != Header(expectedSizes)) {
        contents.refusal = Refusal::Header;
        return contents;
    }
    for (size_t type = 0; type < expectedSizes.size(); ++type) {
        Entry entry;
        contents.type = static_cast<int>(type);
        if ((withChecksums && !word(entry.checksum)) || !word(entry.size)) {
            contents.refusal = Refusal::Truncated;
            return contents;
        }
        if (entry.size != expectedSizes[type]) {
            contents.refusal = Refusal::Size;
            return contents;
        }
        if (entry.size > 0) {
            if (size - at < entry.size) {
                contents.refusal = Refusal::Truncated;
                return contents;
            }
            // Points into the caller's buffer, which must outlive the contents.
            entry.record = bytes + at;
            at += entry.size;
        }
        contents.entries.push_back(entry);
    }
    // After a refusal inside the loop, type still names the failing entry.
    contents.type = -1;
    return contents;
}

} // namespace DefinitionFile
