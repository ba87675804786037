// The ".ssm" song file reader: any bytes either read as a song, which then
// writes and reads back to the same bytes, or are refused with a message; an
// assertion reached here is a fault.
// fuzz-sources: sound/music/SongData.cpp platform/archive/Archive.cpp platform/sys/Files.cpp
// fuzz-seeds: build/game/wav/*.ssm
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/music/SongData.h"

void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MusicSongData song;
    std::string error;
    if (!ReadSongBytes(std::vector<uint8_t>(data, data + size), "fuzz.ssm", song, error)) {
        if (error.find("fuzz.ssm") == std::string::npos || song.GetLevelCount() != 0)
            __builtin_trap();
        return 0;
    }
    // Maps written back keep one entry per key, so only the second image must repeat.
    const std::vector<uint8_t> once = SongFileBytes(song);
    MusicSongData again;
    if (!ReadSongBytes(once, "again.ssm", again, error) || SongFileBytes(again) != once)
        __builtin_trap();
    return 0;
}
