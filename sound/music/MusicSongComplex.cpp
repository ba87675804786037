/*
 * Runs a song as a chain of section players, while the tracker names the current and next sections
 * and gives their sample points. Play makes the first players and starts the stopwatch, whose
 * running state is what counts as playing; Pause stops it, so Update does nothing until Resume.
 * RaiseLevel only counts a request. Update carries out raises, advances fades, starts the next
 * player and moves it into the current slot, then advances the tracker to match.
 */
#include "sound/music/MusicSongComplex.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "sound/SoundTrace.h"

MusicSongComplex::MusicSongComplex(const std::string& filename) : m_pData(std::make_unique<MusicSongData>()) {
    std::string error;
    // A bad or missing file is outside input: the song stays empty and silent.
    if (!LoadSongFile(filename, *m_pData, error)) TraceAudio("%s\n", error.c_str());
    m_tracker.SetSongData(m_pData.get());
}

// m_pData stays null here and in the constructor below, since the tracker works on the caller's
// data.
MusicSongComplex::MusicSongComplex(MusicSongData* pSongData) {
    ASSERT(pSongData);
    m_tracker.SetSongData(pSongData);
}

MusicSongComplex::MusicSongComplex(LevelData* pLevelData) {
    ASSERT(pLevelData);
    m_tracker.SetLevelData(pLevelData);
}

MusicSongComplex::~MusicSongComplex() {
    m_pMusicSection.reset();
    m_pNextMusicSection.reset();
    m_bPaused = false;
    m_nRaiseRequests = 0;
}

std::unique_ptr<MusicSongSimple> MusicSongComplex::MakePlayer(const std::string& name, const std::string& fileName) {
    return std::make_unique<MusicSongSimple>(name, fileName);
}

// Call this only when the tracker's current section is the one m_pMusicSection plays: after
// MakePlayer in Play, after Advance in Update. The invalid end makes the fade run to the last
// sample of the wave.
void MusicSongComplex::GiveProgrammedFade() {
    if (m_pMusicSection && m_tracker.HasProgFadeOut()) {
        const Samples point = m_tracker.GetProgFadeOutPoint();
        if (point.IsValid()) m_pMusicSection->SetFadeOut(NORMAL_FADE, point, INVALID_SAMPLES);
    }
}

// Callers first check that the tracker is not at its top level and names a next section. The
// volume is set here because SetVolume reaches only the players that exist when it is called.
void MusicSongComplex::MakeNextPlayer() {
    m_pNextMusicSection = MakePlayer(m_tracker.GetNextSectionName(), m_tracker.GetNextFileName());
    m_pNextMusicSection->SetVolume(m_nVolume);
    const Samples splitIn = m_tracker.GetNextSplitPointIn();
    if (splitIn.IsValid() && splitIn > ZERO_SAMPLES) m_pNextMusicSection->SetPosition(splitIn);
}

void MusicSongComplex::Play() {
    ASSERT(!IsPlaying());
    ASSERT(!m_bPaused);
    if (IsPlaying() || m_bPaused) return;
    Stop();
    if (!HasSection()) {
        TraceAudio("Music: a song without sections does not play\n");
        return;
    }
    m_pMusicSection = MakePlayer(m_tracker.GetCurSectionName(), m_tracker.GetCurFileName());
    GiveProgrammedFade();
    if (!m_tracker.IsAtTopLevel() && !m_tracker.GetNextSectionName().empty())
        m_pNextMusicSection = MakePlayer(m_tracker.GetNextSectionName(), m_tracker.GetNextFileName());
    m_pMusicSection->Play();
    m_stopWatch.Reset();
    m_stopWatch.Start();
    SetVolume(m_nVolume);
    const Samples splitIn = m_tracker.GetNextSplitPointIn();
    if (m_pNextMusicSection && splitIn.IsValid() && splitIn > ZERO_SAMPLES) m_pNextMusicSection->SetPosition(splitIn);
    m_nRaiseRequests = 0;
}

// Update calls this while holding m_criticalSection, which is not recursive, so Stop must not lock
// it. The volume is kept for the next Play.
void MusicSongComplex::Stop() {
    m_pMusicSection.reset();
    m_pNextMusicSection.reset();
    m_tracker.Restart();
    m_stopWatch.Stop();
    m_stopWatch.Reset();
    m_bPaused = false;
    m_nRaiseRequests = 0;
}

void MusicSongComplex::Pause() {
    if (!IsPlaying()) return;
    if (m_pMusicSection) m_pMusicSection->Pause();
    if (m_pNextMusicSection) m_pNextMusicSection->Pause();
    m_stopWatch.Stop();
    m_bPaused = true;
}

void MusicSongComplex::Resume() {
    // A song that had ended (or not begun) when the game paused was not
    // paused: the game's resume leaves it as it is.
    if (!m_bPaused) return;
    ASSERT(!IsPlaying());
    if (m_pMusicSection) m_pMusicSection->Resume();
    if (m_pNextMusicSection) m_pNextMusicSection->Resume();
    m_stopWatch.Start();
    m_bPaused = false;
}

void MusicSongComplex::Mute() {
    if (m_pMusicSection) m_pMusicSection->Mute();
    if (m_pNextMusicSection) m_pNextMusicSection->Mute();
}

void MusicSongComplex::Unmute() {
    if (m_pMusicSection) m_pMusicSection->Unmute();
    if (m_pNextMusicSection) m_pNextMusicSection->Unmute();
}

void MusicSongComplex::SetPosition(const Samples& sampleOffset) {
    ASSERT(sampleOffset.IsValid());
    Samples sampleSafeStart, sampleSafeEnd;
    GetSafeSampleRange(sampleSafeStart, sampleSafeEnd);
    ASSERT(sampleSafeEnd.IsValid());
    ASSERT(sampleSafeEnd >= sampleOffset);
    if (sampleOffset > sampleSafeEnd) return;
    if (m_pMusicSection) m_pMusicSection->SetPosition(sampleOffset);
}

Msecs MusicSongComplex::GetSectionTime() {
    return m_pMusicSection ? m_pMusicSection->GetSectionTime() : INVALID_MSECS;
}
Msecs MusicSongComplex::GetSectionLength() {
    return m_pMusicSection ? m_pMusicSection->GetSectionLength() : INVALID_MSECS;
}
Samples MusicSongComplex::GetSectionPosition() {
    return m_pMusicSection ? m_pMusicSection->GetSectionPosition() : INVALID_SAMPLES;
}
Samples MusicSongComplex::GetSectionTotalSamples() {
    return m_pMusicSection ? m_pMusicSection->GetSectionTotalSamples() : INVALID_SAMPLES;
}
Samples MusicSongComplex::GetNextSplitPointIn() {
    return m_tracker.GetNextSectionName().empty() ? INVALID_SAMPLES : m_tracker.GetNextSplitPointIn();
}
Msecs MusicSongComplex::GetNextSectionTime() {
    return m_pNextMusicSection ? m_pNextMusicSection->GetSectionTime() : INVALID_MSECS;
}
Msecs MusicSongComplex::GetNextSectionLength() {
    return m_pNextMusicSection ? m_pNextMusicSection->GetSectionLength() : INVALID_MSECS;
}
Samples MusicSongComplex::GetNextSectionPosition() {
    return m_pNextMusicSection ? m_pNextMusicSection->GetSectionPosition() : INVALID_SAMPLES;
}
Samples MusicSongComplex::GetNextSectionTotalSamples() {
    return m_pNextMusicSection ? m_pNextMusicSection->GetSectionTotalSamples() : INVALID_SAMPLES;
}
Samples MusicSongComplex::GetProgFadeOutPoint() {
    return HasSection() ? m_tracker.GetProgFadeOutPoint() : INVALID_SAMPLES;
}
Samples MusicSongComplex::GetStartNextPoint() {
    return HasSection() ? m_tracker.GetStartNextPoint() : INVALID_SAMPLES;
}
Samples MusicSongComplex::GetSplitPointOut() {
    return HasSection() ? m_tracker.GetSplitPointOut() : INVALID_SAMPLES;
}

// The end is the earliest of the split-out, fade-out and start-next points, with the wave's length
// in place of a missing split-out point. With these at 500,000, 450,000 and 480,000 the range is 0
// to 450,000. Without a split-out point there must be a current player.
void MusicSongComplex::GetSafeSampleRange(Samples& start, Samples& end) {
    start = ZERO_SAMPLES;
    end = GetSplitPointOut();
    if (!end.IsValid()) {
        ASSERT(m_pMusicSection);
        end = m_pMusicSection->GetSectionTotalSamples();
    }
    const Samples fade = GetProgFadeOutPoint();
    if (fade.IsValid() && end > fade) end = fade;
    ASSERT_MSG(end.IsValid(), "sampleEnd.IsValid()");
    const Samples startNext = GetStartNextPoint();
    if (startNext.IsValid() && end > startNext) end = startNext;
}

void MusicSongComplex::RaiseLevel() {
    ASSERT(IsPlaying());
    // The count lets several raises wait. After the first one the next player is already sounding,
    // so a second raise is held back until that player has become the current one.
    if (IsPlaying() && !m_tracker.IsAtTopLevel()) ++m_nRaiseRequests;
}

void MusicSongComplex::SetVolume(int nNewVolume) {
    ASSERT(100 >= nNewVolume);
    ASSERT(0 <= nNewVolume);
    m_nVolume = nNewVolume;
    if (m_pMusicSection) m_pMusicSection->SetVolume(nNewVolume);
    if (m_pNextMusicSection) m_pNextMusicSection->SetVolume(nNewVolume);
}

void MusicSongComplex::Update() {
    std::lock_guard<std::mutex> lock(m_criticalSection);
    if (!IsPlaying()) return;
    ASSERT(m_pMusicSection);

    // The top level's section has ended: so has the song.
    if (m_tracker.IsAtTopLevel() && !m_pMusicSection->IsPlaying()) {
        Stop();
        return;
    }

    // A raise replaces the next player, so it is carried out only while that player is silent.
    // Outside the safe range the request stays counted and is tried again in a later cycle.
    if (m_nRaiseRequests > 0 && !m_tracker.IsAtTopLevel() && m_pNextMusicSection &&
        !m_pNextMusicSection->IsPlaying()) {
        Samples start, end;
        GetSafeSampleRange(start, end);
        const Samples p = m_pMusicSection->GetSectionPosition();
        if (p.IsValid() && end.IsValid() && start <= p && p < end) {
            // The raise changes which section the tracker names as next, so it has to come before
            // the new player is made.
            m_tracker.RaiseLevel();
            ASSERT(m_pNextMusicSection);
            m_pNextMusicSection = MakePlayer(m_tracker.GetNextSectionName(), m_tracker.GetNextFileName());
            m_pNextMusicSection->SetVolume(m_nVolume);
            m_pNextMusicSection->Play();
            ASSERT(m_pMusicSection);
            // At position 100,000 and 44,100 samples a second the fade ends at 100,000 + 5 *
            // 44,100 = 320,500. The sum is made in 64 bits and capped because Samples takes an
            // int.
            const int64_t fadeEnd = int64_t(p.Value()) + int64_t(RAISE_FADE_SECONDS) * m_pMusicSection->GetSampleRate();
            m_pMusicSection->SetFadeOut(NORMAL_FADE, p, Samples(int(std::min<int64_t>(fadeEnd, INT32_MAX))));
            --m_nRaiseRequests;
        }
    }

    // The players update before their state is read: a fade that has run down stops its player in
    // here, and the code below then treats the section as ended in the same cycle.
    m_pMusicSection->Update();
    if (m_pNextMusicSection) m_pNextMusicSection->Update();

    const bool currentPlaying = m_pMusicSection->IsPlaying();
    if (m_pNextMusicSection && !m_pNextMusicSection->IsPlaying()) {
        if (!currentPlaying) {
            m_pNextMusicSection->Play();
        } else {
            // With a start-next point of 250,000 the next section begins once the position is past
            // 240,000.
            const Samples s = GetStartNextPoint();
            if (s.IsValid()) {
                // A start-next point within the first 10,000 samples starts the next section at once.
                const Samples lead(std::max(0, s.Value() - START_NEXT_LEAD));
                const Samples p = m_pMusicSection->GetSectionPosition();
                if (p.IsValid() && p > lead) m_pNextMusicSection->Play();
            }
        }
    }

    bool doSwitch = true;
    // A section that still sounds is left only past a valid split-out point; without one the
    // switch waits until the wave ends.
    if (currentPlaying) {
        const Samples p = m_pMusicSection->GetSectionPosition();
        const Samples out = GetSplitPointOut();
        doSwitch = p.IsValid() && out.IsValid() && p > out;
    }
    if (!doSwitch || m_tracker.IsAtTopLevel()) return;
    if (!m_pNextMusicSection) {
        // Nothing can follow (a level without sections): the song ends here.
        Stop();
        return;
    }
    // The move destroys the old player, and with it its wave, and leaves m_pNextMusicSection null.
    // At the top level it stays null, and the check at the start of Update ends the song.
    m_pMusicSection = std::move(m_pNextMusicSection);
    m_tracker.Advance();
    GiveProgrammedFade();
    if (!m_tracker.IsAtTopLevel() && !m_tracker.GetNextSectionName().empty()) MakeNextPlayer();
    ASSERT(m_pMusicSection);
}
