/*
 * Keeps a playing complex song supplied with a current section and, below its top level, the one
 * to follow. A level tracker counts its picks and blocks recently played sections; the section
 * tracker above it pairs the sounding section with its follower and moves both on through Advance.
 * RaiseLevel swaps only the follower for one from the level above, so the change is heard at the
 * next Advance. The cue point queries combine both sections, since a section's commands can depend
 * on its neighbour's name. Song and level data are held by plain pointer and must outlive the
 * trackers.
 */
#include "sound/music/SectionTracker.h"

#include <algorithm>

#include "foundation/Assert.h"

MusicRandom& MusicRandom::Instance() {
    static MusicRandom random;
    return random;
}

uint32_t MusicRandom::Next() {
    // The state must not be zero, because shifts and xors of zero give zero for ever; Seed swaps a
    // zero seed for a fixed value.
    uint32_t x = state_;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state_ = x;
    return x;
}

// --- LevelSegmentTracker --------------------------------------------------

LevelSegmentTracker::LevelSegmentTracker(LevelData* pLevelData) : levelData_(pLevelData) {
    ASSERT(pLevelData);
    // The blocks are matched to sections by position in Sections(), so adding or removing sections
    // afterwards would put them out of step.
    blockedUntil_.assign(size_t(pLevelData->GetSectionCount()), 0);
    Reset();
}

void LevelSegmentTracker::Reset() {
    segmentCount_ = 0;
    std::fill(blockedUntil_.begin(), blockedUntil_.end(), 0);
}

int LevelSegmentTracker::GetLevel() const {
    ASSERT(levelData_);
    return levelData_->GetLevel();
}

SectionData* LevelSegmentTracker::GetSegment(int index) const {
    ASSERT(levelData_);
    ASSERT(0 <= index);
    auto it = levelData_->Sections().begin();
    for (int i = 0; i < index; ++i) {
        ASSERT(it != levelData_->Sections().end());
        ++it;
    }
    ASSERT(it != levelData_->Sections().end());
    return it->second.get();
}

int LevelSegmentTracker::GetSegmentIndex(const std::string& segmentName) const {
    ASSERT(levelData_);
    int i = 0;
    for (const auto& [key, section] : levelData_->Sections()) {
        if (section->GetName() == segmentName)
            return i;
        ++i;
    }
    return -1;
}

SectionData* LevelSegmentTracker::NextSegment() {
    ASSERT(levelData_);
    const int count = int(blockedUntil_.size());
    // A level without sections has nothing to play (its data was refused as a
    // level, but the playback goes on silently).
    if (count == 0)
        return nullptr;
    // Counted before the choice, so the first pick is number 1 and an interval of 4 forces picks
    // 4, 8, 12 and so on.
    ++segmentCount_;
    const std::string& forced = levelData_->GetForceSectionName();
    const int interval = levelData_->GetForceInterval();
    SectionData* pSectionData = nullptr;
    // A forced name that names no section leaves the choice to chance.
    if (interval > 0 && segmentCount_ % interval == 0)
        pSectionData = levelData_->GetSection(forced);
    if (!pSectionData) {
        std::vector<int> open;
        // The forced section is kept out of the random draw, so it normally sounds only at its
        // interval.
        for (int i = 0; i < count; ++i)
            if (GetSegment(i)->GetName() != forced && segmentCount_ >= blockedUntil_[size_t(i)])
                open.push_back(i);
        if (!open.empty()) {
            pSectionData = GetSegment(open[MusicRandom::Instance().Next() % open.size()]);
        } else {
            // Nothing open: the section whose block ends first (the least
            // recently blocked), or the forced one when it is all there is.
            int best = -1;
            for (int i = 0; i < count; ++i)
                if (GetSegment(i)->GetName() != forced && (best < 0 || blockedUntil_[size_t(i)] < blockedUntil_[size_t(best)]))
                    best = i;
            pSectionData = GetSegment(best < 0 ? 0 : best);
        }
    }
    ASSERT(pSectionData);
    // Forced and random picks are both recorded, so a forced section's SKIP command also blocks
    // the sections it names.
    RecordPlayed(pSectionData);
    return pSectionData;
}

void LevelSegmentTracker::RecordPlayed(SectionData* pSectionData) {
    ASSERT(pSectionData);
    // The empty name makes FindCommand search the default list, where SortCommands has put the
    // section-wide commands.
    const MusicCommand* skip = pSectionData->FindCommand(SKIP_MUSIC_CMD, "");
    if (skip) {
        for (const std::string& name : skip->GetSectionNames()) {
            // "this section" is the section that carries the command; a name
            // the level does not have blocks nothing.
            const int index = GetSegmentIndex(name == "this section" ? pSectionData->GetName() : name);
            // The 1 makes the number count whole picks left out: played at pick 5 with SKIP 3, a
            // section is blocked until 9, so picks 6, 7 and 8 pass it by.
            if (index >= 0)
                blockedUntil_[size_t(index)] = segmentCount_ + skip->GetNumber() + 1;
        }
    } else {
        const int index = GetSegmentIndex(pSectionData->GetName());
        // Without a SKIP command a section rests for half the level's section count: with 6
        // sections, one played at pick 5 is open again at pick 9.
        if (index >= 0)
            blockedUntil_[size_t(index)] = segmentCount_ + int64_t(blockedUntil_.size() / 2) + 1;
    }
}

// --- MusicSongSectionTracker ----------------------------------------------

MusicSongSectionTracker::MusicSongSectionTracker(MusicSongData* pSongData) {
    SetSongData(pSongData);
}

MusicSongSectionTracker::MusicSongSectionTracker(LevelData* pLevelData) {
    SetLevelData(pLevelData);
}

std::unique_ptr<LevelSegmentTracker> MusicSongSectionTracker::TrackerForLevel(int level) const {
    // Levels are looked up by a 16-bit number, so anything outside 1 to 65535 is refused before
    // the cast could wrap it onto another level.
    if (!songData_ || level < 1 || level > 0xFFFF)
        return nullptr;
    LevelData* data = songData_->GetLevel(uint16_t(level));
    return data ? std::make_unique<LevelSegmentTracker>(data) : nullptr;
}

void MusicSongSectionTracker::DropNextTracker() {
    nextOwned_.reset();
    next_ = nullptr;
}

void MusicSongSectionTracker::SetSongData(MusicSongData* pSongData) {
    ASSERT(pSongData);
    // Must come before cur_ is replaced, as next_ may point at the old cur_, which is about to be
    // freed.
    DropNextTracker();
    songData_ = pSongData;
    // A song without level 1 plays nothing rather than failing.
    cur_ = TrackerForLevel(1);
    curSection_ = nextSection_ = nullptr;
    FillSections();
}

void MusicSongSectionTracker::SetLevelData(LevelData* pLevelData) {
    ASSERT(pLevelData);
    DropNextTracker();
    // With no song there is no top level and nothing to raise, so followers keep coming from this
    // one level.
    songData_ = nullptr;
    cur_ = std::make_unique<LevelSegmentTracker>(pLevelData);
    curSection_ = nextSection_ = nullptr;
    FillSections();
}

void MusicSongSectionTracker::Restart() {
    DropNextTracker();
    // A song goes back to level 1, whatever level it had reached; a lone level keeps its tracker
    // and only has its counts cleared.
    if (songData_)
        cur_ = TrackerForLevel(1);
    if (cur_)
        cur_->Reset();
    curSection_ = nextSection_ = nullptr;
    FillSections();
}

void MusicSongSectionTracker::Advance() {
    if (!next_)
        return;
    PromoteNext();
    FillSections();
}

void MusicSongSectionTracker::RaiseLevel() {
    if (!songData_ || !cur_)
        return;
    // Measured from the current level, so a second call before Advance still aims one level up,
    // with a fresh tracker and a new pick.
    const int level = cur_->GetLevel();
    if (level >= songData_->GetLevelCount())
        return;
    std::unique_ptr<LevelSegmentTracker> above = TrackerForLevel(level + 1);
    if (!above)
        return;
    DropNextTracker();
    nextOwned_ = std::move(above);
    next_ = nextOwned_.get();
    nextSection_ = nullptr;
    FillSections();
}

bool MusicSongSectionTracker::IsAtTopLevel() const {
    return cur_ && songData_ && cur_->GetLevel() == songData_->GetLevelCount();
}

void MusicSongSectionTracker::FillSections() {
    if (!cur_)
        return;
    // The current section is picked first, so that its block already counts when the follower is
    // drawn from the same tracker.
    if (!curSection_)
        curSection_ = cur_->NextSegment();
    // At the song's top level no follower is picked, and nextSection_ stays null.
    if (songData_ && IsAtTopLevel())
        return;
    if (!next_)
        next_ = cur_.get();
    nextSection_ = next_->NextSegment();
}

void MusicSongSectionTracker::PromoteNext() {
    // When the follower came from the level above, its tracker becomes the current one and the old
    // level's tracker is freed with its counts. The pointer next_ stays good, since only ownership
    // moves.
    if (next_ != cur_.get()) {
        cur_ = std::move(nextOwned_);
        next_ = cur_.get();
    }
    curSection_ = nextSection_;
    nextSection_ = nullptr;
}

bool MusicSongSectionTracker::HasProgFadeOut() const {
    // Without a follower the name is empty, and the section's default commands answer instead.
    return curSection_ && curSection_->HasProgFadeOut(GetNextSectionName());
}

Samples MusicSongSectionTracker::GetProgFadeOutPoint() const {
    return curSection_ ? curSection_->GetProgFadeOutPoint(GetNextSectionName()) : INVALID_SAMPLES;
}

Samples MusicSongSectionTracker::GetStartNextPoint() const {
    return curSection_ ? curSection_->GetStartNextPoint(GetNextSectionName()) : INVALID_SAMPLES;
}

Samples MusicSongSectionTracker::GetSplitPointOut() const {
    return curSection_ ? curSection_->GetSplitPointOut(GetNextSectionName()) : INVALID_SAMPLES;
}

Samples MusicSongSectionTracker::GetNextSplitPointIn() const {
    // Here the roles are reversed: the following section is asked where to start when it comes
    // after the current one.
    return nextSection_ ? nextSection_->GetSplitPointIn(GetCurSectionName()) : INVALID_SAMPLES;
}
