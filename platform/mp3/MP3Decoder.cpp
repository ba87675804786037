#include "platform/mp3/MP3Decoder.h"

#include <mpg123.h>

#include <mutex>

namespace plat {

namespace {

// libmpg123 before 1.27 wants one call before the first handle; later ones ignore it.
void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

} // namespace

MP3Decoder::MP3Decoder(int channels) : m_channels(channels == 1 ? 1 : 2) {
    InitLibrary();
    Open();
}

MP3Decoder::~MP3Decoder() {
    if (m_handle) mpg123_delete(m_handle);
}

void MP3Decoder::Open() {
    int error = MPG123_OK;
    m_handle = mpg123_new(nullptr, &error);
    if (!m_handle) return;
    // Added to the library's defaults, which include resampling.
    const long flags = MPG123_QUIET | MPG123_GAPLESS | MPG123_AUTO_RESAMPLE |
                       (m_channels == 2 ? MPG123_FORCE_STEREO : MPG123_MONO_MIX);
    bool ok = mpg123_param(m_handle, MPG123_ADD_FLAGS, flags, 0) == MPG123_OK;
    // Every stream comes out at the one rate the mixer is fed.
    ok = ok && mpg123_format_none(m_handle) == MPG123_OK &&
         mpg123_format(m_handle, OUTPUT_RATE, m_channels == 2 ? MPG123_STEREO : MPG123_MONO,
                       MPG123_ENC_SIGNED_16) == MPG123_OK &&
         mpg123_open_feed(m_handle) == MPG123_OK;
    if (!ok) {
        mpg123_delete(m_handle);
        m_handle = nullptr;
    }
}

void MP3Decoder::Feed(const uint8_t* bytes, size_t count) {
    if (m_handle && count) mpg123_feed(m_handle, bytes, count);
}

MP3Decoder::Result MP3Decoder::Decode(const uint8_t** pcm, size_t* bytes) {
    *pcm = nullptr;
    *bytes = 0;
    if (!m_handle) return NEED_MORE_INPUT;
    // A new format is only news: the frame follows at the next call. The
    // bound keeps a decoder that reports nothing else from holding us.
    for (int tries = 0; tries < 4; ++tries) {
        off_t frame = 0;
        unsigned char* audio = nullptr;
        size_t size = 0;
        const int r = mpg123_decode_frame(m_handle, &frame, &audio, &size);
        if (r == MPG123_NEW_FORMAT) continue;
        if (r == MPG123_OK) {
            if (!audio || size == 0) continue; // a header frame without sound
            *pcm = audio;
            *bytes = size - size % size_t(BlockAlign());
            return FRAME_DECODED;
        }
        if (r == MPG123_NEED_MORE || r == MPG123_DONE) return NEED_MORE_INPUT;
        return INVALID_FRAME;
    }
    return NEED_MORE_INPUT;
}

void MP3Decoder::Reset() {
    if (!m_handle) {
        Open();
        return;
    }
    // Reopening the feed drops the buffered input and the stream's state.
    if (mpg123_open_feed(m_handle) != MPG123_OK) {
        mpg123_delete(m_handle);
        m_handle = nullptr;
        Open();
    }
}

int64_t MP3Decoder::KnownLength() const {
    if (!m_handle) return -1;
    const off_t n = mpg123_length(m_handle);
    return n > 0 ? int64_t(n) : -1;
}

int MP3Decoder::BitRate() const {
    if (!m_handle) return 0;
    mpg123_frameinfo info{};
    if (mpg123_info(m_handle, &info) != MPG123_OK) return 0;
    return info.bitrate;
}

} // namespace plat
