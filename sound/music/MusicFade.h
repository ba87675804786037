#pragma once
// Fade-outs of the music: a fade over a range of samples of one wave tells how
// far it has gone at the current sample; the fade database turns a fade type
// and that progress into a volume factor.
#include "foundation/TimeValues.h"

enum MusicFadeType : int {
    INVALID_FADE_TYPE = -1,
    NORMAL_FADE = 1, // linear
    NUMBER_OF_FADE_TYPES = 2,
};

class MusicFade {
public:
    virtual ~MusicFade() = default;

    void SetFadeType(int fadeType);
    void SetTimes(const Samples& sampleStartTime, const Samples& sampleEndTime);
    void SetCurrent(const Samples& sampleCurrent);
    // Progress through the range in whole percent, 0 before it, 100 at its end and after.
    int GetPctOfTime() const;
    // The current sample lies strictly inside the range.
    bool IsFading() const;
    double GetVolumeFactor() const;

private:
    int fadeType_ = NORMAL_FADE;
    Samples sampleStartTime_;
    Samples sampleEndTime_;
    Samples sampleCurrent_;
};

class MusicFadeDatabase {
public:
    static MusicFadeDatabase& Instance();
    // 1.0 at the start of the fade, 0.0 at its end.
    double GetVolumeFactor(int fadeType, int pctOfTime) const;
};
