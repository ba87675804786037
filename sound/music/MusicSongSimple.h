#pragma once
// A song of one wave: the ".mra" of its name in the wave directory, streamed
// through the wave manager. It plays a complex song's sections as well, and
// can fade itself out linearly, stopping once it is nearly silent.
#include <memory>
#include <string>

#include "sound/WavManager.h"
#include "sound/music/MusicFade.h"
#include "sound/music/MusicSong.h"

class MusicSongSimple : public MusicSong {
public:
    // `fileName` is not used: the wave is always found by name.
    MusicSongSimple(const std::string& name, const std::string& fileName);
    ~MusicSongSimple() override;

    // "<wave directory>\<name>.mra".
    static std::string WavePath(const std::string& name);

    void Play() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void Mute() override;
    void Unmute() override;
    void SetPosition(const Samples& sampleOffset) override;
    int GetLevel() override { return 0; }
    std::string GetSectionName() override { return m_sName; }
    Msecs GetSectionTime() override;
    Msecs GetSectionLength() override;
    Samples GetSectionPosition() override;
    Samples GetSectionTotalSamples() override;
    int GetNextLevel() override { return 0; }
    std::string GetNextSectionName() override { return ""; }
    Samples GetNextSplitPointIn() override { return INVALID_SAMPLES; }
    Msecs GetNextSectionTime() override { return INVALID_MSECS; }
    Msecs GetNextSectionLength() override { return INVALID_MSECS; }
    Samples GetNextSectionPosition() override { return INVALID_SAMPLES; }
    Samples GetNextSectionTotalSamples() override { return INVALID_SAMPLES; }
    void GetSafeSampleRange(Samples& start, Samples& end) override;
    Samples GetProgFadeOutPoint() override { return INVALID_SAMPLES; }
    Samples GetStartNextPoint() override { return INVALID_SAMPLES; }
    Samples GetSplitPointOut() override { return INVALID_SAMPLES; }
    void Update() override;
    void RaiseLevel() override {}
    void SetVolume(int nNewVolume) override;
    bool IsPlaying() override;

    // A fade from `start` to `end`, or to the wave's end when `end` is invalid;
    // a second call replaces the first.
    void SetFadeOut(int fadeType, const Samples& start, const Samples& end);
    int GetSampleRate();
    int GetVolume() const { return m_nVolume; }
    const WavID& GetWavID() const { return m_wavID; }

private:
    std::string m_sName;
    WavID m_wavID;
    int m_nVolume = 100;
    std::unique_ptr<MusicFade> m_pFade;
};
