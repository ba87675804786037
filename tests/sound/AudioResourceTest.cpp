// Audio resources (".mra") read through the loader: the header, raw PCM and
// MP3 frames, seeks, a resource cut short, and a stream through a
// streaming wave heard in the capture mixer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/ResourceTypes.h"
#include "platform/mp3/ACMStream.h"
#include "platform/sys/Clock.h"
#include "sound/DSDirectSound.h"
#include "sound/WavCustomFile.h"
#include "sound/WavManagerDS.h"
#include "tests/foundation/LoaderFixture.h"
#include "tests/sound/WaveFiles.h"
#include "tools/sampledata/Mp3Encoder.h"

namespace {

// Builds sounds in memory, packs them as named resources and checks that what comes back matches a
// reference made without any seek. Tone's samples become raw bytes or MP3 frames behind a header,
// Add puts them in the pack, and Start follows once the pack is filled. The source is then read
// through ReadAll or played into the capture device. Raw sounds are compared with their own PCM,
// MP3 sounds with Decode's single pass over the same resource.
std::vector<int16_t> Tone(int frames, int channels) {
    std::vector<int16_t> pcm(size_t(frames) * size_t(channels));
    // Samples are interleaved, so i / channels is the frame and i % channels the side; the second
    // side has twice the pitch, which shows swapped channels. The level rises by 300 every 9,000
    // samples, so a seek that lands a whole period away still differs. Stereo sample 18001 is
    // frame 9000, right side, raised by 600. The longest tone here, 264,600 samples, peaks near
    // 8,000 + 8,700, within 16 bits.
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(8000 * std::sin(0.02 * double(i / size_t(channels)) * (1 + i % size_t(channels))) +
                         (i / 9000) * 300);
    return pcm;
}

std::vector<uint8_t> Bytes(const std::vector<int16_t>& pcm) {
    std::vector<uint8_t> b(pcm.size() * 2);
    for (size_t i = 0; i < pcm.size(); ++i) {
        // Low byte first, as PCM is stored: a sample of -2 (0xFFFE) becomes FE, FF.
        b[2 * i] = uint8_t(pcm[i]);
        b[2 * i + 1] = uint8_t(uint16_t(pcm[i]) >> 8);
    }
    return b;
}

// Serves as the reference for MP3 resources: one stream, started at the first frame and never
// repositioned. The resource must hold at least a whole header, since mra.size() - at would wrap
// around otherwise. At the end of the data the callback returns 0, and the 8 MiB buffer is cut to
// the bytes converted.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& mra, int channels) {
    plat::ACMStream stream(channels);
    size_t at = AudioResourceHeader::SIZE;
    std::vector<uint8_t> pcm(size_t(1) << 23);
    pcm.resize(stream.Convert(pcm.data(), pcm.size(), [&](uint8_t* out, size_t cap) {
        const size_t n = std::min(cap, mra.size() - at);
        std::copy_n(mra.data() + at, n, out);
        at += n;
        return n;
    }));
    return pcm;
}

// The lengths alone tell the kinds apart: 400 stored for a nominal 400 is raw PCM, 120 stored for
// 400 is compressed, and 401 for 400 is refused. Nothing checks them here, so impossible headers
// can be made too.
std::vector<uint8_t> Header(uint32_t nominal, uint16_t channels, uint32_t stored) {
    AudioResourceHeader h;
    h.nominalLength = nominal;
    h.channels = channels;
    h.storedSize = stored;
    std::vector<uint8_t> b(AudioResourceHeader::SIZE);
    WriteAudioResourceHeader(h, b.data());
    return b;
}

class AudioResource : public LoaderTest {
protected:
    void Add(const std::string& name, const std::vector<uint8_t>& bytes) { pack.Add(1, AUDIO_RES, name, bytes); }
    // The last piece is shortened to what remains, so each Read must fill its whole request.
    // Pieces such as 333 or 999 bytes fall across sample and frame boundaries, which shows whether
    // a source carries its position correctly from one read to the next.
    std::vector<uint8_t> ReadAll(WavSource& s, int offset = 0, int piece = 4096) {
        s.Seek(offset);
        std::vector<uint8_t> got;
        while (s.GetNumBytesRemaining() > 0) {
            std::vector<char> p(size_t(std::min(piece, s.GetNumBytesRemaining())));
            EXPECT_EQ(int(p.size()), s.Read(p.data(), int(p.size())));
            got.insert(got.end(), p.begin(), p.end());
        }
        return got;
    }
};

} // namespace

TEST(AudioResourceHeader, IsCheckedBeforeUse) {
    struct Case {
        std::vector<uint8_t> bytes;
        // Size of the whole resource, given apart from the bytes so that no body has to be built:
        // an intact one is 10 header bytes plus the stored data, and 50 for 400 stored bytes means
        // only 40 are there.
        uint64_t size;
        bool ok;
        // Length after rounding down to whole sample frames: 403 bytes of 4-byte stereo frames
        // give 400.
        uint32_t nominal;
        bool compressed;
        std::string error;
    } cases[] = {
        {Header(400, 2, 400), 410, true, 400, false, ""},
        {Header(400, 1, 120), 130, true, 400, true, ""},
        // Cut short: accepted, the rest plays as silence.
        {Header(400, 2, 400), 50, true, 400, false, ""},
        // A stray byte past the last whole frame is not played.
        {Header(402, 2, 402), 412, true, 400, false, ""},
        {Header(403, 2, 100), 110, true, 400, true, ""},
        {Header(400, 0, 400), 410, false, 0, false, "has 0 channels (1 or 2 can be played)"},
        {Header(400, 3, 400), 410, false, 0, false, "has 3 channels (1 or 2 can be played)"},
        {Header(400, 2, 401), 411, false, 0, false, "stores 401 bytes for a sound of 400"},
        {Header(0x80000000u, 2, 10), 20, false, 0, false, "has a sound too long to play"},
        {{1, 2, 3}, 3, false, 0, false, "is shorter than an audio resource's header"},
    };
    for (const Case& c : cases) {
        AudioResourceHeader h;
        std::string error;
        EXPECT_EQ(c.ok, ReadAudioResourceHeader(c.bytes.data(), c.bytes.size(), c.size, &h, &error)) << c.error;
        EXPECT_EQ(c.error, error);
        // A refused header's fields are not looked at; its error text is what counts.
        if (c.ok) {
            EXPECT_EQ(c.nominal, h.nominalLength);
            EXPECT_EQ(c.compressed, h.Compressed());
        }
    }
}

TEST_F(AudioResource, RawPcmSeeksToHeaderPlusOffset) {
    const auto pcm = Bytes(Tone(3000, 1));
    auto mra = Header(uint32_t(pcm.size()), 1, uint32_t(pcm.size()));
    mra.insert(mra.end(), pcm.begin(), pcm.end());
    Add("mono.mra", mra);
    Start();
    // The resource was added as mono.mra, so the folder in front must not matter to the lookup.
    std::unique_ptr<WavSource> s(WavSource::Create("wav\\mono.mra"));
    auto* file = dynamic_cast<WavCustomFile*>(s.get());
    ASSERT_NE(nullptr, file);
    EXPECT_FALSE(file->IsCompressed());
    EXPECT_EQ(88200, file->GetAvgBytesPerSec());
    EXPECT_EQ(2, file->GetSampleSize());
    EXPECT_EQ(1, file->GetWavFormatEx()->nChannels);
    EXPECT_EQ(6000, file->GetDataSize());
    EXPECT_EQ(pcm, ReadAll(*file));
    // From 1234 there are 4,766 bytes left: four pieces of 1,000 and one of 766.
    EXPECT_EQ(std::vector<uint8_t>(pcm.begin() + 1234, pcm.end()), ReadAll(*file, 1234, 1000));
    // A read at the end gives nothing.
    char c = 7;
    EXPECT_EQ(0, file->Read(&c, 1));
}

TEST_F(AudioResource, TheSeekOfTenFramesLandsOnByte392OfTheSecondFrame) {
    // Ten frames of 1152 stereo samples: 46,080 bytes of PCM at 128 kbit/s.
    const auto pcm = Tone(11520, 2);
    const auto mra = sampledata::AudioResourceBytes(pcm, 2, true, 128);
    Add("ten.mra", mra);
    Start();
    const auto decoded = Decode(mra, 2);
    ASSERT_EQ(46080u, decoded.size());
    WavCustomFile file("ten.mra");
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.IsCompressed());
    EXPECT_EQ(46080, file.GetDataSize());
    file.Seek(5000);
    std::vector<uint8_t> out(4608);
    // The read runs from 5000 to 9608 and so crosses into the third frame at 9216. An MP3 frame's
    // sound also overlaps the one before it, so a decoder started cold at the target frame would
    // not give these exact bytes.
    ASSERT_EQ(4608, file.Read(reinterpret_cast<char*>(out.data()), 4608));
    // 5000 = one frame of 4608 bytes and 392 more.
    EXPECT_TRUE(std::equal(out.begin(), out.end(), decoded.begin() + 4608 + 392));
    EXPECT_EQ(decoded, ReadAll(file, 0, 44100));
    // Backwards and forwards again.
    EXPECT_EQ(std::vector<uint8_t>(decoded.begin() + 40000, decoded.end()), ReadAll(file, 40000, 333));
    EXPECT_EQ(std::vector<uint8_t>(decoded.begin() + 8, decoded.end()), ReadAll(file, 8, 5000));
}

TEST_F(AudioResource, SeeksFollowTheRealFrameSizesOfMonoAndLowRates) {
    // Mono frames are 2,304 bytes of PCM and 64 kbit/s frames 208 bytes: a
    // seek that took every frame for 4,608 and 417 bytes would land elsewhere.
    const auto pcm = Tone(20000, 1);
    const auto mra = sampledata::AudioResourceBytes(pcm, 1, true, 64);
    Add("low.mra", mra);
    Start();
    const auto decoded = Decode(mra, 1);
    // 40,000 is no multiple of 2,304: the sound ends on its own last sample, not on the padding of
    // the last frame.
    ASSERT_EQ(40000u, decoded.size());
    WavCustomFile file("low.mra");
    ASSERT_TRUE(file.IsCompressed());
    // 5000 is 392 bytes into the third frame, 39998 the very last sample, 2304 exactly a frame
    // boundary and 0 a return to the start.
    for (int offset : {5000, 39998, 2304, 0})
        EXPECT_EQ(std::vector<uint8_t>(decoded.begin() + offset, decoded.end()), ReadAll(file, offset, 999)) << offset;
}

TEST_F(AudioResource, ACutShortResourceEndsInSilence) {
    const auto pcm = Tone(20000, 2);
    auto mp3 = sampledata::AudioResourceBytes(pcm, 2, true);
    const auto decodedWhole = Decode(mp3, 2);
    // The header still promises the full sound, so the length stays 80,000 bytes while the frames
    // run out about halfway.
    mp3.resize(mp3.size() / 2);
    Add("halfmp3.mra", mp3);
    const auto raw = Bytes(pcm);
    auto rawMra = Header(uint32_t(raw.size()), 2, uint32_t(raw.size()));
    rawMra.insert(rawMra.end(), raw.begin(), raw.begin() + 30000);
    Add("halfraw.mra", rawMra);
    Start();
    for (const char* name : {"halfmp3.mra", "halfraw.mra"}) {
        std::unique_ptr<WavSource> s(WavSource::Create(name));
        ASSERT_NE(nullptr, dynamic_cast<WavCustomFile*>(s.get())) << name;
        const auto got = ReadAll(*s);
        ASSERT_EQ(80000u, got.size()) << name;
        // Sound up to where the data stops, silence after it.
        const auto& full = name[4] == 'm' ? decodedWhole : raw;
        // The raw data stops at exactly 30,000 bytes. Where the MP3 stops depends on its frames,
        // so a cautious 20,000 is compared at each end and the middle is left unchecked.
        const size_t heard = name[4] == 'm' ? 20000 : 30000;
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + heard, full.begin())) << name;
        EXPECT_TRUE(std::all_of(got.end() - 20000, got.end(), [](uint8_t b) { return b == 0; })) << name;
    }
}

// One header has five channels, one is too short, and two names are not in the pack. Each still
// gives a source object rather than null, so a caller can use it like any other.
TEST_F(AudioResource, WhatCannotBePlayedIsASilentSource) {
    Add("bad.mra", Header(400, 5, 400));
    Add("tiny.mra", {1, 2, 3, 4});
    Start();
    for (const char* name : {"bad.mra", "tiny.mra", "missing.mra", "wav\\none.mra"}) {
        std::unique_ptr<WavSource> s(WavSource::Create(name));
        EXPECT_NE(nullptr, dynamic_cast<WavSilence*>(s.get())) << name;
    }
}

TEST_F(AudioResource, AnMp3ResourceStreamsThroughAStreamingWave) {
    const auto pcm = Tone(3 * 44100, 2);
    const auto mra = sampledata::AudioResourceBytes(pcm, 2, true);
    Add("song01.mra", mra);
    Start();
    const auto decoded = Decode(mra, 2);
    ASSERT_EQ(pcm.size() * 2, decoded.size());

    plat::ScopedManualClock clock{5000};
    // The device choice has to be made before the manager is created and initialised.
    SetSoundDeviceChoice(SoundDeviceChoice::Capture);
    WavManager::Create(false);
    ASSERT_TRUE(TheWavManager().Init(nullptr));
    DirectSound()->Device()->SetCapturing(true);
    auto& manager = static_cast<WavManagerDS&>(TheWavManager());
    const WavID id = manager.CreateStreamingWav("wav\\song01.mra");
    EXPECT_EQ(Msecs(3000), manager.GetLength(id));
    // Drops anything captured so far, so that out[0] is the song's first sample.
    DirectSound()->Device()->TakeCaptured();
    ASSERT_TRUE(manager.Play(id, ZERO_MSECS));
    manager.UpdateStreams();
    // Eighty steps of 62 ms are 4,960 ms, well beyond the three seconds of sound; the limit keeps
    // a stream that never ends from looping forever.
    for (int cycle = 0; cycle < 80 && manager.IsPlaying(id); ++cycle) {
        clock->Advance(62);
        manager.UpdateStreams();
    }
    EXPECT_FALSE(manager.IsPlaying(id));
    const auto out = DirectSound()->Device()->TakeCaptured();
    WavManager::Destroy();
    SetSoundDeviceChoice(SoundDeviceChoice::Automatic);
    const auto expected = AsSamples(decoded);
    // The capture may run on after the song, so just its beginning is compared, with no gap
    // allowed before the first sample.
    ASSERT_GE(out.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(expected[i], out[i]) << i;
}
