#pragma once
// A conversion stream from MPEG audio to PCM: it pulls compressed bytes from
// its input as it needs them and hands out exactly the PCM bytes asked for
// (fewer only when the input has ended). What one call leaves over, of the
// input or of a decoded frame, stays with the stream for the next call, so
// converting in steps gives the same bytes as converting at once.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/mp3/MP3Decoder.h"

namespace plat {

class ACMStream {
public:
    // Copies up to `capacity` compressed bytes into `buffer`; 0 at the end of the input.
    using Input = std::function<size_t(uint8_t* buffer, size_t capacity)>;
    // Compressed bytes are taken in pieces of this size.
    static constexpr size_t INPUT_PIECE = 4096;

    explicit ACMStream(int channels);

    // Writes up to `size` PCM bytes into `pcm`; returns the count.
    size_t Convert(uint8_t* pcm, size_t size, const Input& input);
    // Converts and drops up to `size` PCM bytes; returns the count dropped.
    size_t Skip(size_t size, const Input& input);
    // Forgets everything: the next input starts a new stream.
    void Reset();

    // The input has ended and every decoded byte has been handed out.
    bool AtEnd() const { return m_inputEnded && m_pendingSize == 0 && m_drained; }
    // Frames the decoder could not decode since the last reset.
    int InvalidFrames() const { return m_invalidFrames; }
    // Compressed bytes taken from the input since the last reset.
    uint64_t BytesTaken() const { return m_bytesTaken; }
    MP3Decoder& Decoder() { return m_decoder; }

private:
    // Makes a decoded frame pending; false when the input has ended and nothing is left.
    bool NextFrame(const Input& input);

    MP3Decoder m_decoder;
    std::vector<uint8_t> m_input;
    const uint8_t* m_pending = nullptr;
    size_t m_pendingSize = 0;
    bool m_inputEnded = false;
    bool m_drained = false;
    int m_invalidFrames = 0;
    uint64_t m_bytesTaken = 0;
};

} // namespace plat
