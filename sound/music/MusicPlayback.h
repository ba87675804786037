#pragma once
// What a song and the music manager both answer: the manager passes most of
// these on to its song, so the two keep one list of them.
#include <string>

#include "foundation/TimeValues.h"

class MusicPlayback {
public:
    virtual ~MusicPlayback() = default;

    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Mute() = 0;
    virtual void Unmute() = 0;
    virtual void SetPosition(const Samples& sampleOffset) = 0;
    virtual void RaiseLevel() = 0;
    virtual int GetLevel() = 0;
    virtual std::string GetSectionName() = 0;
    virtual Msecs GetSectionTime() = 0;
    virtual Msecs GetSectionLength() = 0;
    virtual Samples GetSectionPosition() = 0;
    virtual Samples GetSectionTotalSamples() = 0;
    virtual int GetNextLevel() = 0;
    virtual std::string GetNextSectionName() = 0;
    virtual Samples GetNextSplitPointIn() = 0;
    virtual Msecs GetNextSectionTime() = 0;
    virtual Msecs GetNextSectionLength() = 0;
    virtual Samples GetNextSectionPosition() = 0;
    virtual Samples GetNextSectionTotalSamples() = 0;
    // The range of the current section in which a level change may begin; the end is outside.
    virtual void GetSafeSampleRange(Samples& start, Samples& end) = 0;
    virtual Samples GetProgFadeOutPoint() = 0;
    virtual Samples GetStartNextPoint() = 0;
    virtual Samples GetSplitPointOut() = 0;
    // Once per simulation cycle.
    virtual void Update() = 0;
    // 0..100.
    virtual void SetVolume(int nNewVolume) = 0;
    virtual bool IsPlaying() = 0;
};
