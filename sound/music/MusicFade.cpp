/*
 * Works out how far a fade has gone and what volume that leaves. SetTimes fixes the range and
 * SetCurrent moves the position; GetPctOfTime turns them into a percentage, which GetVolumeFactor
 * passes to the shared database. The times must be set before progress or volume is asked for,
 * while IsFading simply answers false as long as either end is invalid.
 */
#include "sound/music/MusicFade.h"

#include <cstdint>

#include "foundation/Assert.h"

void MusicFade::SetFadeType(int fadeType) {
    ASSERT(INVALID_FADE_TYPE < fadeType);
    ASSERT(NUMBER_OF_FADE_TYPES > fadeType);
    fadeType_ = fadeType;
}

void MusicFade::SetTimes(const Samples& sampleStartTime, const Samples& sampleEndTime) {
    ASSERT(sampleStartTime.IsValid());
    ASSERT(sampleEndTime.IsValid());
    ASSERT(sampleStartTime <= sampleEndTime);
    sampleStartTime_ = sampleStartTime;
    sampleEndTime_ = sampleEndTime;
}

void MusicFade::SetCurrent(const Samples& sampleCurrent) {
    ASSERT(sampleCurrent.IsValid());
    sampleCurrent_ = sampleCurrent;
}

int MusicFade::GetPctOfTime() const {
    ASSERT(sampleStartTime_.IsValid());
    ASSERT(sampleEndTime_.IsValid());
    ASSERT(sampleStartTime_ <= sampleEndTime_);
    if (sampleCurrent_ < sampleStartTime_)
        return 0;
    // Together with the test above this also covers an empty range: with start equal to end one of
    // the two returns, so the division below never sees a zero range.
    if (sampleCurrent_ >= sampleEndTime_)
        return 100;
    // In 64 bits: a fade late in a long wave would overflow int when multiplied by 100.
    const int64_t done = int64_t(sampleCurrent_.Value()) - sampleStartTime_.Value();
    const int64_t range = int64_t(sampleEndTime_.Value()) - sampleStartTime_.Value();
    // Rounds down: from 1000 to 3000, sample 1999 gives 99900 / 2000 = 49.
    return int(done * 100 / range);
}

bool MusicFade::IsFading() const {
    if (!sampleStartTime_.IsValid() || !sampleEndTime_.IsValid())
        return false;
    ASSERT(sampleStartTime_ <= sampleEndTime_);
    return sampleStartTime_ < sampleCurrent_ && sampleCurrent_ < sampleEndTime_;
}

double MusicFade::GetVolumeFactor() const {
    const int pctOfTime = GetPctOfTime();
    ASSERT(0 <= pctOfTime);
    ASSERT(100 >= pctOfTime);
    return MusicFadeDatabase::Instance().GetVolumeFactor(fadeType_, pctOfTime);
}

MusicFadeDatabase& MusicFadeDatabase::Instance() {
    static MusicFadeDatabase database;
    return database;
}

double MusicFadeDatabase::GetVolumeFactor(int fadeType, int pctOfTime) const {
    ASSERT(INVALID_FADE_TYPE < fadeType);
    ASSERT(NUMBER_OF_FADE_TYPES > fadeType);
    ASSERT(100 >= pctOfTime);
    ASSERT(0 <= pctOfTime);
    ASSERT(NORMAL_FADE == fadeType);
    // Whole percents make the volume fall in steps of 0.01; 25 percent gives 0.75.
    return (100.0 - pctOfTime) / 100.0;
}
