// Streaming waves: a looping device buffer of at most two seconds, refilled
// a quarter second at most at a time by the manager's UpdateStreams, heard
// through the capture mixer while a manual clock runs the cycles.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/audio/SoundBuffer.h"
#include "sound/WavDSStreaming.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/sound/SoundFixture.h"

namespace {

constexpr int CYCLE_MS = 62;

struct Streaming : SoundFixture {
    WavDSStreaming& Wave(const WavID& id) { return *static_cast<WavDSStreaming*>(Manager().FindWav(id)); }
    // Runs cycles as the simulation does: time passes, then the sound phase.
    void RunCycles(int n) {
        for (int i = 0; i < n; ++i) {
            Advance(CYCLE_MS);
            Manager().UpdateStreams();
        }
    }
};

} // namespace

TEST_F(Streaming, FiveSecondsPlayThroughTheTwoSecondBufferSampleForSampleAndThenStop) {
    const auto data = PatternData(5 * 44100);
    const WavID id = Manager().CreateStreamingWav(Write("five.wav", data));
    WavDSStreaming& wave = Wave(id);
    EXPECT_EQ(352800, wave.BufferSize());
    EXPECT_EQ(44100, wave.ChunkSize());
    EXPECT_FALSE(Manager().GetFileLength(dir / "five.wav").IsValid());
    EXPECT_EQ(Msecs(5000), Manager().GetLength(id));
    Captured();

    ASSERT_TRUE(Manager().Play(id, ZERO_MSECS));
    Manager().UpdateStreams();
    // The bytes played are counted on across every wrap of the buffer.
    for (int cycle = 1; cycle <= 100; ++cycle) {
        RunCycles(1);
        if (!Manager().IsPlaying(id)) break;
        ASSERT_EQ(cycle * CYCLE_MS * 441 / 10, Manager().GetPlayPosition(id).Value()) << cycle;
    }
    EXPECT_FALSE(Manager().IsPlaying(id));
    const auto out = Captured();
    const auto source = AsSamples(data);
    ASSERT_GT(out.size(), source.size());
    for (size_t i = 0; i < source.size(); ++i) ASSERT_EQ(source[i], out[i]) << i;
    for (size_t i = source.size(); i < out.size(); ++i) ASSERT_EQ(0, out[i]) << i;
}

TEST_F(Streaming, ALoopingStreamGoesOnFromItsStartWithoutAGap) {
    const auto data = PatternData(5 * 44100);
    const WavID id = Manager().CreateStreamingWav(Write("five.wav", data));
    Captured();
    ASSERT_TRUE(Manager().Loop(id, ZERO_MSECS));
    Manager().UpdateStreams();
    RunCycles(200);
    EXPECT_TRUE(Manager().IsPlaying(id));
    EXPECT_GT(Manager().GetPlayPosition(id).Value(), Manager().GetTotalSamples(id).Value());
    const auto out = Captured();
    const auto source = AsSamples(data);
    ASSERT_EQ(size_t(200 * CYCLE_MS * 441 / 10 * 2), out.size());
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(source[i % source.size()], out[i]) << i;
}

TEST_F(Streaming, AStreamThatFillsItsBufferExactlyFindsNoFreeSpaceAndWritesNothing) {
    // Ten milliseconds of sound: a refill every 10 ms finds the cursor back
    // where the writer stands, which is nothing to write, not a fault.
    const auto data = PatternData(441);
    const WavID id = Manager().CreateStreamingWav(Write("ten.wav", data));
    WavDSStreaming& wave = Wave(id);
    EXPECT_EQ(1764, wave.BufferSize());
    EXPECT_EQ(1764, wave.ChunkSize()); // cut to the buffer
    Captured();
    Manager().Loop(id, ZERO_MSECS);
    for (int i = 0; i < 20; ++i) {
        Manager().UpdateStreams();
        EXPECT_EQ(0, wave.NextWriteOffset());
        Advance(10);
    }
    const auto out = Captured();
    const auto source = AsSamples(data);
    ASSERT_EQ(size_t(20 * 441 * 2), out.size());
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(source[i % source.size()], out[i]) << i;
}

TEST_F(Streaming, ASoundShorterThanAQuarterSecondIsPrimedWholeAndStopsByItself) {
    const auto data = PatternData(4410);
    const WavID id = Manager().CreateStreamingWav(Write("short.wav", data));
    EXPECT_EQ(17640, Wave(id).BufferSize());
    EXPECT_EQ(17640, Wave(id).ChunkSize());
    Captured();
    Manager().Play(id, ZERO_MSECS);
    RunCycles(5);
    EXPECT_FALSE(Manager().IsPlaying(id));
    const auto out = Captured();
    const auto source = AsSamples(data);
    for (size_t i = 0; i < source.size(); ++i) ASSERT_EQ(source[i], out[i]) << i;
    for (size_t i = source.size(); i < out.size(); ++i) ASSERT_EQ(0, out[i]) << i;
}

TEST_F(Streaming, PositioningPrimesOneChunkAndRefillsWaitTenMilliseconds) {
    const auto data = PatternData(44100);
    const WavID id = Manager().CreateStreamingWav(Write("one.wav", data));
    WavDSStreaming& wave = Wave(id);
    // One chunk before the end: the last chunk, and no silence.
    wave.SetBytePosition(176400 - 44100);
    EXPECT_EQ(44100, wave.NextWriteOffset());
    void *p1, *p2;
    uint32_t n1, n2;
    ASSERT_TRUE(wave.Buffer()->Lock(0, 44100, &p1, &n1, &p2, &n2));
    EXPECT_EQ(0, std::memcmp(p1, data.data() + 176400 - 44100, 44100));
    wave.Buffer()->Unlock(p1, n1, p2, n2);

    // Play from a position set while stopped starts there.
    Manager().SetSamplePosition(id, Samples(1000));
    Captured();
    Manager().Play(id, INVALID_MSECS);
    Manager().UpdateStreams();
    const int written = wave.NextWriteOffset();
    Advance(5);
    Manager().UpdateStreams();
    EXPECT_EQ(written, wave.NextWriteOffset());
    Advance(5);
    const auto out = Captured();
    const auto source = AsSamples(data);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(source[2000 + i], out[i]) << i;
    EXPECT_EQ(1000, Manager().GetPlayPosition(id).Value());
    Manager().UpdateStreams();
    EXPECT_NE(written, wave.NextWriteOffset());

    // Paused: no refill; positioning while paused is allowed, while playing not.
    Manager().ControlPlay(id, CPA_Pause);
    const int paused = wave.NextWriteOffset();
    Advance(100);
    Manager().UpdateStreams();
    EXPECT_EQ(paused, wave.NextWriteOffset());
    Manager().SetSamplePosition(id, Samples(0));
    Manager().ControlPlay(id, CPA_Resume);
    EXPECT_ASSERTION(Manager().SetSamplePosition(id, Samples(0)), "!m_bPlaying || m_bPaused");
}

TEST_F(Streaming, DestroyedStreamsAreNoLongerRefilled) {
    const WavID a = Manager().CreateStreamingWav(Write("a.wav", PatternData(44100)));
    const WavID b = Manager().CreateStreamingWav(Write("b.wav", PatternData(44100)));
    Manager().Loop(a, ZERO_MSECS);
    Manager().Loop(b, ZERO_MSECS);
    RunCycles(3);
    EXPECT_TRUE(Manager().DestroyWav(a));
    EXPECT_FALSE(Manager().IsValidWav(a));
    RunCycles(3);
    EXPECT_TRUE(Manager().IsPlaying(b));
    EXPECT_EQ(6 * CYCLE_MS * 441 / 10, Manager().GetPlayPosition(b).Value());
}
