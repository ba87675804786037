// The audio module: buffers, the listener and the mixer, heard through the
// capture backend under a manual clock; the SDL backend through SDL's disk
// writer.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Files.h"
#include "tests/fakes/TempDirectory.h"

using namespace plat;

namespace {

// The block size and byte rate are derived, since CreateBuffer refuses a format whose byte rate
// disagrees. Stereo 16-bit at 44100 gives 4 bytes a frame and 176400 bytes a second.
PcmFormat Format(uint16_t channels, uint32_t rate, uint16_t bits) {
    PcmFormat f;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    f.blockAlign = uint16_t(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

// A stereo 16-bit pattern that no two frames share near each other.
std::vector<int16_t> Pattern(int frames) {
    std::vector<int16_t> s(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        // Left repeats after 20000 frames and right after 16000, so a pair of samples recurs only
        // after 80000. Within the 44100 frames used here, a lost, doubled or shifted frame cannot
        // go unnoticed.
        s[2 * i] = int16_t((i * 37) % 20000 - 10000);
        s[2 * i + 1] = int16_t(-((i * 53) % 16000) + 8000);
    }
    return s;
}

// Writes from offset 0, so the region never wraps and the whole of it comes as the first piece. A
// failed ASSERT leaves only this function; the calling test runs on.
void Fill(SoundBuffer& b, const void* bytes, uint32_t n) {
    void *p1, *p2;
    uint32_t n1, n2;
    ASSERT_TRUE(b.Lock(0, n, &p1, &n1, &p2, &n2));
    ASSERT_EQ(n, n1);
    std::memcpy(p1, bytes, n1);
    ASSERT_TRUE(b.Unlock(p1, n1, p2, n2));
}

// Time moves only through Advance, which makes the amount of sound exact: 10 ms is 441 stereo
// frames. The clock is declared before the device so that it is in place when the device opens and
// outlives it. TakeCaptured hands over what was mixed since the previous take.
struct Capture : testing::Test {
    ScopedManualClock clock{1000};
    std::unique_ptr<AudioDevice> device = AudioDevice::OpenCapture();
    void SetUp() override { device->SetCapturing(true); }
    void Advance(uint32_t ms) { clock->Advance(ms); }
    std::unique_ptr<SoundBuffer> Stereo(const std::vector<int16_t>& s, uint32_t caps = SoundBuffer::CTRL_VOLUME) {
        auto b = device->CreateBuffer(caps, uint32_t(s.size() * 2), Format(2, 44100, 16));
        Fill(*b, s.data(), uint32_t(s.size() * 2));
        return b;
    }
};

// `from` and `frames` count frames, not samples, and the range must lie within `s` and not be
// empty. The sum is a double because squares of 16-bit samples would soon overflow an int.
double Rms(const std::vector<int16_t>& s, int channel, size_t from, size_t frames) {
    double sum = 0;
    for (size_t i = from; i < from + frames; ++i) sum += double(s[2 * i + channel]) * s[2 * i + channel];
    return std::sqrt(sum / double(frames));
}

} // namespace

TEST_F(Capture, ALoopingBufferAtTheOutputRateComesOutSampleForSample) {
    const auto source = Pattern(44100);
    auto b = Stereo(source);
    b->Play(true);
    Advance(1500);
    const auto out = device->TakeCaptured();
    // 1500 ms at 44100 Hz is 66150 frames: the one-second buffer once, then its first 22050 frames
    // again. The size is asserted first because the loops index up to it.
    ASSERT_EQ(size_t(66150 * 2), out.size());
    for (size_t i = 0; i < source.size(); ++i) ASSERT_EQ(source[i], out[i]) << i;
    for (size_t i = 0; i < 22050 * 2; ++i) ASSERT_EQ(source[i], out[source.size() + i]) << i;
}

TEST_F(Capture, ABufferPlayedOnceStopsAtItsEndWithTheCursorBackAtZero) {
    auto b = Stereo(Pattern(4410));
    b->Play(false);
    Advance(200);
    EXPECT_FALSE(b->IsPlaying());
    // Starts at 1 so that the zero expected below must come from the call.
    uint32_t play = 1, write = 1;
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(0u, play);
    const auto out = device->TakeCaptured();
    ASSERT_EQ(size_t(8820 * 2), out.size());
    // The buffer lasts 100 ms of the 200, so the second 4410 frames must be exact silence; the
    // first half is then checked to be loud, or silence throughout would pass.
    EXPECT_EQ(0.0, Rms(out, 0, 4410, 4410));
    EXPECT_GT(Rms(out, 0, 0, 4410), 1000.0);
}

TEST_F(Capture, ThePlayCursorFollowsTheClockAndStopKeepsIt) {
    auto b = Stereo(Pattern(44100));
    b->Play(true);
    Advance(250);
    uint32_t play, write;
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(11025u * 4, play);
    // The write cursor runs 441 frames, 10 ms, ahead of the play cursor. Both are byte offsets,
    // hence the factor 4.
    EXPECT_EQ((11025u + 441) * 4, write);
    b->Stop();
    Advance(250);
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(11025u * 4, play);
    EXPECT_TRUE(b->SetCurrentPosition(4 * 100 + 3)); // rounded down to a frame
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(400u, play);
    // The size of the buffer is one past its last byte and is refused, not wrapped to 0.
    EXPECT_FALSE(b->SetCurrentPosition(44100 * 4));
}

TEST_F(Capture, ALockHandsOutTheRingRegionInOneOrTwoPieces) {
    auto b = device->CreateBuffer(0, 400, Format(2, 44100, 16));
    struct Case {
        uint32_t offset, bytes;
        bool ok;
        // In a ring of 400 bytes, 8 bytes from 396 are 4 at the end and 4 at the start, and 400
        // from 300 are 100 and 300. An offset equal to the size, an empty region and one larger
        // than the ring are refused.
        uint32_t n1, n2;
    } cases[] = {{0, 400, true, 400, 0}, {100, 100, true, 100, 0}, {396, 8, true, 4, 4},
                 {300, 400, true, 100, 300}, {400, 4, false, 0, 0}, {0, 0, false, 0, 0}, {0, 404, false, 0, 0}};
    for (const Case& c : cases) {
        void *p1 = nullptr, *p2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        ASSERT_EQ(c.ok, b->Lock(c.offset, c.bytes, &p1, &n1, &p2, &n2)) << c.offset << "+" << c.bytes;
        if (!c.ok) continue;
        EXPECT_EQ(c.n1, n1);
        EXPECT_EQ(c.n2, n2);
        EXPECT_EQ(c.n2 != 0, p2 != nullptr);
        EXPECT_TRUE(b->Unlock(p1, n1, p2, n2));
    }
    // A pointer that did not come from Lock must be refused.
    int other;
    EXPECT_FALSE(b->Unlock(&other, 4, nullptr, 0));
}

TEST_F(Capture, VolumeAndPanAttenuateInHundredthsOfADecibel) {
    const std::vector<int16_t> level(2 * 4410, 10000);
    struct Case {
        int volume, pan;
        double left, right;
    } cases[] = {{0, 0, 10000, 10000},       {-602, 0, 5000, 5000},    {-10000, 0, 0, 0},
                 {0, 10000, 0, 10000},       {0, -10000, 10000, 0},    {0, 2000, 1000, 10000},
                 {-2000, -2000, 1000, 100}};
    for (const Case& c : cases) {
        auto b = Stereo(level, SoundBuffer::CTRL_VOLUME | SoundBuffer::CTRL_PAN);
        ASSERT_TRUE(b->SetVolume(c.volume));
        ASSERT_TRUE(b->SetPan(c.pan));
        b->Play(false);
        Advance(100);
        const auto out = device->TakeCaptured();
        // Samples 200 and 201 are the left and right of frame 100. The tolerance of 2 allows for
        // rounding of the factor.
        EXPECT_NEAR(c.left, out[200], 2) << c.volume << "/" << c.pan;
        EXPECT_NEAR(c.right, out[201], 2) << c.volume << "/" << c.pan;
    }
}

TEST_F(Capture, SettingsWithoutTheirControlOrOutOfRangeAreRefused) {
    auto plain = device->CreateBuffer(0, 400, Format(2, 44100, 16));
    EXPECT_FALSE(plain->SetVolume(-100));
    EXPECT_FALSE(plain->SetPan(100));
    EXPECT_FALSE(plain->SetFrequency(22050));
    EXPECT_FALSE(plain->SetPosition({1, 2, 3}, Apply::Now));
    auto all = device->CreateBuffer(SoundBuffer::CTRL_VOLUME | SoundBuffer::CTRL_PAN | SoundBuffer::CTRL_FREQUENCY,
                                    400, Format(2, 44100, 16));
    // Volume only attenuates: it runs from -10000 to 0, so 1 is already out of range. Pan runs
    // from -10000 to 10000.
    EXPECT_FALSE(all->SetVolume(1));
    EXPECT_FALSE(all->SetVolume(-10001));
    EXPECT_FALSE(all->SetPan(10001));
    EXPECT_FALSE(all->SetFrequency(50));
    EXPECT_TRUE(all->SetFrequency(22050));
    EXPECT_EQ(22050u, all->Frequency());
}

TEST_F(Capture, OnlyPlayableFormatsAndWholeFramesMakeBuffers) {
    EXPECT_NE(nullptr, device->CreateBuffer(0, 4, Format(2, 44100, 16)));
    EXPECT_NE(nullptr, device->CreateBuffer(0, 3, Format(1, 8000, 8)));
    EXPECT_EQ(nullptr, device->CreateBuffer(0, 0, Format(2, 44100, 16)));
    EXPECT_EQ(nullptr, device->CreateBuffer(0, 6, Format(2, 44100, 16)));
    // Twelve bytes are two whole frames both for three channels and for 24-bit stereo, so these
    // two are refused for the format alone, while the 6 bytes above are one and a half frames.
    EXPECT_EQ(nullptr, device->CreateBuffer(0, 12, Format(3, 44100, 16)));
    EXPECT_EQ(nullptr, device->CreateBuffer(0, 12, Format(2, 44100, 24)));
    PcmFormat lying = Format(2, 44100, 16);
    lying.avgBytesPerSec = 1;
    EXPECT_EQ(nullptr, device->CreateBuffer(0, 4, lying));
    EXPECT_TRUE(device->SetPrimaryFormat(Format(2, 44100, 16)));
    // The primary format has to match the output rate, although single buffers may have other
    // rates and are resampled.
    EXPECT_FALSE(device->SetPrimaryFormat(Format(2, 22050, 16)));
}

TEST_F(Capture, EightBitMonoAtHalfTheRateIsResampledToTheOutput) {
    std::vector<uint8_t> ramp(2205);
    // Unsigned 8-bit sound has its zero at 128, so the bytes 88 and 168 stand for -40 and +40,
    // which the mixer scales by 256 to 16 bits.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(128 + (i % 2 ? 40 : -40));
    auto b = device->CreateBuffer(0, uint32_t(ramp.size()), Format(1, 22050, 8));
    Fill(*b, ramp.data(), uint32_t(ramp.size()));
    b->Play(false);
    Advance(100);
    const auto out = device->TakeCaptured();
    // Frame 2k is source frame k; frame 2k+1 halfway between k and k+1.
    EXPECT_EQ(-40 * 256, out[0]);
    // Mono goes equally to both channels. Indexes 0, 2 and 4 are the left samples of frames 0, 1
    // and 2: -10240, the midpoint 0, and 10240.
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(0, out[2]);
    EXPECT_EQ(40 * 256, out[4]);
    EXPECT_FALSE(b->IsPlaying());
}

TEST_F(Capture, AThreeDBufferIsHeardFromTheListenerAndDeferredSettingsWaitForTheCommit) {
    const std::vector<int16_t> level(2 * 44100, 10000);
    auto b = Stereo(level, SoundBuffer::CTRL_3D | SoundBuffer::CTRL_VOLUME | SoundBuffer::MUTE_3D_AT_MAX_DISTANCE);
    ASSERT_TRUE(b->SetMinDistance(10, Apply::Now));
    ASSERT_TRUE(b->SetMaxDistance(1000, Apply::Now));
    ASSERT_TRUE(b->SetPosition({20, 0, 0}, Apply::Now)); // to the right, twice the minimum distance
    device->Listener().SetDopplerFactor(0, Apply::Now);
    b->Play(true);
    Advance(10);
    auto out = device->TakeCaptured();
    // At distance 20 with a minimum of 10 the level halves, 10000 * 10 / 20 = 5000, and a source
    // straight to the right leaves the left channel silent.
    EXPECT_NEAR(0, out[100], 2);
    EXPECT_NEAR(5000, out[101], 2);

    // Deferred: nothing changes until the commit.
    ASSERT_TRUE(b->SetPosition({0, 0, 5}, Apply::Deferred));
    device->Listener().SetPosition({0, 0, 0}, Apply::Deferred);
    Advance(10);
    out = device->TakeCaptured();
    EXPECT_NEAR(5000, out[101], 2);
    device->Listener().CommitDeferredSettings();
    Advance(10);
    out = device->TakeCaptured();
    // The committed position is straight ahead and 5 away, inside the minimum distance, so both
    // channels are at full level.
    EXPECT_NEAR(10000, out[100], 2);
    EXPECT_NEAR(10000, out[101], 2);

    // Turning the listener round puts the sound ahead of it behind it: still
    // centred; moving it beyond the maximum distance silences it.
    ASSERT_TRUE(device->Listener().SetOrientation({0, 0, -1}, {0, 1, 0}, Apply::Now));
    ASSERT_TRUE(b->SetPosition({2000, 0, 0}, Apply::Now));
    Advance(10);
    out = device->TakeCaptured();
    // 2000 is past the maximum of 1000, and MUTE_3D_AT_MAX_DISTANCE makes that exact silence. The
    // buffer goes on playing, so it could be heard again on coming nearer.
    EXPECT_EQ(0, out[100]);
    EXPECT_EQ(0, out[101]);
    EXPECT_TRUE(b->IsPlaying());
}

TEST_F(Capture, ALongSilenceOfTheUsersIsNotMadeUpBeyondAFewSeconds) {
    auto b = Stereo(Pattern(44100));
    b->Play(true);
    Advance(60000);
    const auto out = device->TakeCaptured();
    // Of the 60 seconds that passed only 4 are captured, but FramesMixed still counts all 60,
    // which keeps it in step with the clock.
    EXPECT_EQ(size_t(4 * 44100 * 2), out.size());
    EXPECT_EQ(uint64_t(60 * 44100), device->FramesMixed());
}

TEST_F(Capture, BuffersMixTogetherWithSaturation) {
    const std::vector<int16_t> loud(2 * 4410, 30000);
    auto a = Stereo(loud);
    auto b = Stereo(loud);
    a->Play(false);
    b->Play(false);
    Advance(50);
    const auto out = device->TakeCaptured();
    // The sum of 60000 is held at 32767; simple wrapping would give -5536. Half the length is
    // played, so both buffers are still sounding.
    EXPECT_EQ(32767, out[10]);
}

// The byte offset of the first non-zero 16-bit sample, npos if none.
size_t FirstSoundAt(const std::vector<uint8_t>& bytes) {
    // An odd last byte, possible when the file is read while it is being written, is left out. The
    // offset returned is always even, so callers can step through whole samples from it.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        int16_t sample;
        std::memcpy(&sample, bytes.data() + i, 2);
        if (sample != 0)
            return i;
    }
    return std::string::npos;
}

// Which of SDL's drivers are tried, and in what order: the player's own
// choice alone; else SDL's order without the disk writer and the dummy, and
// without ALSA and sndio where the machine has no sound card (their
// libraries would write their errors to the terminal on every start).
TEST(SdlAudio, TheDriversTriedFollowSdlsOrderAndSkipTheCardlessOnes) {
    const std::vector<std::string> sdl = {"pulseaudio", "alsa", "sndio", "pipewire", "dsp", "disk", "dummy"};
    // Without a card only alsa and sndio drop out; an empty name counts as none. With a name given
    // the list has a single entry, and a missing card does not matter even for alsa.
    const struct {
        const char* named;
        bool card;
        std::vector<std::string> tried;
    } cases[] = {
        {nullptr, true, {"pulseaudio", "alsa", "sndio", "pipewire", "dsp"}},
        {nullptr, false, {"pulseaudio", "pipewire", "dsp"}},
        {"", false, {"pulseaudio", "pipewire", "dsp"}},
        {"alsa", false, {""}},
        {"disk", true, {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.tried, AudioDevice::DriversToTry(sdl, c.named, c.card))
            << (c.named ? c.named : "(none named)") << (c.card ? ", a card" : ", no card");
}

// The player backend through SDL's disk writer: what the mixer makes is
// what the driver writes.
TEST(SdlAudio, TheDiskDriverWritesTheMixedSound) {
    TempDir dir;
    const std::string file = dir / "out.raw";
    struct Env {
        const char* name;
        std::string old;
        bool had;
    } env[] = {{"SDL_AUDIODRIVER", "", false}, {"SDL_DISKAUDIOFILE", "", false}, {"SDL_DISKAUDIODELAY", "", false}};
    // Remembers whether each variable was set at all, so that the end can unset it again instead
    // of leaving it empty. They must be changed before OpenSdl, which is when the driver is
    // chosen.
    for (Env& e : env)
        if (const char* v = getenv(e.name)) e.old = v, e.had = true;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    std::string why;
    {
        auto device = AudioDevice::OpenSdl(&why);
        ASSERT_NE(nullptr, device) << why;
        EXPECT_EQ("disk", device->DriverName());
        auto b = device->CreateBuffer(0, 4 * 4410, Format(2, 44100, 16));
        Fill(*b, std::vector<int16_t>(2 * 4410, 1234).data(), 4 * 4410);
        b->Play(true);
        // The driver's thread writes on its own, silence too until the buffer
        // plays (many blocks of it on a loaded machine): wait (briefly) for a
        // few blocks of sound.
        for (int i = 0; i < 1000; ++i) {
            const auto bytes = plat::ReadWholeFile(file).value_or(std::vector<uint8_t>{});
            const size_t at = FirstSoundAt(bytes);
            // 8192 bytes are 2048 stereo frames of 16-bit sound, counted from the first non-zero
            // sample.
            if (at != std::string::npos && bytes.size() >= at + 8192)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    for (Env& e : env) e.had ? (void)setenv(e.name, e.old.c_str(), 1) : (void)unsetenv(e.name);
    // Read afresh after the device is gone, so the checks see the finished file and also cover a
    // wait that ran out.
    const auto bytes = plat::ReadWholeFile(file).value_or(std::vector<uint8_t>{});
    const size_t at = FirstSoundAt(bytes);
    ASSERT_NE(std::string::npos, at) << "the driver wrote " << bytes.size() << " bytes of silence only";
    ASSERT_GE(bytes.size(), at + 8192);
    int differing = 0;
    for (size_t i = at; i < at + 8192; i += 2) {
        int16_t sample;
        std::memcpy(&sample, bytes.data() + i, 2);
        // With no gain applied and the buffer looping, both channels hold 1234 throughout.
        // Counting the misses gives one failure instead of up to 4096.
        differing += sample != 1234;
    }
    EXPECT_EQ(0, differing);
}
