// Audio resources (".mra") read back: the header is accepted only with
// lengths that can be played, and the sound data after it, taken for MPEG
// frames, decodes through a conversion stream in pieces of any size without
// handing out more than asked for, crashing or hanging. Any assertion or
// fatal error reached here is a fault.
// fuzz-sources: sound/AudioResourceHeader.cpp platform/mp3/MP3Decoder.cpp platform/mp3/ACMStream.cpp
// fuzz-flags: -lmpg123
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mp3/ACMStream.h"

#include "sound/AudioResourceHeader.h"

void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
void ReleaseFatal(const char*, ...) { __builtin_trap(); }
void TraceAudio(const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AudioResourceHeader header;
    std::string error;
    if (!ReadAudioResourceHeader(data, size, size, &header, &error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (header.channels < 1 || header.channels > 2) __builtin_trap();
    if (header.nominalLength > 0x7FFFFFFFu || header.nominalLength % (2u * header.channels)) __builtin_trap();
    if (header.storedSize > header.nominalLength && !header.Compressed()) __builtin_trap();
    if (!header.Compressed()) return 0;

    // The stored data, as far as the resource holds it, in pieces that vary
    // with the input; the sound is cut at its nominal length as the source cuts it.
    size_t at = AudioResourceHeader::SIZE;
    const size_t end = std::min<uint64_t>(size, AudioResourceHeader::SIZE + uint64_t(header.storedSize));
    const size_t piece = 1 + data[size - 1] % 64;
    plat::ACMStream stream(header.channels);
    auto input = [&](uint8_t* out, size_t capacity) {
        const size_t n = std::min({capacity, piece, end - at});
        std::memcpy(out, data + at, n);
        at += n;
        return n;
    };
    std::vector<uint8_t> pcm(4608);
    uint64_t total = 0;
    const uint64_t limit = std::min<uint64_t>(header.nominalLength, 1u << 22);
    while (total < limit) {
        const size_t want = std::min<uint64_t>(1 + (total * 7919 + piece) % pcm.size(), limit - total);
        const size_t n = stream.Convert(pcm.data(), want, input);
        if (n > want) __builtin_trap();
        total += n;
        if (n < want) {
            if (!stream.AtEnd() || at != end) __builtin_trap();
            break;
        }
    }
    return 0;
}
