/*
 * Plays one wave by passing requests to the wave manager under an ID that the constructor obtains
 * and the destructor gives back. The one thing it works out itself is the fade: SetFadeOut sets
 * its range in samples, and each Update turns the play position into a volume.
 */
#include "sound/music/MusicSongSimple.h"

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/Trace.h"

namespace {
// The music's trace category.
constexpr unsigned MUSIC_TRACE = 4;
} // namespace

std::string MusicSongSimple::WavePath(const std::string& name) {
    return std::string(TheApplicationSettings().GetWavFiles()) + "\\" + name + ".mra";
}

MusicSongSimple::MusicSongSimple(const std::string& name, const std::string& /*fileName*/) : m_sName(name) {
    m_wavID = TheWavManager().CreateStreamingWav(WavePath(name));
    ASSERT(m_wavID.IsValid());
}

// The player owns its wave, so dropping a player, as the complex song does on a switch, also
// destroys the wave.
MusicSongSimple::~MusicSongSimple() {
    Trace(MUSIC_TRACE, "Destroying music - %s\n", m_sName.c_str());
    m_pFade.reset();
    if (m_wavID.IsValid()) {
        ASSERT(TheWavManager().DestroyWav(m_wavID));
        m_wavID.SetNull();
    }
}

void MusicSongSimple::Play() {
    // From the beginning, whatever position was set before.
    ASSERT(TheWavManager().Play(m_wavID, ZERO_MSECS));
    Trace(MUSIC_TRACE, "Playing music - %s\n", m_sName.c_str());
}

void MusicSongSimple::Stop() { ASSERT(TheWavManager().ControlPlay(m_wavID, CPA_Stop)); }
void MusicSongSimple::Pause() { ASSERT(TheWavManager().ControlPlay(m_wavID, CPA_Pause)); }
void MusicSongSimple::Resume() { ASSERT(TheWavManager().ControlPlay(m_wavID, CPA_Resume)); }
void MusicSongSimple::Mute() { ASSERT(TheWavManager().ControlSound(m_wavID, CSP_Mute, 1)); }
void MusicSongSimple::Unmute() { ASSERT(TheWavManager().ControlSound(m_wavID, CSP_Mute, 0)); }

void MusicSongSimple::SetPosition(const Samples& sampleOffset) {
    TheWavManager().SetSamplePosition(m_wavID, sampleOffset);
}

Msecs MusicSongSimple::GetSectionTime() { return TheWavManager().GetPlayTime(m_wavID); }
Msecs MusicSongSimple::GetSectionLength() { return TheWavManager().GetLength(m_wavID); }
Samples MusicSongSimple::GetSectionPosition() { return TheWavManager().GetPlayPosition(m_wavID); }
Samples MusicSongSimple::GetSectionTotalSamples() { return TheWavManager().GetTotalSamples(m_wavID); }

void MusicSongSimple::GetSafeSampleRange(Samples& start, Samples& end) {
    start = ZERO_SAMPLES;
    end = TheWavManager().GetTotalSamples(m_wavID);
}

void MusicSongSimple::Update() {
    if (!m_pFade) return;
    m_pFade->SetCurrent(TheWavManager().GetPlayPosition(m_wavID));
    if (!m_pFade->IsFading()) return;
    // The fade lowers the wave only; m_nVolume keeps the full level.
    const int nFadeVolume = int(m_nVolume * m_pFade->GetVolumeFactor());
    ASSERT(TheWavManager().ControlSound(m_wavID, CSP_Volume, nFadeVolume));
    // The product is cut to a whole number: volume 45 at factor 0.06 gives 2.7, so 2, and the wave
    // stops. The complex song sees that through IsPlaying and moves on to the next section.
    if (nFadeVolume < 3) Stop();
}

// During a fade the wave takes the new level at once, and the next Update scales it down again
// from the new m_nVolume.
void MusicSongSimple::SetVolume(int nNewVolume) {
    ASSERT(TheWavManager().ControlSound(m_wavID, CSP_Volume, nNewVolume));
    m_nVolume = nNewVolume;
}

bool MusicSongSimple::IsPlaying() { return TheWavManager().IsPlaying(m_wavID); }

// A player has one fade, so a later call replaces the earlier range: a level raise overrides the
// programmed fade. An invalid end means the wave's total, so a start of 400,000 in a wave of
// 500,000 samples fades over the last 100,000.
void MusicSongSimple::SetFadeOut(int fadeType, const Samples& start, const Samples& end) {
    ASSERT(start.IsValid());
    if (!m_pFade) m_pFade = std::make_unique<MusicFade>();
    m_pFade->SetFadeType(fadeType);
    if (!end.IsValid()) {
        const Samples total = TheWavManager().GetTotalSamples(m_wavID);
        ASSERT(total.IsValid());
        m_pFade->SetTimes(start, total);
    } else {
        m_pFade->SetTimes(start, end);
    }
}

// The complex song needs the rate to turn the seconds of a raise fade into samples.
int MusicSongSimple::GetSampleRate() { return TheWavManager().GetSampleRate(m_wavID); }
