// The wave manager: its choice and ids, the device's tables, and cached
// waves played through the capture mixer.
#include <gtest/gtest.h>

#include <string>

#include "foundation/ApplicationSettings.h"
#include "platform/audio/SoundBuffer.h"
#include "sound/WavDSCached.h"
#include "sound/WavSource.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/sound/SoundFixture.h"

namespace {

// Restores the id counter that every manager of the process shares.
struct IdCounterGuard {
    // Taken when the guard is built, so declare the guard before the test first moves the counter.
    uint16_t saved = WavManager::IdCounter();
    ~IdCounterGuard() { WavManager::SetIdCounter(saved); }
};

} // namespace

// The setting is read while Create runs, so it is turned back on at once. A failed ASSERT further
// down then cannot leave it off for later tests.
TEST(WavManagerChoice, TheSettingOffGivesTheNullManagerWithFreshIdsThatAnswerForAnything) {
    IdCounterGuard guard;
    TheApplicationSettings().SetBool(SETTING_WavManager, false);
    WavManager::Create(false);
    TheApplicationSettings().SetBool(SETTING_WavManager, true);
    ASSERT_NE(nullptr, dynamic_cast<WavManagerNull*>(WavManager::Instance()));
    WavManager& m = TheWavManager();
    EXPECT_TRUE(m.Init(nullptr));
    const WavID a = m.CreateWav("a.wav", false, false);
    const WavID b = m.CreateStreamingWav("b.wav");
    EXPECT_TRUE(a.IsValid());
    EXPECT_EQ(a.Value() + 1, b.Value());
    // No wave was ever given the id 999. The null manager still calls it valid and playing, so
    // callers need no special case for running without sound.
    EXPECT_TRUE(m.IsValidWav(WavID(999)));
    EXPECT_TRUE(m.IsPlaying(WavID(999)));
    EXPECT_EQ(ZERO_MSECS, m.GetFileLength("a.wav"));
    EXPECT_EQ(ZERO_SAMPLES, m.GetTotalSamples(a));
    EXPECT_EQ(0, m.GetSampleRate(a));

    // A new manager goes on from the last id.
    WavManager::Create(true);
    // Create replaces the manager while the shared counter stays, so if a and b were 5 and 6, this
    // wave gets 7.
    EXPECT_EQ(b.Value() + 1, TheWavManager().CreateWav("c.wav", false, false).Value());
    WavManager::Destroy();
    EXPECT_EQ(nullptr, WavManager::Instance());
}

// The counter holds the last id given out. From 65534 the next is 65535, then the 16-bit value
// wraps to 0, which is the null handle and is passed over, giving 1.
TEST(WavManagerChoice, TheCounterSkipsTheNullHandleWhenItWraps) {
    IdCounterGuard guard;
    WavManager::SetIdCounter(65534);
    WavManager::Create(true);
    EXPECT_EQ(65535, TheWavManager().CreateWav("a", false, false).Value());
    EXPECT_EQ(1, TheWavManager().CreateWav("a", false, false).Value());
    WavManager::Destroy();
}

// The fallback takes two steps by the caller: Init on the device manager returns false, and
// Create(true) then puts the null manager in its place, whose Init succeeds.
TEST(WavManagerChoice, ADeviceThatCannotBeMadeFallsBackToTheNullManager) {
    SetSoundDeviceChoice(SoundDeviceChoice::None);
    WavManager::Create(false);
    EXPECT_FALSE(TheWavManager().Init(nullptr));
    EXPECT_EQ(nullptr, DirectSound());
    WavManager::Create(true);
    EXPECT_TRUE(TheWavManager().Init(nullptr));
    EXPECT_NE(nullptr, dynamic_cast<WavManagerNull*>(WavManager::Instance()));
    WavManager::Destroy();
    // The device choice outlives the manager, so it has to be put back for the tests that follow.
    SetSoundDeviceChoice(SoundDeviceChoice::Automatic);
}

// Without a device the run says once, on the terminal, that it plays
// silently; the next games of the run look again without a word.
TEST(WavManagerChoice, NoDeviceIsSaidOnceARun) {
    SetSoundDeviceChoice(SoundDeviceChoice::None);
    // An earlier test in the same process may already have caused the message, which would leave
    // nothing to capture here.
    ForgetSilenceSaid();
    testing::internal::CaptureStderr();
    // Each round is one game: the device manager fails, the null manager takes over, and both are
    // gone before the next round.
    for (int game = 0; game < 3; ++game) {
        WavManager::Create(false);
        EXPECT_FALSE(TheWavManager().Init(nullptr));
        WavManager::Create(true);
        EXPECT_TRUE(TheWavManager().Init(nullptr));
        WavManager::Destroy();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    SetSoundDeviceChoice(SoundDeviceChoice::Automatic);
    ForgetSilenceSaid();
    // Equality with a single line also proves that the second and third rounds wrote nothing.
    EXPECT_EQ("meridane: no sound device chosen: the game plays silently\n", said);
}

// Pan values mirror about zero and already reach the limit of 10000 at 89. Volumes are hundredths
// of a decibel and match 2000 times the natural logarithm of volume/100, cut toward zero: 50 gives
// -1386 and 10 gives -4605. Zero has no logarithm and holds the floor, -10000.
TEST_F(SoundFixture, ThePanAndVolumeTablesHoldTheirValues) {
    const std::pair<int, int> pans[] = {{0, 0},       {90, 10000},   {-90, -10000}, {89, 10000},  {-89, -10000},
                                        {-60, -2441}, {-45, -1540},  {-30, -901},   {-10, -261},  {-1, -24},
                                        {60, 2441},   {45, 1540},    {30, 901},     {10, 261},    {1, 24}};
    for (auto [pan, value] : pans) EXPECT_EQ(value, DirectSound()->GetDSPan(pan)) << pan;
    const std::pair<int, int> volumes[] = {{0, -10000}, {1, -9210}, {2, -7824}, {5, -5991}, {10, -4605}, {25, -2772},
                                           {50, -1386}, {75, -575}, {90, -210}, {99, -20},  {100, 0}};
    for (auto [volume, value] : volumes) EXPECT_EQ(value, DirectSound()->GetDSVolume(volume)) << volume;
    // The pan index is 90 + nPan, valid from 0 to 180, so 91 would give 181, one past the end.
    EXPECT_ASSERTION(DirectSound()->GetDSPan(91), "180 >= 90 + nPan");
    EXPECT_ASSERTION(DirectSound()->GetDSVolume(-1), "0 <= nVolume");
}

TEST_F(SoundFixture, APreloadedSecondIsPlayedAndLoopedSampleForSample) {
    const auto data = PatternData(44100);
    const std::string file = Write("one.wav", data);
    ASSERT_TRUE(Manager().PreloadFile(file));
    EXPECT_EQ(Msecs(1000), Manager().GetFileLength(file));
    const WavID id = Manager().CreateWav(file, false, false);
    EXPECT_EQ(44100, Manager().GetTotalSamples(id).Value());
    EXPECT_EQ(44100, Manager().GetSampleRate(id));
    // Discards what the mixer has captured so far, so that out[0] below is the first sample of
    // this playback.
    Captured();

    ASSERT_TRUE(Manager().Loop(id, ZERO_MSECS));
    Advance(2500);
    const auto out = Captured();
    const auto source = AsSamples(data);
    // 2500 ms at 44100 Hz are 110250 frames of two samples each. The play time counts on through
    // the loops, while the position wraps: 110250 less two passes of 44100 is 22050.
    ASSERT_EQ(size_t(110250 * 2), out.size());
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(source[i % source.size()], out[i]) << i;
    EXPECT_EQ(Msecs(2500), Manager().GetPlayTime(id));
    EXPECT_EQ(22050, Manager().GetPlayPosition(id).Value());

    // Played once it ends, but still answers that it plays until stopped.
    ASSERT_TRUE(Manager().ControlPlay(id, CPA_Stop));
    ASSERT_TRUE(Manager().Play(id, Msecs(500)));
    Advance(1000);
    const auto once = Captured();
    // Starting at 500 ms skips 22050 frames, which leaves half a second of sound and then half a
    // second of silence in the captured second.
    for (size_t i = 0; i < 22050 * 2; ++i) ASSERT_EQ(source[22050 * 2 + i], once[i]) << i;
    for (size_t i = 22050 * 2; i < once.size(); ++i) ASSERT_EQ(0, once[i]) << i;
    EXPECT_TRUE(Manager().IsPlaying(id));
}

// The 300 ms spent paused do not count, so 100 + 50 gives 150 ms, or 6615 frames. A second pause
// in a row must change nothing, and a stop while paused sets the time back to zero. Control of an
// unknown id returns false.
TEST_F(SoundFixture, PauseResumeAndStopKeepThePlayTime) {
    const std::string file = Write("one.wav", PatternData(44100));
    Manager().PreloadFile(file);
    const WavID id = Manager().CreateWav(file, false, false);
    Manager().Loop(id, ZERO_MSECS);
    Advance(100);
    Manager().ControlPlay(id, CPA_Pause);
    Manager().ControlPlay(id, CPA_Pause);
    Advance(300);
    Manager().ControlPlay(id, CPA_Resume);
    Advance(50);
    EXPECT_EQ(Msecs(150), Manager().GetPlayTime(id));
    EXPECT_EQ(6615, Manager().GetPlayPosition(id).Value());
    Manager().ControlPlay(id, CPA_Pause);
    Manager().ControlPlay(id, CPA_Stop);
    EXPECT_EQ(ZERO_MSECS, Manager().GetPlayTime(id));
    EXPECT_FALSE(Manager().IsPlaying(id));
    EXPECT_FALSE(Manager().ControlPlay(WavID(60000), CPA_Stop));
}

TEST_F(SoundFixture, VolumeMuteAndPanReachTheMixer) {
    std::vector<uint8_t> level(4 * 4410);
    // Samples are little-endian, so the low byte 0x10 comes first and 0x27 second, making 0x2710.
    for (size_t i = 0; i < level.size(); i += 2) level[i + 1] = 0x27, level[i] = 0x10; // 10000
    const std::string file = Write("level.wav", level);
    Manager().PreloadFile(file);
    const WavID id = Manager().CreateWav(file, false, false);
    Manager().ControlSound(id, CSP_Volume, 50);
    // Muting and unmuting must bring back the volume of 50 set before, not full volume.
    Manager().ControlSound(id, CSP_Mute, 1);
    Manager().ControlSound(id, CSP_Mute, 0);
    Manager().ControlSound(id, CSP_Pan, 90);
    Captured();
    Manager().Loop(id, ZERO_MSECS);
    Advance(10);
    const auto out = Captured();
    // Samples alternate left and right, so 20 and 21 are the two sides of frame 10. Pan 90 takes
    // the left down by 100 dB, which rounds 10000 to nothing. The right keeps the volume alone:
    // 10000 times about 0.203.
    EXPECT_EQ(0, out[20]);
    EXPECT_NEAR(2027, out[21], 2); // 50 percent: -13.86 dB
    EXPECT_ASSERTION(Manager().ControlSound(id, CSP_Pitch, 100), "FALSE");
    // This wave was created without 3D, so the 3D controls refuse it by returning false instead of
    // asserting.
    EXPECT_FALSE(Manager().Control3D(id, C3D_MinDistance, 10));
    EXPECT_FALSE(Manager().Control3D(id, C3D_Position, Vector3d<double>(1, 2, 3)));
}

// Preloading is not counted: after two preloads a single release removes the file. Releasing a
// file that was never loaded also succeeds.
TEST_F(SoundFixture, FilesArePreloadedOnceAndReleasedWithTheirWavesLivingOn) {
    const std::string file = Write("one.wav", PatternData(4410));
    EXPECT_TRUE(Manager().PreloadFile(file));
    EXPECT_TRUE(Manager().PreloadFile(file));
    const WavID a = Manager().CreateWav(file, false, false);
    const WavID b = Manager().CreateWav(file, false, false);
    EXPECT_NE(a.Value(), b.Value());
    EXPECT_TRUE(Manager().ReleaseFile(file));
    EXPECT_TRUE(Manager().ReleaseFile("never.wav"));
    // An invalid length means the file is not in the cache, unlike the valid zero length of a
    // missing file that was preloaded as silence.
    EXPECT_FALSE(Manager().GetFileLength(file).IsValid());
    // A cached wave can only be made from a file that is preloaded at that moment. After a
    // release, preload it again first.
    EXPECT_ASSERTION(Manager().CreateWav(file, false, false), "1 == m_mapCachedSources.Lookup( filename, pWavSrc )");
    EXPECT_TRUE(Manager().Play(b, ZERO_MSECS));
    Advance(10);
    EXPECT_GT(Manager().GetPlayPosition(b).Value(), 0);
    EXPECT_TRUE(Manager().DestroyWav(a));
    EXPECT_FALSE(Manager().IsValidWav(a));
    EXPECT_TRUE(Manager().IsValidWav(b));
}

// Preloading succeeds even without the file, because a silent source of zero length is cached for
// it. The streaming wave is looped and updated for ten cycles to show that refilling from an empty
// source works too.
TEST_F(SoundFixture, AMissingFileIsASilentWaveAndTheGameRunsOn) {
    const std::string file = dir / "missing.wav";
    EXPECT_TRUE(Manager().PreloadFile(file));
    EXPECT_EQ(ZERO_MSECS, Manager().GetFileLength(file));
    const WavID cached = Manager().CreateWav(file, false, false);
    const WavID streaming = Manager().CreateStreamingWav(file);
    Captured();
    EXPECT_TRUE(Manager().Play(cached, ZERO_MSECS));
    EXPECT_TRUE(Manager().Loop(streaming, ZERO_MSECS));
    for (int i = 0; i < 10; ++i) {
        Advance(62);
        Manager().UpdateStreams();
    }
    for (int16_t s : Captured()) ASSERT_EQ(0, s);
    EXPECT_TRUE(Manager().DestroyWav(cached));
    EXPECT_TRUE(Manager().DestroyWav(streaming));
}

// With the counter at 65535 the next value wraps to 0, the null handle. Ids 1 and 2 still belong
// to living waves, so the search goes on to 3.
TEST_F(SoundFixture, IdsInUseArePassedOverAfterTheCounterWraps) {
    IdCounterGuard guard;
    const std::string file = Write("one.wav", PatternData(441));
    Manager().PreloadFile(file);
    WavManager::SetIdCounter(0);
    const WavID one = Manager().CreateWav(file, false, false);
    const WavID two = Manager().CreateWav(file, false, false);
    ASSERT_EQ(1, one.Value());
    ASSERT_EQ(2, two.Value());
    WavManager::SetIdCounter(65535);
    EXPECT_EQ(3, Manager().CreateWav(file, false, false).Value());
}

// The setters only store values until CommitListener applies them together. The later position (1,
// 2, 3) therefore replaces (5, 5, 5), which never reaches the device. Mirroring flips the sign of
// x alone, in position, velocity and orientation.
TEST_F(SoundFixture, TheListenerTakesTheGamesVectorsWithXMirroredAndOnlyTheLastBeforeTheCommit) {
    plat::AudioListener& l = DirectSound()->Device()->Listener();
    Manager().SetListenerPosition(Vector3d<double>(5, 5, 5));
    Manager().SetListenerPosition(Vector3d<double>(1, 2, 3));
    Manager().SetListenerVelocity(Vector3d<double>(4, 5, 6));
    Manager().SetListenerOrientation(Vector3d<double>(1, 0, 0), Vector3d<double>(0, 1, 0));
    EXPECT_EQ(0.0f, l.Position().x);
    Manager().CommitListener();
    EXPECT_EQ(-1.0f, l.Position().x);
    EXPECT_EQ(2.0f, l.Position().y);
    EXPECT_EQ(3.0f, l.Position().z);
    EXPECT_EQ(-4.0f, l.Velocity().x);
    plat::Vec3f front, top;
    l.GetOrientation(&front, &top);
    EXPECT_EQ(-1.0f, front.x);
    EXPECT_EQ(1.0f, top.y);
}

// The wave is built directly on a source, not through the manager, yet its position waits for the
// same commit as the listener's. Until then x reads 0, and afterwards 10 has become -10.
TEST_F(SoundFixture, ACachedThreeDWaveIsPlacedOnTheListenersCommit) {
    const std::string file = Write("one.wav", PatternData(441));
    std::unique_ptr<WavSource> source(WavSource::Create(file));
    WavDSCached3D wave;
    wave.Create(source.get());
    EXPECT_TRUE(wave.Is3D());
    wave.SetPosition(Vector3d<double>(10, 0, 0));
    wave.SetMinDistance(5);
    EXPECT_EQ(0.0f, wave.GetDSBuffer()->Position().x);
    Manager().CommitListener();
    EXPECT_EQ(-10.0f, wave.GetDSBuffer()->Position().x);
    EXPECT_EQ(5.0f, wave.GetDSBuffer()->MinDistance());
}
