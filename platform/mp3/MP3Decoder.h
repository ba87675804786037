#pragma once
// One MPEG audio decoder over libmpg123, fed compressed bytes in pieces of
// any size and handing out one decoded frame per call, always as 16-bit PCM
// at 44100 Hz with the channel count asked for (other rates are resampled,
// mono is doubled or stereo mixed down). Garbage between frames is skipped;
// a frame that cannot be decoded is reported and passed over.
#include <cstddef>
#include <cstdint>

struct mpg123_handle_struct;

namespace plat {

class MP3Decoder {
public:
    enum Result {
        FRAME_DECODED = 0,
        INVALID_FRAME = -600,
        NEED_MORE_INPUT = -1,
    };
    static constexpr int OUTPUT_RATE = 44100;

    // channels: 1 or 2.
    explicit MP3Decoder(int channels);
    ~MP3Decoder();
    MP3Decoder(const MP3Decoder&) = delete;
    MP3Decoder& operator=(const MP3Decoder&) = delete;

    // False when libmpg123 could not make a decoder; every call then answers NEED_MORE_INPUT.
    bool IsOpen() const { return m_handle != nullptr; }
    int Channels() const { return m_channels; }
    // Bytes of one sample frame of the output.
    int BlockAlign() const { return 2 * m_channels; }

    // Hands compressed bytes to the decoder, which keeps them until decoded.
    void Feed(const uint8_t* bytes, size_t count);
    // Decodes the next frame. On FRAME_DECODED, `pcm` and `bytes` give its
    // PCM, valid until the next call; otherwise they are null and 0.
    Result Decode(const uint8_t** pcm, size_t* bytes);
    // Forgets all input and decoding state: the next bytes fed start a new stream.
    void Reset();
    // The whole stream's length in output sample frames when the stream says
    // (a Xing or LAME header, after its first frame is decoded), else -1.
    int64_t KnownLength() const;
    // The bit rate of the last frame header in kbit/s, 0 when none was seen.
    int BitRate() const;

private:
    void Open();
    mpg123_handle_struct* m_handle = nullptr;
    int m_channels;
};

} // namespace plat
