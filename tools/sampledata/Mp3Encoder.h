#pragma once
// MPEG-1 Layer III encoding of the sample data's synthesised sound, over
// libmp3lame: constant bit rate, with the encoder's length header in front,
// so a decoder gives back exactly as many samples as went in.
#include <cstdint>
#include <vector>

namespace sampledata {

// 16-bit PCM at 44100 Hz, interleaved when stereo; channels 1 or 2.
// Throws std::runtime_error when the encoder refuses.
std::vector<uint8_t> EncodeMp3(const std::vector<int16_t>& pcm, int channels, int kbitPerSecond = 128);

// An audio resource (".mra"): the 10-byte header, then the PCM itself
// (`compress` false) or its MP3 frames.
std::vector<uint8_t> AudioResourceBytes(const std::vector<int16_t>& pcm, int channels, bool compress,
                                        int kbitPerSecond = 128);

// A RIFF wave file of MPEG audio (format 0x55) holding `mp3`.
std::vector<uint8_t> Mp3WaveFileBytes(const std::vector<uint8_t>& mp3, int channels, int kbitPerSecond = 128);

} // namespace sampledata
