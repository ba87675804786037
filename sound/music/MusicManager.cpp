/*
 * Holds the one music manager and forwards its calls to the current song and, where there is one,
 * the stinger. A song is first set through one of the Set methods, then started with Play and
 * advanced by Update, which also notices its end. Volume, mute and pause are kept in the manager
 * as well as passed on, so they outlive a song and apply to the next one. The playing flag belongs
 * to the manager too and is not changed by replacing a song.
 */
#include "sound/music/MusicManager.h"

#include <algorithm>
#include <random>

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "sound/music/SectionTracker.h"

namespace {
// Owned here: Create and Install fill it, and Destroy deletes it. It is null before the first of
// them and after Destroy.
MusicManager* theOne = nullptr;
}

void MusicManager::Create() {
    // A new game replaces the manager of the last one.
    Destroy();
    // The setting is read at creation, so a change to it takes effect with the next Create. With
    // music off an object is still installed, so Instance does not answer null.
    if (TheApplicationSettings().GetMusicManager()) {
        // Each run hears other songs (the program's clock starts at zero every
        // run, so it would not do); nothing in the simulation draws from here.
        MusicRandom::Instance().Seed(std::random_device()());
        theOne = new MusicManagerReal;
    } else {
        theOne = new MusicManagerNull;
    }
}

void MusicManager::Destroy() {
    delete theOne;
    theOne = nullptr;
}

MusicManager* MusicManager::Instance() { return theOne; }

// Takes ownership; the next Destroy, Create or Install deletes the manager. It must not be given
// the one already installed, which would be deleted before being stored. Null leaves no manager.
void MusicManager::Install(MusicManager* manager) {
    Destroy();
    theOne = manager;
}

MusicManager* TheMusicManager() { return MusicManager::Instance(); }

MusicManagerReal::MusicManagerReal()
    // The settings file is outside input: a volume outside 0..100 is taken to its nearer end.
    : m_nVolume(std::clamp(TheApplicationSettings().GetMusicVolume(), 0, 100)) {}

MusicManagerReal::~MusicManagerReal() {
    m_pMusicSong.reset();
    m_pMusicStinger.reset();
    m_bPlaying = m_bPaused = m_bMute = false;
}

// Needs a song that has been set and a manager that is not playing; a song still counted as
// playing has to be stopped first.
void MusicManagerReal::Play() {
    ASSERT(!m_bPlaying);
    ASSERT(0 != m_pMusicSong);
    // Songs are created without the manager's settings, so volume and mute are handed over here,
    // before the start, and nothing is heard at the wrong level.
    m_pMusicSong->SetVolume(m_nVolume);
    if (m_bMute) m_pMusicSong->Mute();
    m_pMusicSong->Play();
    // A song started while the game is paused waits for the resume in silence
    // (pausing before the start would be forgotten by the start).
    if (m_bPaused) m_pMusicSong->Pause();
    m_bPlaying = true;
}

// The song object is kept, so the getters go on answering from it. The paused and mute flags also
// stay, and a later Play honours them.
void MusicManagerReal::Stop() {
    ASSERT(m_bPlaying);
    ASSERT(0 != m_pMusicSong);
    m_pMusicSong->Stop();
    if (m_pMusicStinger) m_pMusicStinger->Stop();
    m_bPlaying = false;
}

// Does not ask whether music plays: the flag is set even without a song, and Play reads it to hold
// a song started later. A second call does nothing.
void MusicManagerReal::Pause() {
    if (m_bPaused) return;
    if (m_pMusicSong) m_pMusicSong->Pause();
    if (m_pMusicStinger) m_pMusicStinger->Pause();
    m_bPaused = true;
}

void MusicManagerReal::Resume() {
    if (!m_bPaused) return;
    if (m_pMusicSong) m_pMusicSong->Resume();
    if (m_pMusicStinger) m_pMusicStinger->Resume();
    m_bPaused = false;
}

// Unlike Pause, this must not be called twice in a row; the same goes for Unmute. Without a song
// the flag alone is set, for Play to apply.
void MusicManagerReal::Mute() {
    ASSERT(!m_bMute);
    if (m_pMusicSong) m_pMusicSong->Mute();
    if (m_pMusicStinger) m_pMusicStinger->Mute();
    m_bMute = true;
}

void MusicManagerReal::Unmute() {
    ASSERT(m_bMute);
    if (m_pMusicSong) m_pMusicSong->Unmute();
    if (m_pMusicStinger) m_pMusicStinger->Unmute();
    m_bMute = false;
}

void MusicManagerReal::SetPosition(const Samples& sampleOffset) {
    ASSERT(sampleOffset.IsValid());
    if (m_pMusicSong) m_pMusicSong->SetPosition(sampleOffset);
}

// The first reset matters because reset(pSong) alone would store the new song before deleting the
// old one. The manager owns pSong from here on. m_bPlaying keeps its value, so after replacing a
// song that was playing, Stop or an Update that finds nothing playing must come before Play.
void MusicManagerReal::ReplaceSong(MusicSong* pSong) {
    m_pMusicSong.reset();
    m_pMusicSong.reset(pSong);
}

void MusicManagerReal::SetSongData(MusicSongData* pSongData) {
    // Needed although ReplaceSong deletes the old song itself: CreateSong is evaluated as its
    // argument, so without this line the old song would still exist while the new one is built.
    // The other setters do the same.
    ReplaceSong(nullptr);
    ReplaceSong(MusicDatabase::Instance().CreateSong(pSongData));
}

void MusicManagerReal::SetLevelData(LevelData* pLevelData) {
    ReplaceSong(nullptr);
    ReplaceSong(MusicDatabase::Instance().CreateSong(pLevelData));
}

void MusicManagerReal::SetSectionData(SectionData* pSectionData) {
    ReplaceSong(nullptr);
    ReplaceSong(MusicDatabase::Instance().CreateSong(pSectionData));
}

void MusicManagerReal::SetCutSceneMusic(int cutSceneID) {
    ASSERT(INVALID_CUT_SCENE_ID < cutSceneID);
    ASSERT(NUMBER_OF_CUT_SCENE_IDS > cutSceneID);
    ReplaceSong(nullptr);
    ReplaceSong(MusicDatabase::Instance().CreateSong(CUT_SCENE_MUSIC, cutSceneID));
}

void MusicManagerReal::SetTerritorialMusic(int territorialID) {
    ASSERT(INVALID_TERRITORIAL_ID < territorialID);
    ASSERT(NUMBER_OF_TERRITORIAL_IDS > territorialID);
    ReplaceSong(nullptr);
    ReplaceSong(MusicDatabase::Instance().CreateSong(TERRITORIAL_MUSIC, territorialID));
}

// The asserts leave GAME_MUSIC as the one type accepted, and that type does not use the music ID,
// hence the -1.
void MusicManagerReal::SetMusicType(int musicType) {
    ASSERT(INVALID_MUSIC_TYPE < musicType);
    ASSERT(NUMBER_OF_MUSIC_TYPES > musicType);
    ASSERT(TERRITORIAL_MUSIC != musicType);
    ASSERT(CUT_SCENE_MUSIC != musicType);
    ASSERT(STINGER != musicType);
    // The old song's waves go before the new song makes its own.
    ReplaceSong(nullptr);
    ReplaceSong(MusicDatabase::Instance().CreateSong(musicType, -1));
}

void MusicManagerReal::RaiseLevel() {
    if (m_pMusicSong) m_pMusicSong->RaiseLevel();
    if (m_pMusicStinger) m_pMusicStinger->RaiseLevel();
}

void MusicManagerReal::PlayStinger(int stingerID) {
    ASSERT(INVALID_STINGER_ID < stingerID);
    ASSERT(NUMBER_OF_STINGER_IDS > stingerID);
    ASSERT(!m_bPaused);
    if (m_pMusicStinger) {
        ASSERT(!m_pMusicStinger->IsPlaying());
        if (m_pMusicStinger->IsPlaying()) return;
    }
    m_bPlaying = true;
    m_stingerID = stingerID;
    m_pMusicStinger.reset(MusicDatabase::Instance().CreateStinger(stingerID));
    ASSERT(0 != m_pMusicStinger);
    m_pMusicStinger->SetVolume(m_nVolume);
}

void MusicManagerReal::SetBattleMusic(int battleMusic) {
    ASSERT(INVALID_BATTLE_MUSIC_GROUP < battleMusic);
    ASSERT(NUMBER_OF_BATTLE_MUSIC_GROUPS > battleMusic);
    MusicDatabase::Instance().SelectBattleMusic(battleMusic);
    m_battleMusic = battleMusic;
}

// This getter and those below answer from the current song. Without one, levels are 0, names
// empty, and times and positions INVALID_MSECS or INVALID_SAMPLES, so a caller must test for these
// before calculating with the result.
int MusicManagerReal::GetLevel() { return m_pMusicSong ? m_pMusicSong->GetLevel() : 0; }
std::string MusicManagerReal::GetSectionName() { return m_pMusicSong ? m_pMusicSong->GetSectionName() : ""; }
Msecs MusicManagerReal::GetSectionTime() { return m_pMusicSong ? m_pMusicSong->GetSectionTime() : INVALID_MSECS; }
Msecs MusicManagerReal::GetSectionLength() {
    return m_pMusicSong ? m_pMusicSong->GetSectionLength() : INVALID_MSECS;
}
Samples MusicManagerReal::GetSectionPosition() {
    return m_pMusicSong ? m_pMusicSong->GetSectionPosition() : INVALID_SAMPLES;
}
Samples MusicManagerReal::GetSectionTotalSamples() {
    return m_pMusicSong ? m_pMusicSong->GetSectionTotalSamples() : INVALID_SAMPLES;
}
int MusicManagerReal::GetNextLevel() { return m_pMusicSong ? m_pMusicSong->GetNextLevel() : 0; }
std::string MusicManagerReal::GetNextSectionName() {
    return m_pMusicSong ? m_pMusicSong->GetNextSectionName() : "";
}
Samples MusicManagerReal::GetNextSectionStart() { return GetNextSplitPointIn(); }
Samples MusicManagerReal::GetNextSplitPointIn() {
    return m_pMusicSong ? m_pMusicSong->GetNextSplitPointIn() : INVALID_SAMPLES;
}
Msecs MusicManagerReal::GetNextSectionTime() {
    return m_pMusicSong ? m_pMusicSong->GetNextSectionTime() : INVALID_MSECS;
}
Msecs MusicManagerReal::GetNextSectionLength() {
    return m_pMusicSong ? m_pMusicSong->GetNextSectionLength() : INVALID_MSECS;
}
Samples MusicManagerReal::GetNextSectionPosition() {
    return m_pMusicSong ? m_pMusicSong->GetNextSectionPosition() : INVALID_SAMPLES;
}
Samples MusicManagerReal::GetNextSectionTotalSamples() {
    return m_pMusicSong ? m_pMusicSong->GetNextSectionTotalSamples() : INVALID_SAMPLES;
}

void MusicManagerReal::GetSafeSampleRange(Samples& start, Samples& end) {
    if (m_pMusicSong) {
        m_pMusicSong->GetSafeSampleRange(start, end);
        return;
    }
    Trace(0, "null m_pMusicSong in GetSafeSampleRange()\n");
    start = INVALID_SAMPLES;
    end = INVALID_SAMPLES;
}

Samples MusicManagerReal::GetProgFadeOutPoint() {
    return m_pMusicSong ? m_pMusicSong->GetProgFadeOutPoint() : INVALID_SAMPLES;
}
Samples MusicManagerReal::GetStartNextPoint() {
    return m_pMusicSong ? m_pMusicSong->GetStartNextPoint() : INVALID_SAMPLES;
}
Samples MusicManagerReal::GetSplitPointOut() {
    return m_pMusicSong ? m_pMusicSong->GetSplitPointOut() : INVALID_SAMPLES;
}

void MusicManagerReal::Update() {
    // While paused the playing flag is not recomputed, so a paused song still counts as playing
    // and MusicAI does not take the pause for the end of the song.
    if (!m_bPlaying || m_bPaused) return;
    if (m_pMusicSong) m_pMusicSong->Update();
    // A finished stinger is dropped before the flag is worked out below. The song itself is kept
    // after its end, until another replaces it.
    if (m_pMusicStinger) {
        m_pMusicStinger->Update();
        if (!m_pMusicStinger->IsPlaying()) m_pMusicStinger.reset();
    }
    // A song that has ended by itself is noticed here.
    m_bPlaying = (m_pMusicSong && m_pMusicSong->IsPlaying()) || (m_pMusicStinger && m_pMusicStinger->IsPlaying());
}

void MusicManagerReal::SetVolume(int nNewVolume) {
    ASSERT(0 <= nNewVolume);
    ASSERT(100 >= nNewVolume);
    if (m_pMusicSong) m_pMusicSong->SetVolume(nNewVolume);
    if (m_pMusicStinger) m_pMusicStinger->SetVolume(nNewVolume);
    // Stored even when there is no song, since Play gives this value to the next one.
    m_nVolume = nNewVolume;
}
