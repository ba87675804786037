#pragma once
// Adaptive music: a song of levels, each level a set of sections, each
// section one wave. Two section players: the section that sounds and the one
// that follows, started 10,000 samples before the current one's start-next
// point and switched to past its split-out point. A level raise starts a
// section of the level above at once and fades the current one over five
// seconds, but only while the current position is in the safe range. The
// top level's section ends the song.
#include <memory>
#include <mutex>
#include <string>

#include "foundation/StopWatch.h"
#include "sound/music/MusicSong.h"
#include "sound/music/MusicSongSimple.h"
#include "sound/music/SectionTracker.h"
#include "sound/music/SongData.h"

class MusicSongComplex : public MusicSong {
public:
    // How many samples before the start-next point the next section starts.
    static constexpr int START_NEXT_LEAD = 10000;
    // Seconds over which a level raise fades the current section out.
    static constexpr int RAISE_FADE_SECONDS = 5;

    // Loads the song file and owns its data. A file that cannot be read
    // leaves a song that never plays (with one trace line naming the file).
    explicit MusicSongComplex(const std::string& filename);
    // Over data the caller keeps alive.
    explicit MusicSongComplex(MusicSongData* pSongData);
    // Over one level: the song never changes level and has no top level.
    explicit MusicSongComplex(LevelData* pLevelData);
    ~MusicSongComplex() override;

    void Play() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void Mute() override;
    void Unmute() override;
    void SetPosition(const Samples& sampleOffset) override;
    int GetLevel() override { return m_tracker.GetCurLevel(); }
    std::string GetSectionName() override { return m_tracker.GetCurSectionName(); }
    Msecs GetSectionTime() override;
    Msecs GetSectionLength() override;
    Samples GetSectionPosition() override;
    Samples GetSectionTotalSamples() override;
    int GetNextLevel() override { return m_tracker.GetNextLevel(); }
    std::string GetNextSectionName() override { return m_tracker.GetNextSectionName(); }
    Samples GetNextSplitPointIn() override;
    Msecs GetNextSectionTime() override;
    Msecs GetNextSectionLength() override;
    Samples GetNextSectionPosition() override;
    Samples GetNextSectionTotalSamples() override;
    void GetSafeSampleRange(Samples& start, Samples& end) override;
    Samples GetProgFadeOutPoint() override;
    Samples GetStartNextPoint() override;
    Samples GetSplitPointOut() override;
    void Update() override;
    void RaiseLevel() override;
    void SetVolume(int nNewVolume) override;
    bool IsPlaying() override { return m_stopWatch.IsRunning(); }

    // Level raises asked for and not yet carried out.
    int GetRaiseRequests() const { return m_nRaiseRequests; }
    bool IsPaused() const { return m_bPaused; }
    // The section players (null when there is none); for the tests' eyes.
    MusicSongSimple* CurrentPlayer() const { return m_pMusicSection.get(); }
    MusicSongSimple* NextPlayer() const { return m_pNextMusicSection.get(); }

private:
    std::unique_ptr<MusicSongSimple> MakePlayer(const std::string& name, const std::string& fileName);
    void GiveProgrammedFade();
    void MakeNextPlayer();
    bool HasSection() const { return !m_tracker.GetCurSectionName().empty(); }

    std::unique_ptr<MusicSongData> m_pData; // declared first: the tracker points into it
    MusicSongSectionTracker m_tracker;
    std::unique_ptr<MusicSongSimple> m_pMusicSection;
    std::unique_ptr<MusicSongSimple> m_pNextMusicSection;
    StopWatch m_stopWatch;
    int m_nVolume = 100;
    bool m_bPaused = false;
    int m_nRaiseRequests = 0;
    std::mutex m_criticalSection;
};
