// Songs: one wave with its fade-out, and the complex song's sections, early
// starts, switches and level raises, cycle by cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "sound/music/MusicSongComplex.h"
#include "sound/music/MusicSongSimple.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/sound/MusicFixture.h"

namespace {

// What the song stood at just before its update of one cycle.
struct Before {
    std::string name;
    // `startNext` and `splitOut` can be invalid when a section lacks such a point, so check
    // IsValid before comparing with them.
    Samples position, startNext, splitOut, safeStart, safeEnd;
    bool currentPlaying = false, nextPlaying = false, hasNext = false;
    int raises = 0, level = 0;
};

// Call it after Tick and before Update: the position is then the one the update will judge, and
// the update may replace either player. The song must have a current player, which is used
// unchecked; the next one may be missing.
Before Look(MusicSongComplex& song) {
    Before b;
    b.name = song.GetSectionName();
    b.level = song.GetLevel();
    b.position = song.GetSectionPosition();
    b.startNext = song.GetStartNextPoint();
    b.splitOut = song.GetSplitPointOut();
    song.GetSafeSampleRange(b.safeStart, b.safeEnd);
    b.currentPlaying = song.CurrentPlayer()->IsPlaying();
    b.hasNext = song.NextPlayer() != nullptr;
    b.nextPlaying = b.hasNext && song.NextPlayer()->IsPlaying();
    b.raises = song.GetRaiseRequests();
    return b;
}

} // namespace

TEST_F(MusicFixture, ASimpleSongFadesLinearlyAndStopsOnceNearlySilent) {
    BuildSampleSong();
    StartSound();
    MusicSongSimple song("bnewa01", "ignored");
    EXPECT_EQ(Samples(sampledata::SAMPLE_SECTION_FRAMES), song.GetSectionTotalSamples());
    EXPECT_EQ(44100, song.GetSampleRate());
    Samples start, end;
    song.GetSafeSampleRange(start, end);
    EXPECT_EQ(ZERO_SAMPLES, start);
    EXPECT_EQ(song.GetSectionTotalSamples(), end);
    song.SetPosition(Samples(50000));
    song.Play();
    EXPECT_TRUE(song.IsPlaying());
    // The range is about 2.3 seconds, some 37 cycles, well inside the loop's limit of 100.
    song.SetFadeOut(NORMAL_FADE, ZERO_SAMPLES, Samples(100000));
    Samples last = ZERO_SAMPLES;
    for (int i = 0; i < 100 && song.IsPlaying(); ++i) {
        Tick();
        // Read before Update, because the update may stop the song, and the position that made it
        // stop is the one wanted.
        last = song.GetSectionPosition();
        song.Update();
        // The fade lowers the wave, never the song's own volume.
        EXPECT_EQ(100, song.GetVolume());
    }
    EXPECT_FALSE(song.IsPlaying());
    // Played from the start whatever was set before; stopped in the first
    // cycle whose volume fell below 3, that is past 97% of the range.
    EXPECT_GT(last.Value(), 97000);
    // One cycle plays about 2,734 samples (44,100 times 0.062), so the position moves in steps
    // nearly as wide as the 3,000 allowed here.
    EXPECT_LT(last.Value(), 97000 + 3000);
}

// Each cycle's state is noted before the update, and the result is checked against the rule worked
// out from it. Starting the next section and switching to it are separate events: for a while both
// sections sound, and the old one is still current.
TEST_F(MusicFixture, AComplexSongStartsTheNextSectionEarlyAndSwitchesPastTheSplitPoint) {
    BuildSampleSong();
    StartSound();
    MusicSongComplex song(&data);
    song.Play();
    EXPECT_ASSERTION(song.Play(), "!IsPlaying()");
    ASSERT_TRUE(song.IsPlaying());
    ASSERT_NE(nullptr, song.CurrentPlayer());
    ASSERT_NE(nullptr, song.NextPlayer());
    EXPECT_FALSE(song.NextPlayer()->IsPlaying());
    int switches = 0, earlyStarts = 0, splitSwitches = 0;
    for (int i = 0; i < 300; ++i) {
        Tick();
        const Before b = Look(song);
        // Kept from before the update: if this same player is current afterwards, the song has
        // switched. The test asks for no raise, which could put another player in its place.
        MusicSongSimple* next = song.NextPlayer();
        song.Update();
        ASSERT_TRUE(song.IsPlaying());
        EXPECT_EQ(1, song.GetLevel());
        const bool switched = song.CurrentPlayer() == next;
        const bool started = next && next->IsPlaying() && !b.nextPlaying;
        // Judged only while the current section sounds and has a start-next point; with neither,
        // the next section starts for another reason. For a point at 90,000 the start is due in
        // the first cycle past 80,000.
        if (!b.nextPlaying && b.currentPlaying && b.startNext.IsValid()) {
            // Started in the first cycle past 10,000 samples before the start-next point.
            EXPECT_EQ(b.position.Value() > b.startNext.Value() - MusicSongComplex::START_NEXT_LEAD, started)
                << i << " " << b.name << " at " << b.position.Value();
            if (started) ++earlyStarts;
        }
        // A switch is due when the current section has ended or its position is beyond the split
        // point; standing exactly on the point is not enough.
        const bool due = !b.currentPlaying || (b.splitOut.IsValid() && b.position > b.splitOut);
        EXPECT_EQ(due, switched) << i << " " << b.name << " at " << b.position.Value();
        if (switched) {
            ++switches;
            // Counts the switches made at a split point while the old section still sounded, apart
            // from those that waited for its end.
            if (b.currentPlaying) ++splitSwitches;
            // The section that followed sounds on; a new one waits.
            EXPECT_TRUE(song.CurrentPlayer()->IsPlaying());
            ASSERT_NE(nullptr, song.NextPlayer());
            EXPECT_FALSE(song.NextPlayer()->IsPlaying());
        }
    }
    EXPECT_GE(switches, 4);
    EXPECT_GE(earlyStarts, 4);
    EXPECT_GE(splitSwitches, 1);
    EXPECT_FALSE(Captured().empty());
}

// Two raises are asked for at once but carried out one by one. After the first, the next section
// is already sounding, and the second request has to wait until the song has switched and a new
// silent section stands ready.
TEST_F(MusicFixture, RaisesCrossFadeInsideTheSafeRangeOneAtATimeAndTheTopLevelEndsTheSong) {
    BuildSampleSong();
    StartSound();
    MusicSongComplex song(&data);
    song.Play();
    song.RaiseLevel();
    song.RaiseLevel();
    EXPECT_EQ(2, song.GetRaiseRequests());
    int carried = 0;
    bool sawLevel2 = false, sawLevel3 = false;
    int i = 0;
    for (; i < 1000 && song.IsPlaying(); ++i) {
        Tick();
        const Before b = Look(song);
        MusicSongSimple* current = song.CurrentPlayer();
        song.Update();
        // The cycle in which the song ends is left out of the checks, as there are no players or
        // next level to compare any more.
        if (!song.IsPlaying()) break;
        // The safe range includes its start but not its end.
        const bool inRange = b.safeStart <= b.position && b.position < b.safeEnd;
        // Four things must hold for a raise: a request is pending, a next section exists, it is
        // still silent, and the level is below the top one, 3.
        const bool canRaise = b.raises > 0 && b.hasNext && !b.nextPlaying && b.level < 3;
        if (canRaise && inRange) {
            // Carried out at once: the next section comes from the level above and sounds from its start.
            EXPECT_EQ(b.raises - 1, song.GetRaiseRequests());
            EXPECT_EQ(b.level + 1, song.GetNextLevel());
            ASSERT_NE(nullptr, song.NextPlayer());
            EXPECT_TRUE(song.NextPlayer()->IsPlaying());
            // The raise replaces only the next section; the old one stays current while it fades.
            EXPECT_EQ(current, song.CurrentPlayer());
            ++carried;
        } else {
            EXPECT_EQ(b.raises, song.GetRaiseRequests()) << i;
        }
        sawLevel2 |= song.GetLevel() == 2;
        sawLevel3 |= song.GetLevel() == 3;
    }
    EXPECT_EQ(2, carried);
    EXPECT_TRUE(sawLevel2);
    EXPECT_TRUE(sawLevel3);
    // The top level's section ended, and the song with it.
    EXPECT_FALSE(song.IsPlaying());
    EXPECT_EQ(nullptr, song.CurrentPlayer());
    // Shows that the song ended by itself and not because the loop ran out after 62 seconds.
    EXPECT_LT(i, 1000);
    // The top level counts no raise.
    song.Play();
    // Playing again starts from level 1, not from the level where the song ended.
    EXPECT_EQ(1, song.GetLevel());
}

TEST_F(MusicFixture, TheFiveSecondCrossFadeLowersTheSectionThatSounds) {
    BuildSampleSong();
    StartSound();
    MusicSongComplex song(&data);
    song.Play();
    Tick();
    song.Update();
    song.RaiseLevel();
    Tick();
    song.Update();
    // The raise must have been carried out in this one update, or the measurements below would not
    // fall inside the fade.
    ASSERT_EQ(0, song.GetRaiseRequests());
    MusicSongSimple* fading = song.CurrentPlayer();
    ASSERT_TRUE(song.NextPlayer()->IsPlaying());
    // Both sections are steady: what the mix loses is the fading one.
    auto level = [&](int cycles) {
        // Takes and drops what was captured so far, so that the average covers only the cycles
        // that follow.
        Captured();
        for (int i = 0; i < cycles; ++i) {
            Tick();
            song.Update();
        }
        const auto pcm = Captured();
        double sum = 0;
        for (int16_t v : pcm) sum += std::abs(int(v));
        // The lower limit of 1 avoids a division by zero when nothing was captured; the level is
        // then 0.
        return sum / double(std::max<size_t>(1, pcm.size()));
    };
    const double early = level(3);
    // Together with the three cycles measured before, this puts 15 cycles, 930 ms, between the
    // starts of the two measurements, nearly a fifth of a five-second fade. The mix needs to lose
    // only 3% to pass.
    level(12);
    const double later = level(3);
    // Had the song switched meanwhile, the drop could come from the old section stopping and would
    // say nothing about the fade.
    ASSERT_EQ(fading, song.CurrentPlayer());
    EXPECT_TRUE(fading->IsPlaying());
    EXPECT_LT(later, early * 0.97);
    EXPECT_GT(later, 0.0);
}

// The lead of 10,000 taken from a point at 5,000 gives -5,000, so even position 0 is past it. The
// subtraction has to stay signed; if it wrapped round, the next section would not start.
TEST_F(MusicFixture, AStartNextPointInsideTheFirstTenThousandSamplesStartsTheNextSectionAtOnce) {
    std::vector<sampledata::SampleSection> sections = {
        {"early01", 1, {{5000, "#out"}}},
        {"early02", 1, {{5000, "#out"}}},
    };
    AddSections(sections, 30000);
    sampledata::BuildSong("early", sections, data);
    StartSound();
    // Over one level: never a top level, it plays on.
    MusicSongComplex song(data.GetLevel(1));
    song.Play();
    EXPECT_EQ(Samples(5000), song.GetStartNextPoint());
    Tick();
    song.Update();
    ASSERT_NE(nullptr, song.NextPlayer());
    EXPECT_TRUE(song.NextPlayer()->IsPlaying());
    // Forty cycles are about 109,000 samples and a section has 30,000, so the song has to pass
    // through several sections.
    for (int i = 0; i < 40; ++i) {
        Tick();
        song.Update();
        ASSERT_TRUE(song.IsPlaying());
        EXPECT_EQ(1, song.GetLevel());
    }
}

TEST_F(MusicFixture, PauseHoldsTheSongAndAResumeWithoutAPauseChangesNothing) {
    BuildSampleSong();
    StartSound();
    MusicSongComplex song(&data);
    song.Pause(); // not playing: nothing
    EXPECT_FALSE(song.IsPaused());
    song.Resume(); // nothing paused: nothing to resume
    song.Play();
    Tick();
    song.Update();
    song.Pause();
    // A paused song answers false to IsPlaying; IsPaused tells it apart from a stopped one.
    EXPECT_FALSE(song.IsPlaying());
    EXPECT_TRUE(song.IsPaused());
    const Samples held = song.GetSectionPosition();
    for (int i = 0; i < 20; ++i) {
        Tick();
        song.Update();
    }
    EXPECT_EQ(held, song.GetSectionPosition());
    song.Resume();
    EXPECT_TRUE(song.IsPlaying());
    Tick();
    song.Update();
    EXPECT_GT(song.GetSectionPosition(), held);
    song.Stop();
    EXPECT_FALSE(song.IsPlaying());
    EXPECT_EQ(nullptr, song.CurrentPlayer());
}

// The end itself is still accepted, as the condition is greater or equal; one sample more is
// refused.
TEST_F(MusicFixture, SetPositionBeyondTheSafeEndIsRefused) {
    BuildSampleSong();
    StartSound();
    MusicSongComplex song(&data);
    song.Play();
    Samples start, end;
    song.GetSafeSampleRange(start, end);
    ASSERT_TRUE(end.IsValid());
    EXPECT_ASSERTION(song.SetPosition(Samples(end.Value() + 1)), "sampleSafeEnd >= sampleOffset");
}

// Without data the song stays at level 0, and both Play and Update must get through without a
// failure.
TEST_F(MusicFixture, ASongFileThatCannotBeReadNeverPlays) {
    StartSound();
    MusicSongComplex song((dir.Path() / "wav" / "missing.ssm").string());
    song.Play();
    EXPECT_FALSE(song.IsPlaying());
    song.Update();
    EXPECT_EQ(0, song.GetLevel());
}
