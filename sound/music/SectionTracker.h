#pragma once
// Which sections a complex song plays. A level tracker picks the next section
// of one level: the level's forced section at its interval, otherwise a
// random section not played too recently (the sections' SKIP commands say
// how recent is too recent). The section tracker holds the section that
// sounds and the one that follows, each with its level tracker.
//
// The random picks draw from the music's own generator, never the C
// runtime's nor the simulation's: every machine of a network game must
// draw the same simulation numbers whatever its music does.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/music/SongData.h"

// The music's random numbers: a small xorshift generator.
class MusicRandom {
public:
    static MusicRandom& Instance();
    void Seed(uint32_t seed) { state_ = seed ? seed : 0x9E3779B9u; }
    uint32_t Next();

private:
    uint32_t state_ = 0x9E3779B9u;
};

class LevelSegmentTracker {
public:
    explicit LevelSegmentTracker(LevelData* pLevelData);

    void Reset();
    // The next section of the level; null only for a level without sections.
    SectionData* NextSegment();
    int GetLevel() const;
    SectionData* GetSegment(int index) const;
    // The index of the named section; -1 when the level has none of that name.
    int GetSegmentIndex(const std::string& segmentName) const;
    void RecordPlayed(SectionData* pSectionData);
    // The pick count below which the section at `index` may not be picked at random.
    int64_t BlockedUntil(int index) const { return blockedUntil_.at(size_t(index)); }

private:
    LevelData* levelData_;
    int64_t segmentCount_ = 0;
    std::vector<int64_t> blockedUntil_;
};

class MusicSongSectionTracker {
public:
    MusicSongSectionTracker() = default;
    explicit MusicSongSectionTracker(MusicSongData* pSongData);
    explicit MusicSongSectionTracker(LevelData* pLevelData);
    virtual ~MusicSongSectionTracker() = default;

    void SetSongData(MusicSongData* pSongData);
    void SetLevelData(LevelData* pLevelData);
    void Restart();
    void Advance();
    void RaiseLevel();
    bool IsAtTopLevel() const;

    int GetCurLevel() const { return cur_ ? cur_->GetLevel() : 0; }
    int GetNextLevel() const { return next_ ? next_->GetLevel() : 0; }
    std::string GetCurSectionName() const { return curSection_ ? curSection_->GetName() : ""; }
    std::string GetNextSectionName() const { return nextSection_ ? nextSection_->GetName() : ""; }
    std::string GetCurFileName() const { return curSection_ ? curSection_->GetFileName() : ""; }
    std::string GetNextFileName() const { return nextSection_ ? nextSection_->GetFileName() : ""; }

    bool HasProgFadeOut() const;
    Samples GetProgFadeOutPoint() const;
    Samples GetStartNextPoint() const;
    Samples GetSplitPointOut() const;
    Samples GetNextSplitPointIn() const;

private:
    // A tracker over the song's level of that number; null when the song has none.
    std::unique_ptr<LevelSegmentTracker> TrackerForLevel(int level) const;
    void DropNextTracker();
    void FillSections();
    void PromoteNext();

    MusicSongData* songData_ = nullptr;
    std::unique_ptr<LevelSegmentTracker> cur_;
    SectionData* curSection_ = nullptr;
    // Either cur_ (the next section comes from the same level) or nextOwned_.
    LevelSegmentTracker* next_ = nullptr;
    std::unique_ptr<LevelSegmentTracker> nextOwned_;
    SectionData* nextSection_ = nullptr;
};
