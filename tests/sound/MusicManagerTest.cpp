// The music manager (real and null), the song database and the music AI.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "sound/music/MusicAI.h"
#include "sound/music/MusicManager.h"
#include "sound/music/MusicSongComplex.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/sound/MusicFixture.h"

namespace {

// Removes whatever manager a test left behind.
struct ManagerGuard {
    // The AI goes first because its update calls the manager. Tests declare the guard before their
    // other locals, so it runs last, also when an ASSERT leaves the test early.
    ~ManagerGuard() {
        MusicAI::Destroy();
        MusicManager::Destroy();
    }
};

} // namespace

TEST(MusicManagerNull, AcceptsEverythingAndStaysSilent) {
    ManagerGuard guard;
    // Create reads this setting to choose between the null and the real manager. It is set back at
    // once, because later tests call Create without setting it and expect the real one.
    TheApplicationSettings().SetBool(SETTING_MusicManager, false);
    MusicManager::Create();
    TheApplicationSettings().SetBool(SETTING_MusicManager, true);
    MusicManager& m = *TheMusicManager();
    ASSERT_NE(nullptr, dynamic_cast<MusicManagerNull*>(&m));
    m.SetMusicType(GAME_MUSIC);
    m.Play();
    m.RaiseLevel();
    m.Pause();
    m.Pause();
    m.Update();
    // The real manager asserts on 101; the null one ignores the call and goes on answering 100.
    m.SetVolume(101);
    EXPECT_FALSE(m.IsPlaying());
    EXPECT_EQ(100, m.GetVolume());
    EXPECT_EQ(-1, m.GetNextLevel());
    EXPECT_EQ(0, m.GetLevel());
    EXPECT_EQ("", m.GetSectionName());
    EXPECT_EQ(INVALID_SAMPLES, m.GetNextSectionStart());
    // The null manager leaves both arguments as they came in, while the real one without a song
    // overwrites them with INVALID_SAMPLES.
    Samples a(1), b(2);
    m.GetSafeSampleRange(a, b);
    EXPECT_EQ(Samples(1), a);
    EXPECT_EQ(Samples(2), b);
}

TEST(MusicManagerReal, WithoutASongAnswersNothingAndChecksItsArguments) {
    ManagerGuard guard;
    TheApplicationSettings().SetInt(SETTING_MusicVolume, 70);
    MusicManager::Create();
    // Changed after Create and before the check, so an answer of 70 shows that the volume was
    // taken while the manager was created.
    TheApplicationSettings().SetInt(SETTING_MusicVolume, 45);
    MusicManager& m = *TheMusicManager();
    ASSERT_NE(nullptr, dynamic_cast<MusicManagerReal*>(&m));
    // The volume of the settings.
    EXPECT_EQ(70, m.GetVolume());
    EXPECT_FALSE(m.IsPlaying());
    EXPECT_EQ(0, m.GetNextLevel());
    EXPECT_EQ(INVALID_MSECS, m.GetSectionTime());
    Samples a(1), b(2);
    m.GetSafeSampleRange(a, b);
    EXPECT_EQ(INVALID_SAMPLES, a);
    EXPECT_EQ(INVALID_SAMPLES, b);
    // Pairs a call with the text of the assertion it must raise. An id of 0 already fails for
    // territorial music and stingers, as neither has any ids; battle music has group 0 alone, so 1
    // is the first to fail there.
    struct Case {
        std::function<void()> call;
        const char* condition;
    } cases[] = {
        {[&] { m.Play(); }, "0 != m_pMusicSong"},
        {[&] { m.Stop(); }, "m_bPlaying"},
        {[&] { m.Unmute(); }, "m_bMute"},
        {[&] { m.SetVolume(101); }, "100 >= nNewVolume"},
        {[&] { m.SetVolume(-1); }, "0 <= nNewVolume"},
        {[&] { m.SetMusicType(STINGER); }, "STINGER != musicType"},
        {[&] { m.SetMusicType(4); }, "NUMBER_OF_MUSIC_TYPES > musicType"},
        {[&] { m.SetTerritorialMusic(0); }, "NUMBER_OF_TERRITORIAL_IDS > territorialID"},
        {[&] { m.PlayStinger(0); }, "NUMBER_OF_STINGER_IDS > stingerID"},
        {[&] { m.SetBattleMusic(1); }, "NUMBER_OF_BATTLE_MUSIC_GROUPS > battleMusic"},
        {[&] { m.SetCutSceneMusic(0); }, "0 != pMusicSong"},
    };
    for (const Case& c : cases) EXPECT_ASSERTION(c.call(), c.condition);
    // Both ends of the volume range and the one battle group must pass without an assertion.
    m.SetVolume(0);
    m.SetVolume(100);
    m.SetBattleMusic(0);
    EXPECT_EQ(100, m.GetVolume());
}

TEST_F(MusicFixture, TheManagerPlaysPausesTwiceResumesTwiceAndNoticesTheEnd) {
    ManagerGuard guard;
    BuildSampleSong();
    StartSound();
    MusicManager::Create();
    auto& m = static_cast<MusicManagerReal&>(*TheMusicManager());
    // The simulation pauses the music before the game starts, and may pause it again.
    m.Pause();
    m.Pause();
    m.Resume();
    m.Resume();
    m.SetSongData(&data);
    // Unmute asserts that the music is muted, so the later Unmute depends on this call.
    m.Mute();
    m.Play();
    EXPECT_TRUE(m.IsPlaying());
    EXPECT_EQ(1, m.GetLevel());
    EXPECT_EQ(m.GetNextSectionStart(), m.GetNextSplitPointIn());
    EXPECT_ASSERTION(m.Play(), "!m_bPlaying");
    Tick();
    m.Update();
    m.Pause();
    m.Pause();
    auto* song = static_cast<MusicSongComplex*>(m.Song());
    EXPECT_TRUE(song->IsPaused());
    // Ten cycles are 620 ms, about 27,000 samples at 44,100 a second. Tick goes on refilling the
    // streams meanwhile, so an unchanged position can only come from the pause.
    const Samples held = m.GetSectionPosition();
    for (int i = 0; i < 10; ++i) {
        Tick();
        m.Update();
    }
    EXPECT_EQ(held, m.GetSectionPosition());
    // The manager counts a paused song as playing, although the song itself answers false to
    // IsPlaying while it is paused.
    EXPECT_TRUE(m.IsPlaying());
    m.Resume();
    m.Resume();
    EXPECT_FALSE(song->IsPaused());
    EXPECT_TRUE(song->IsPlaying());
    m.Unmute();
    m.Stop();
    EXPECT_FALSE(m.IsPlaying());

    // A song of one section ends by itself; the next update notices.
    m.SetSectionData(data.GetLevel(1)->Sections().begin()->second.get());
    m.Play();
    int cycles = 0;
    // The limit of 100 cycles keeps a song that fails to end from hanging the test.
    while (m.IsPlaying() && cycles < 100) {
        Tick();
        m.Update();
        ++cycles;
    }
    EXPECT_FALSE(m.IsPlaying());
    // The section lasts about 3000 ms, and the integer division gives 48 cycles. The end is only
    // seen at an update, so two cycles either way are allowed.
    EXPECT_NEAR(3000 / 62, cycles, 2);
    // Paused when the song had ended, resumed: nothing to resume, no failure.
    m.Pause();
    m.Resume();
}

// The pause belongs to the manager and outlives the lack of a song: Play creates the song but
// hands it over paused, and its position must not move until Resume.
TEST_F(MusicFixture, ASongStartedWhileThePauseHoldsWaitsForTheResume) {
    ManagerGuard guard;
    BuildSampleSong();
    StartSound();
    MusicManager::Create();
    auto& m = static_cast<MusicManagerReal&>(*TheMusicManager());
    m.Pause();
    m.SetSongData(&data);
    m.Play();
    auto* song = static_cast<MusicSongComplex*>(m.Song());
    EXPECT_TRUE(song->IsPaused());
    const Samples at = m.GetSectionPosition();
    Tick();
    m.Update();
    EXPECT_EQ(at, m.GetSectionPosition());
    m.Resume();
    Tick();
    m.Update();
    EXPECT_GT(m.GetSectionPosition(), at);
}

TEST(MusicDatabase, TheGameSongIsOneOfFourFilesByTheMusicsOwnDraw) {
    std::map<std::string, int> counts;
    // The 32,768 possible draws would give 8192 to each file, but the highest one, 32767, goes to
    // the first file instead of the last. That makes 8193 and 8191 at the two ends.
    for (int r = 0; r <= 32767; ++r) counts[MusicDatabase::GameSongFile(r)]++;
    EXPECT_EQ(8193, counts["wav\\bnewa.ssm"]);
    EXPECT_EQ(8192, counts["wav\\bnewb.ssm"]);
    EXPECT_EQ(8192, counts["wav\\bseve.ssm"]);
    EXPECT_EQ(8191, counts["wav\\bgeom.ssm"]);
    EXPECT_EQ("wav\\bnewa.ssm", MusicDatabase::GameSongFile(32767));
    EXPECT_EQ("wav\\bgeom.ssm", MusicDatabase::GameSongFile(32766));

    // The C runtime's generator, which others draw from, is neither reseeded nor drawn from.
    SeededMusicRandom seeded(7);
    std::srand(99);
    // The first value after srand(99) is noted, then the generator is set back to the same state.
    // If CreateSong drew from it or reseeded it, the next rand would give another value.
    const int expected = std::rand();
    std::srand(99);
    const MusicRandom before = MusicRandom::Instance();
    // The caller owns the song that CreateSong returns.
    std::unique_ptr<MusicSong> song(MusicDatabase::Instance().CreateSong(GAME_MUSIC, -1));
    EXPECT_NE(nullptr, song);
    EXPECT_EQ(expected, std::rand());
    // Steps the copy taken before CreateSong by one draw. If its next value then equals the live
    // generator's, choosing the song took exactly one draw.
    MusicRandom copy = before;
    copy.Next();
    EXPECT_EQ(copy.Next(), MusicRandom::Instance().Next());

    EXPECT_ASSERTION(MusicDatabase::Instance().CreateSong(TERRITORIAL_MUSIC, 0), "0 != pMusicSong");
    EXPECT_ASSERTION(MusicDatabase::Instance().CreateStinger(0), "NUMBER_OF_STINGER_IDS > stingerID");
    EXPECT_ASSERTION(MusicDatabase::Instance().SelectBattleMusic(-1), "INVALID_BATTLE_MUSIC_GROUP < battleMusic");
}

namespace {

// A manager that only records what the AI asks and plays what the test says.
class RecordingManager : public MusicManagerNull {
public:
    // The log belongs to the test and is only pointed to. Each entry pairs the manual clock's time
    // with the name of the call, so that tests can measure the waits between calls.
    explicit RecordingManager(std::vector<std::pair<uint32_t, std::string>>* log) : log_(log) {}
    void SetMusicType(int) override { Note("type"); }
    // Nothing in this class clears the flag again; a test ends the song by setting `playing` to
    // false itself.
    void Play() override {
        Note("play");
        playing = true;
    }
    void RaiseLevel() override { Note("raise"); }
    bool IsPlaying() override { return playing; }
    bool IsPaused() override { return paused; }
    bool playing = false;
    bool paused = false;

private:
    void Note(const char* what) { log_->push_back({plat::TimeGetTime(), what}); }
    std::vector<std::pair<uint32_t, std::string>>* log_;
};

class MusicAITest : public testing::Test {
protected:
    // The manager is installed before any update, since the AI's update asserts that there is one.
    // The pointer is kept to set the flags; the guard does the destroying.
    MusicAITest() {
        manager = new RecordingManager(&log);
        MusicManager::Install(manager);
        MusicAI::Create();
    }
    // Runs cycles of 62 ms for `ms` milliseconds.
    void Run(uint32_t ms) {
        // Rounds up to whole cycles: Run(62) is one update, Run(30000) is 484 of them, or 30,008
        // ms.
        for (uint32_t t = 0; t < ms; t += 62) {
            clock->Advance(62);
            TheMusicAI()->Update();
        }
    }
    std::vector<uint32_t> Times(const std::string& what) const {
        std::vector<uint32_t> t;
        for (const auto& [at, w] : log)
            if (w == what) t.push_back(at);
        return t;
    }
    // A wait of whole minutes, seen on a clock of 62 ms steps.
    static bool WholeMinutes(uint32_t ms, int lo, int hi) {
        // A wait is over only once more than its length has passed, so the lower bound is strict
        // and one cycle of delay is allowed. One minute takes 968 cycles, 60,016 ms, which lies
        // between 60,000 and 60,062.
        for (int m = lo; m <= hi; ++m)
            if (ms > uint32_t(m) * 60000u && ms <= uint32_t(m) * 60000u + 62u) return true;
        return false;
    }

    plat::ScopedManualClock clock{5000};
    SeededMusicRandom seeded{4242};
    ManagerGuard guard;
    std::vector<std::pair<uint32_t, std::string>> log;
    RecordingManager* manager = nullptr;
};

} // namespace

TEST_F(MusicAITest, StartsAtOnceRaisesThreeTimesAtWholeMinutesAndRestartsAfterTheEnd) {
    TheMusicAI()->Update(); // no time has passed: the first wait is not over
    EXPECT_TRUE(log.empty());
    Run(62);
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ("type", log[0].second);
    EXPECT_EQ("play", log[1].second);
    const uint32_t start = log[0].first;
    // Long enough for the longest waits checked below, 3 + 3 + 1 minutes, with the cycle steps on
    // top.
    Run(8 * 60000);
    const auto raises = Times("raise");
    ASSERT_EQ(3u, raises.size());
    EXPECT_TRUE(WholeMinutes(raises[0] - start, 1, 3)) << raises[0] - start;
    EXPECT_TRUE(WholeMinutes(raises[1] - raises[0], 1, 3)) << raises[1] - raises[0];
    // The last wait may be zero minutes, in which case the raise comes in the very next cycle.
    EXPECT_TRUE(raises[2] - raises[1] <= 62 || WholeMinutes(raises[2] - raises[1], 1, 1));
    EXPECT_EQ(3, TheMusicAI()->GetMusicLevel());

    // The song ends by itself: a new one follows one to five minutes later.
    manager->playing = false;
    const uint32_t ended = plat::TimeGetTime();
    Run(62);
    EXPECT_FALSE(TheMusicAI()->IsMusicOn());
    EXPECT_EQ(-1, TheMusicAI()->GetMusicLevel());
    // Covers the longest wait of five minutes, so the second play must fall inside it.
    Run(6 * 60000);
    const auto plays = Times("play");
    ASSERT_EQ(2u, plays.size());
    // The AI notices the end one cycle after `ended` was read, and its wait counts from there;
    // hence the 62 taken off.
    EXPECT_TRUE(WholeMinutes(plays[1] - ended - 62, 1, 5)) << plays[1] - ended;
}

TEST_F(MusicAITest, HoldsItsClockWhileTheMusicIsPaused) {
    manager->paused = true;
    Run(10 * 60000);
    EXPECT_TRUE(log.empty());
    manager->paused = false;
    Run(62);
    ASSERT_EQ(2u, log.size());
    const uint32_t start = log[0].first;
    const auto waitMs = uint32_t(TheMusicAI()->GetNextInterval().Value());
    // Half a minute is shorter than the shortest wait of one minute, so the pause falls in the
    // middle of the wait.
    Run(30000);
    manager->paused = true;
    Run(20 * 60000);
    EXPECT_TRUE(Times("raise").empty());
    manager->paused = false;
    Run(4 * 60000);
    const auto raises = Times("raise");
    ASSERT_FALSE(raises.empty());
    // The wait ran on only while the music played.
    const uint32_t played = raises[0] - start - 20 * 60000;
    EXPECT_GT(played, waitMs);
    // The pause takes 19,355 cycles, 1,200,010 ms, so 10 ms of it stay in `played`. A three-minute
    // wait takes 2,904 cycles, 180,048 ms; with those 10 it is 58 over, still within one cycle.
    EXPECT_LE(played, waitMs + 62);
}

// The AI can be created without a manager and only its update needs one. The test relies on
// earlier ones having removed theirs, which is what ManagerGuard is for.
TEST(MusicAI, UpdateWithoutAManagerFails) {
    MusicAI::Create();
    EXPECT_ASSERTION(TheMusicAI()->Update(), "MusicManager::Instance()");
    MusicAI::Destroy();
}
