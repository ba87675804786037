#pragma once
// The one service through which the game controls music: at most one song
// and one stinger, to which play, pause, mute, volume, level and position
// requests go. The MusicManager setting chooses the real manager or the null
// one, which accepts everything and stays silent. The simulation creates it
// with each game, pauses and resumes it with the game and updates it every
// cycle; the music AI chooses what plays.
#include <memory>
#include <string>

#include "foundation/TimeValues.h"
#include "sound/music/MusicDatabase.h"
#include "sound/music/MusicSong.h"

class MusicManager : public MusicPlayback {
public:
    static void Create();
    static void Destroy();
    // Null before Create and after Destroy.
    static MusicManager* Instance();
    // Holds `manager` (owned) as the manager, in place of what Create makes.
    static void Install(MusicManager* manager);

    // Pausing a paused manager, or resuming a running one, changes nothing:
    // the simulation pauses the music also when it already is. Update runs
    // once per simulation cycle, also while the game is paused.
    virtual void SetSongData(MusicSongData* pSongData) = 0;
    virtual void SetLevelData(LevelData* pLevelData) = 0;
    virtual void SetSectionData(SectionData* pSectionData) = 0;
    virtual void SetCutSceneMusic(int cutSceneID) = 0;
    virtual void SetTerritorialMusic(int territorialID) = 0;
    virtual void SetMusicType(int musicType) = 0;
    virtual void PlayStinger(int stingerID) = 0;
    virtual void SetBattleMusic(int battleMusic) = 0;
    virtual Samples GetNextSectionStart() = 0;
    virtual int GetVolume() = 0;
    // The music AI holds while the music is paused.
    virtual bool IsPaused() = 0;
};

class MusicManagerNull : public MusicManager {
public:
    void Play() override {}
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    void Mute() override {}
    void Unmute() override {}
    void SetPosition(const Samples&) override {}
    void SetSongData(MusicSongData*) override {}
    void SetLevelData(LevelData*) override {}
    void SetSectionData(SectionData*) override {}
    void SetCutSceneMusic(int) override {}
    void SetTerritorialMusic(int) override {}
    void SetMusicType(int) override {}
    void RaiseLevel() override {}
    void PlayStinger(int) override {}
    void SetBattleMusic(int) override {}
    int GetLevel() override { return 0; }
    std::string GetSectionName() override { return ""; }
    Msecs GetSectionTime() override { return INVALID_MSECS; }
    Msecs GetSectionLength() override { return INVALID_MSECS; }
    Samples GetSectionPosition() override { return INVALID_SAMPLES; }
    Samples GetSectionTotalSamples() override { return INVALID_SAMPLES; }
    int GetNextLevel() override { return -1; }
    std::string GetNextSectionName() override { return ""; }
    Samples GetNextSectionStart() override { return INVALID_SAMPLES; }
    Samples GetNextSplitPointIn() override { return INVALID_SAMPLES; }
    Msecs GetNextSectionTime() override { return INVALID_MSECS; }
    Msecs GetNextSectionLength() override { return INVALID_MSECS; }
    Samples GetNextSectionPosition() override { return INVALID_SAMPLES; }
    Samples GetNextSectionTotalSamples() override { return INVALID_SAMPLES; }
    void GetSafeSampleRange(Samples&, Samples&) override {}
    Samples GetProgFadeOutPoint() override { return INVALID_SAMPLES; }
    Samples GetStartNextPoint() override { return INVALID_SAMPLES; }
    Samples GetSplitPointOut() override { return INVALID_SAMPLES; }
    void Update() override {}
    void SetVolume(int) override {}
    int GetVolume() override { return 100; }
    bool IsPlaying() override { return false; }
    bool IsPaused() override { return false; }
};

class MusicManagerReal : public MusicManager {
public:
    // The volume comes from the MusicVolume setting.
    MusicManagerReal();
    ~MusicManagerReal() override;

    void Play() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void Mute() override;
    void Unmute() override;
    void SetPosition(const Samples& sampleOffset) override;
    void SetSongData(MusicSongData* pSongData) override;
    void SetLevelData(LevelData* pLevelData) override;
    void SetSectionData(SectionData* pSectionData) override;
    void SetCutSceneMusic(int cutSceneID) override;
    void SetTerritorialMusic(int territorialID) override;
    void SetMusicType(int musicType) override;
    void RaiseLevel() override;
    void PlayStinger(int stingerID) override;
    void SetBattleMusic(int battleMusic) override;
    int GetLevel() override;
    std::string GetSectionName() override;
    Msecs GetSectionTime() override;
    Msecs GetSectionLength() override;
    Samples GetSectionPosition() override;
    Samples GetSectionTotalSamples() override;
    int GetNextLevel() override;
    std::string GetNextSectionName() override;
    Samples GetNextSectionStart() override;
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
    void SetVolume(int nNewVolume) override;
    int GetVolume() override { return m_nVolume; }
    bool IsPlaying() override { return m_bPlaying; }
    bool IsPaused() override { return m_bPaused; }

    MusicSong* Song() const { return m_pMusicSong.get(); }

private:
    void ReplaceSong(MusicSong* pSong);

    int m_nVolume = 45;
    std::unique_ptr<MusicSong> m_pMusicSong;
    std::unique_ptr<MusicSong> m_pMusicStinger;
    int m_battleMusic = -1;
    int m_stingerID = -1;
    bool m_bPlaying = false;
    bool m_bPaused = false;
    bool m_bMute = false;
};

// The manager, null while none exists.
MusicManager* TheMusicManager();
