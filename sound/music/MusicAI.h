#pragma once
// When music plays and when it grows: the AI starts a song as a game begins,
// raises its level three times at whole-minute intervals, notices when the
// song has ended and starts another after one to five minutes. It runs on a
// clock, not on game events, and the clock holds while the music is paused.
#include "foundation/StopWatch.h"
#include "foundation/TimeValues.h"

class MusicAI {
public:
    static constexpr int BASE_INTERVAL_MS = 60000;
    static constexpr int STOP_DETECTION_DELAY_MS = 1000;
    static constexpr int FIRST_WAIT_MS = 0;
    static constexpr int TOP_MUSIC_LEVEL = 3;

    static void Create();
    static void Destroy();
    // Null while none exists.
    static MusicAI* Instance();

    MusicAI();
    virtual ~MusicAI() = default;

    // Once per simulation cycle, before the music manager's. Needs a music manager.
    virtual void Update();

    bool IsMusicOn() const { return m_bMusicOn; }
    int GetMusicLevel() const { return m_nMusicLevel; }
    Msecs GetNextInterval() const { return m_nextInterval; }

private:
    void StartMusic();
    void RaiseLevel();
    bool WaitIsOver();
    void NewWait(int minutes);

    StopWatch m_stopWatch;
    Msecs m_nextInterval{FIRST_WAIT_MS};
    bool m_bMusicOn = false;
    int m_nMusicLevel = -1;
};

MusicAI* TheMusicAI();
