#include "platform/mp3/ACMStream.h"

#include <algorithm>
#include <cstring>

namespace plat {

namespace {

// A decoder that reports this many bad frames in a row without new input is
// given more input instead, so garbage can never hold a caller in a loop.
constexpr int MAX_INVALID_IN_A_ROW = 8;

} // namespace

ACMStream::ACMStream(int channels) : m_decoder(channels), m_input(INPUT_PIECE) {}

void ACMStream::Reset() {
    m_decoder.Reset();
    m_pending = nullptr;
    m_pendingSize = 0;
    m_inputEnded = false;
    m_drained = false;
    m_invalidFrames = 0;
    m_bytesTaken = 0;
}

bool ACMStream::NextFrame(const Input& input) {
    int invalidInARow = 0;
    for (;;) {
        if (m_drained) return false;
        const uint8_t* pcm = nullptr;
        size_t bytes = 0;
        MP3Decoder::Result r = m_decoder.Decode(&pcm, &bytes);
        if (r == MP3Decoder::FRAME_DECODED) {
            if (bytes == 0) continue;
            m_pending = pcm;
            m_pendingSize = bytes;
            return true;
        }
        if (r == MP3Decoder::INVALID_FRAME) {
            ++m_invalidFrames;
            if (++invalidInARow < MAX_INVALID_IN_A_ROW) continue;
        }
        // More input, or the end.
        invalidInARow = 0;
        if (m_inputEnded) {
            m_drained = true;
            return false;
        }
        const size_t n = input(m_input.data(), m_input.size());
        if (n == 0) {
            m_inputEnded = true;
            // What the decoder still holds is decoded on the next pass; after
            // that it asks for more, and the stream is drained.
            continue;
        }
        m_bytesTaken += n;
        m_decoder.Feed(m_input.data(), n);
    }
}

size_t ACMStream::Convert(uint8_t* pcm, size_t size, const Input& input) {
    size_t done = 0;
    while (done < size) {
        if (m_pendingSize == 0 && !NextFrame(input)) break;
        const size_t n = std::min(size - done, m_pendingSize);
        if (pcm) std::memcpy(pcm + done, m_pending, n);
        m_pending += n;
        m_pendingSize -= n;
        done += n;
    }
    return done;
}

size_t ACMStream::Skip(size_t size, const Input& input) { return Convert(nullptr, size, input); }

} // namespace plat
