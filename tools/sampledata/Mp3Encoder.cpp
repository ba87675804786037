/*
 * Encodes 16-bit PCM to MP3 through libmp3lame and wraps sound in two containers, each built in
 * memory as a byte vector. AudioResourceBytes calls EncodeMp3 itself when asked to compress, and
 * otherwise stores the samples as they are. Mp3WaveFileBytes takes frames that are already encoded
 * and does not look inside them, so its channel count and bit rate must be the ones they were
 * encoded with. Multi-byte fields of the wave file are written low byte first, whatever the host's
 * byte order.
 */
#include "tools/sampledata/Mp3Encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "sound/WavCustomFile.h"

namespace sampledata {

namespace {

// Closes the encoder on every way out of EncodeMp3, the throws included.
struct LameDeleter {
    void operator()(lame_global_flags* g) const { lame_close(g); }
};

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

} // namespace

// The setters must come before lame_init_params, which fixes the settings, and encoding after it.
std::vector<uint8_t> EncodeMp3(const std::vector<int16_t>& pcm, int channels, int kbitPerSecond) {
    if (channels != 1 && channels != 2) throw std::runtime_error("mp3: 1 or 2 channels");
    std::unique_ptr<lame_global_flags, LameDeleter> g(lame_init());
    if (!g) throw std::runtime_error("mp3: the encoder could not be made");
    lame_set_in_samplerate(g.get(), 44100);
    lame_set_out_samplerate(g.get(), 44100);
    lame_set_num_channels(g.get(), channels);
    lame_set_mode(g.get(), channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(g.get(), kbitPerSecond);
    lame_set_quality(g.get(), 5);
    // Makes the encoder reserve a first frame for the header even at a constant bit rate; the end
    // of this function fills it.
    lame_set_bWriteVbrTag(g.get(), 1);
    if (lame_init_params(g.get()) < 0) throw std::runtime_error("mp3: the encoder refused its settings");

    // One frame here is one sample per channel; a stereo input of odd length loses its last sample
    // to the division.
    const size_t frames = pcm.size() / size_t(channels);
    // LAME's worst case is 1.25 bytes per sample plus 7200. One second (44100 frames) starts with
    // 55125 + 7200 + 16384 = 78709 bytes.
    std::vector<uint8_t> out(frames * 5 / 4 + 7200 + 16384);
    size_t used = 0;
    constexpr size_t STEP = 8192;
    std::vector<int16_t> left, right;
    for (size_t at = 0; at < frames; at += STEP) {
        const size_t n = std::min(STEP, frames - at);
        // Renews the worst-case room before each step; a full step of 8192 frames needs 17440 free
        // bytes.
        if (out.size() - used < n * 5 / 4 + 7200) out.resize(used + n * 5 / 4 + 7200);
        int r;
        if (channels == 2) {
            // `at` counts frames, so the interleaved position is twice that.
            r = lame_encode_buffer_interleaved(g.get(), const_cast<short*>(pcm.data() + 2 * at), int(n),
                                               out.data() + used, int(out.size() - used));
        } else {
            r = lame_encode_buffer(g.get(), pcm.data() + at, nullptr, int(n), out.data() + used,
                                   int(out.size() - used));
        }
        if (r < 0) throw std::runtime_error("mp3: encoding failed");
        used += size_t(r);
    }
    // Keeps the bytes used so far and leaves the 7200 that flushing may need.
    out.resize(used + 7200);
    const int r = lame_encode_flush(g.get(), out.data() + used, int(out.size() - used));
    if (r < 0) throw std::runtime_error("mp3: flushing the encoder failed");
    used += size_t(r);
    out.resize(used);
    // The length header goes over the first frame, which the encoder kept free for it.
    uint8_t tag[2880];
    // Asked for only after the flush, when the totals the header records are final.
    const size_t tagSize = lame_get_lametag_frame(g.get(), tag, sizeof tag);
    if (tagSize > 0 && tagSize <= out.size()) std::memcpy(out.data(), tag, tagSize);
    return out;
}

std::vector<uint8_t> AudioResourceBytes(const std::vector<int16_t>& pcm, int channels, bool compress,
                                        int kbitPerSecond) {
    AudioResourceHeader header;
    // The length in bytes of the uncompressed sound, in both forms.
    header.nominalLength = uint32_t(pcm.size() * 2);
    header.channels = uint16_t(channels);
    std::vector<uint8_t> data;
    if (compress) {
        // Empty input cannot be compressed: its length of 0 is never above the encoded size, so it
        // throws.
        data = EncodeMp3(pcm, channels, kbitPerSecond);
        // Stored size equal to the length would say raw PCM.
        if (data.size() >= header.nominalLength) throw std::runtime_error("mp3: the sound is too short to compress");
    } else {
        data.resize(pcm.size() * 2);
        for (size_t i = 0; i < pcm.size(); ++i) {
            // Low byte first: -2 (0xFFFE) is stored as FE FF.
            data[2 * i] = uint8_t(pcm[i]);
            data[2 * i + 1] = uint8_t(uint16_t(pcm[i]) >> 8);
        }
    }
    header.storedSize = uint32_t(data.size());
    std::vector<uint8_t> bytes(AudioResourceHeader::SIZE);
    WriteAudioResourceHeader(header, bytes.data());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

std::vector<uint8_t> Mp3WaveFileBytes(const std::vector<uint8_t>& mp3, int channels, int kbitPerSecond) {
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    Put32(out, 0); // patched below
    PutTag(out, "WAVE");
    // The MPEG Layer III format record: 18 bytes and 12 extra.
    PutTag(out, "fmt ");
    Put32(out, 30);
    Put16(out, 0x55);
    Put16(out, uint32_t(channels));
    Put32(out, 44100);
    // Average bytes per second: 128 kbit/s gives 16000.
    Put32(out, uint32_t(kbitPerSecond) * 1000 / 8);
    Put16(out, 1);
    Put16(out, 0);
    Put16(out, 12);
    Put16(out, 1);      // id: MPEG
    Put32(out, 2);      // flags: no padding
    // Whole bytes of an unpadded frame: 144 * 128000 / 44100 is 417.96, stored as 417.
    Put16(out, uint32_t(144 * kbitPerSecond * 1000 / 44100)); // block size
    Put16(out, 1);      // frames per block
    Put16(out, 1393);   // codec delay
    PutTag(out, "data");
    Put32(out, uint32_t(mp3.size()));
    out.insert(out.end(), mp3.begin(), mp3.end());
    // RIFF chunks are padded to even length. The data size above leaves the pad byte out, the RIFF
    // size below counts it.
    if (mp3.size() & 1) out.push_back(0);
    // Leaves out the first 8 bytes, the tag and this field. With 1001 bytes of MP3 the file has 58
    // + 1001 + 1 = 1060 bytes and the field says 1052.
    const uint32_t riff = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(riff >> (8 * i));
    return out;
}

} // namespace sampledata
