// Which sections a song plays: the forced section at its interval, random
// picks kept away from recently played sections, and level changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "sound/music/MarkerLabelInterpreter.h"
#include "sound/music/SectionTracker.h"

namespace {

// Seeds the music's generator for a test and puts it back afterwards.
struct SeededMusic {
    MusicRandom saved = MusicRandom::Instance();
    explicit SeededMusic(uint32_t seed) { MusicRandom::Instance().Seed(seed); }
    ~SeededMusic() { MusicRandom::Instance() = saved; }
};

// A level of sections sec01 .. secNN, each with the given labels.
LevelData* Level(MusicSongData& song, int number, int sections, const std::vector<std::string>& labels = {}) {
    LevelData* level = song.AddLevel(number);
    for (int i = 1; i <= sections; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "l%dsec%02d.wav", number, i);
        SectionData* section = level->AddSection(name);
        for (size_t m = 0; m < labels.size(); ++m) {
            section->AddMarker(uint16_t(m + 1));
            section->GetMarker(uint16_t(m + 1))->SetSamplePos(int(1000 * (m + 1)));
            section->GetMarker(uint16_t(m + 1))->SetLabel(labels[m]);
        }
        section->Interpret();
    }
    level->Validate();
    return level;
}

} // namespace

TEST(SectionTracker, RandomPicksKeepTheirBlockWindows) {
    SeededMusic seeded(1234);
    MusicSongData song;
    LevelData* level = Level(song, 1, 6);
    LevelSegmentTracker tracker(level);
    std::vector<std::string> picks;
    for (int i = 0; i < 300; ++i)
        picks.push_back(tracker.NextSegment()->GetName());
    // A section of a level of 6 is not repeated within the next 3 picks.
    for (size_t i = 0; i < picks.size(); ++i)
        for (size_t k = 1; k <= 3 && i + k < picks.size(); ++k)
            EXPECT_NE(picks[i], picks[i + k]) << i;
    std::set<std::string> seen(picks.begin(), picks.end());
    EXPECT_EQ(seen.size(), 6u);
}

TEST(SectionTracker, ForcedSectionsAndSmallLevels) {
    SeededMusic seeded(7);
    MusicSongData song;
    LevelData* one = Level(song, 1, 1);
    LevelSegmentTracker single(one);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(single.NextSegment()->GetName(), "l1sec01");

    LevelData* four = Level(song, 2, 4);
    four->SetForce("l2sec03", 4);
    LevelSegmentTracker forced(four);
    for (int pick = 1; pick <= 40; ++pick)
        EXPECT_EQ(forced.NextSegment()->GetName() == "l2sec03", pick % 4 == 0) << pick;

    four->SetForce("l2sec03", 1);
    LevelSegmentTracker always(four);
    for (int pick = 1; pick <= 5; ++pick)
        EXPECT_EQ(always.NextSegment()->GetName(), "l2sec03");

    // Two sections, one forced: once the other is blocked none is open; the
    // pick stays on it instead of looping for ever.
    LevelData* two = Level(song, 3, 2);
    two->SetForce("l3sec02", 3);
    LevelSegmentTracker pair(two);
    for (int pick = 1; pick <= 9; ++pick)
        EXPECT_EQ(pair.NextSegment()->GetName(), pick % 3 ? "l3sec01" : "l3sec02") << pick;

    // A level without sections gives nothing; a forced name the level lacks is ignored.
    LevelData* empty = song.AddLevel(4);
    LevelSegmentTracker none(empty);
    EXPECT_EQ(none.NextSegment(), nullptr);
    one->SetForce("nosuch", 1);
    EXPECT_EQ(single.NextSegment()->GetName(), "l1sec01");
}

TEST(SectionTracker, SkipCommandsBlockTheSectionsTheyName) {
    SeededMusic seeded(99);
    MusicSongData song;
    LevelData* level = song.AddLevel(1);
    for (const char* name : {"sec01.wav", "sec02.wav", "sec03.wav", "sec04.wav"})
        level->AddSection(name);
    SectionData* s1 = level->GetSection("sec01");
    s1->AddMarker(1);
    s1->GetMarker(1)->SetSamplePos(0);
    s1->GetMarker(1)->SetLabel("#skip sec02 and sec03 2 times");
    s1->Interpret();
    LevelSegmentTracker tracker(level);
    tracker.RecordPlayed(s1);
    EXPECT_EQ(tracker.BlockedUntil(0), 0);
    EXPECT_EQ(tracker.BlockedUntil(1), 3);
    EXPECT_EQ(tracker.BlockedUntil(2), 3);
    // "this section" blocks the section that carries it.
    SectionData* s4 = level->GetSection("sec04");
    s4->AddMarker(1);
    s4->GetMarker(1)->SetSamplePos(0);
    s4->GetMarker(1)->SetLabel("#skip sec04 5 times");
    s4->Interpret();
    tracker.RecordPlayed(s4);
    EXPECT_EQ(tracker.BlockedUntil(3), 6);
}

TEST(SectionTracker, LevelsAndPoints) {
    SeededMusic seeded(5);
    MusicSongData song;
    Level(song, 1, 3, {"#out", "#prog fade out"});
    Level(song, 2, 2, {"#out"});
    MusicSongSectionTracker tracker(&song);
    EXPECT_EQ(tracker.GetCurLevel(), 1);
    EXPECT_EQ(tracker.GetNextLevel(), 1);
    EXPECT_NE(tracker.GetNextSectionName(), "");
    EXPECT_EQ(tracker.GetStartNextPoint(), Samples(1000));
    EXPECT_TRUE(tracker.HasProgFadeOut());
    EXPECT_EQ(tracker.GetProgFadeOutPoint(), Samples(2000));
    EXPECT_EQ(tracker.GetNextSplitPointIn(), ZERO_SAMPLES);

    tracker.RaiseLevel();
    EXPECT_EQ(tracker.GetNextLevel(), 2);
    EXPECT_EQ(tracker.GetNextSectionName().substr(0, 2), "l2");
    tracker.Advance();
    EXPECT_TRUE(tracker.IsAtTopLevel());
    EXPECT_EQ(tracker.GetCurSectionName().substr(0, 2), "l2");
    EXPECT_EQ(tracker.GetNextSectionName(), "");
    const std::string cur = tracker.GetCurSectionName();
    tracker.RaiseLevel();
    EXPECT_EQ(tracker.GetCurSectionName(), cur);

    tracker.Restart();
    EXPECT_EQ(tracker.GetCurLevel(), 1);

    MusicSongSectionTracker single(song.GetLevel(1));
    single.RaiseLevel();
    EXPECT_EQ(single.GetNextLevel(), 1);
    EXPECT_FALSE(single.IsAtTopLevel());

    // A song without level 1 plays nothing.
    MusicSongData noFirst;
    Level(noFirst, 2, 2);
    MusicSongSectionTracker silent(&noFirst);
    EXPECT_EQ(silent.GetCurSectionName(), "");
    EXPECT_FALSE(silent.GetStartNextPoint().IsValid());
    silent.Advance();
    silent.RaiseLevel();
}
