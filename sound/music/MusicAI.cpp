#include "sound/music/MusicAI.h"

#include "foundation/Assert.h"
#include "sound/music/MusicManager.h"
#include "sound/music/SectionTracker.h"

namespace {
MusicAI* theOne = nullptr;

// 0 .. n-1 from the music's own generator (never the simulation's).
int Draw(int n) { return int(MusicRandom::Instance().Next() % uint32_t(n)); }
} // namespace

void MusicAI::Create() {
    Destroy();
    theOne = new MusicAI;
}

void MusicAI::Destroy() {
    delete theOne;
    theOne = nullptr;
}

MusicAI* MusicAI::Instance() { return theOne; }
MusicAI* TheMusicAI() { return MusicAI::Instance(); }

MusicAI::MusicAI() { m_stopWatch.Start(); }

bool MusicAI::WaitIsOver() { return m_nextInterval < m_stopWatch.Elapsed(); }

void MusicAI::NewWait(int minutes) { m_nextInterval = Msecs(minutes * BASE_INTERVAL_MS); }

void MusicAI::Update() {
    ASSERT(MusicManager::Instance());
    MusicManager& music = *MusicManager::Instance();
    // While the game is paused the AI holds, clock and all: a paused song
    // takes no raise, and a song started now would play into the pause.
    if (music.IsPaused()) {
        if (m_stopWatch.IsRunning()) m_stopWatch.Stop();
        return;
    }
    if (!m_stopWatch.IsRunning()) m_stopWatch.Start();

    if (!music.IsPlaying() && m_bMusicOn && Msecs(STOP_DETECTION_DELAY_MS) < m_stopWatch.Elapsed()) {
        m_stopWatch.Reset();
        NewWait(Draw(5) + 1);
        m_bMusicOn = false;
        m_nMusicLevel = -1;
    }
    if (!m_bMusicOn)
        StartMusic();
    else if (m_nMusicLevel < TOP_MUSIC_LEVEL)
        RaiseLevel();
}

void MusicAI::StartMusic() {
    if (!WaitIsOver()) return;
    MusicManager& music = *MusicManager::Instance();
    music.SetMusicType(GAME_MUSIC);
    // The song that ended is still counted as playing until the manager's
    // next update: a new song may follow it at once.
    if (music.IsPlaying()) music.Stop();
    music.Play();
    m_stopWatch.Reset();
    NewWait(Draw(3) + 1);
    m_bMusicOn = true;
    m_nMusicLevel = 0;
}

void MusicAI::RaiseLevel() {
    ASSERT(0 <= m_nMusicLevel);
    if (!WaitIsOver()) return;
    MusicManager::Instance()->RaiseLevel();
    m_stopWatch.Reset();
    ++m_nMusicLevel;
    ASSERT(0 < m_nMusicLevel);
    NewWait((Draw(3) + 1) / m_nMusicLevel);
}
