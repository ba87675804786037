/*
 * Copies a whole sound into one device buffer and then plays, pauses and adjusts it there. Create
 * takes the sizes and rates from the source, makes the buffer and has FillBuffer copy the sound,
 * after which the source is no longer needed. Create must come before playing or changing a
 * setting. Play, Pause, Resume and Stop share the m_bPlaying and m_bPaused flags and keep the stop
 * watch in step with the device. The 3D kind reuses all this with other creation flags and adds
 * place, speed and distance settings.
 */
#include "sound/WavDSCached.h"

#include <climits>

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "sound/SoundTrace.h"
#include "platform/audio/SoundBuffer.h"
#include "sound/DSDirectSound.h"
#include "sound/WavManager.h"
#include "sound/WavSource.h"

// The buffer can do only what it is created for: SetPan needs CTRLPAN, SetVolume and Mute need
// CTRLVOLUME. Create reads the flags, so a change to them must come before it.
WavDSCached::WavDSCached()
    : m_dwCreationFlags(DSBCAPS_STATIC | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2) {}

WavDSCached::~WavDSCached() { WavDSCached::Release(); }

// Expects a wave without a buffer, so call Release before loading another sound. The source is not
// kept and stays the caller's.
void WavDSCached::Create(WavSource* pWavSrc) {
    ASSERT(0 != pWavSrc);
    ASSERT(0 != DirectSound());
    ASSERT(0 == m_pDirectSoundBuffer);
    m_nBufferSize = pWavSrc->GetDataSize();
    m_msLength = pWavSrc->GetDuration();
    m_nAvgBytesPerSec = pWavSrc->GetAvgBytesPerSec();
    m_nSampleSize = pWavSrc->GetSampleSize();
    m_nOriginalFreq = int(pWavSrc->GetWavFormatEx()->nSamplesPerSec);
    ASSERT(0 < m_nBufferSize);
    ASSERT(0 < m_nSampleSize);
    // A whole number of frames, as the device takes them.
    m_nBufferSize -= m_nBufferSize % m_nSampleSize;
    if (m_nBufferSize > MAX_DSBUFFER_SIZE) {
        // A sound file is outside input: a long one is cut, not fatal.
        TraceAudio("A sound of %d bytes is cut to the %d a cached wave holds", m_nBufferSize,
              MAX_DSBUFFER_SIZE);
        // The limit is itself cut to whole frames: with 6-byte frames, 2097152 becomes 2097150.
        m_nBufferSize = MAX_DSBUFFER_SIZE - MAX_DSBUFFER_SIZE % m_nSampleSize;
    }
    ASSERT(0 < m_nBufferSize);
    m_pDirectSoundBuffer = DirectSound()->CreateBuffer(m_dwCreationFlags, uint32_t(m_nBufferSize),
                                                       *pWavSrc->GetWavFormatEx());
    ASSERT(m_pDirectSoundBuffer);
    // The source may already have been read from, and the copy has to begin at its first byte.
    pWavSrc->Seek(0);
    FillBuffer(pWavSrc);
}

// The lock starts at 0 and spans the full buffer, so it cannot wrap round the end: one region must
// come back, and the second stays empty.
void WavDSCached::FillBuffer(WavSource* pWavSrc) {
    ASSERT(0 != pWavSrc);
    ASSERT(0 != m_pDirectSoundBuffer);
    void *pBuffer1 = nullptr, *pBuffer2 = nullptr;
    uint32_t dwBufferSize1 = 0, dwBufferSize2 = 0;
    ASSERT(m_pDirectSoundBuffer->Lock(0, uint32_t(m_nBufferSize), &pBuffer1, &dwBufferSize1, &pBuffer2,
                                      &dwBufferSize2));
    ASSERT(0 != pBuffer1);
    ASSERT(m_nBufferSize == static_cast<int>(dwBufferSize1));
    ASSERT(0 == pBuffer2);
    ASSERT(0 == dwBufferSize2);
    // Read has to deliver the full count. WavFile and WavCustomFile do so even when their data
    // falls short, by filling up with silence.
    ASSERT(dwBufferSize1 == static_cast<uint32_t>(pWavSrc->Read(static_cast<char*>(pBuffer1), int(dwBufferSize1))));
    ASSERT(m_pDirectSoundBuffer->Unlock(pBuffer1, dwBufferSize1, pBuffer2, dwBufferSize2));
}

// Stop comes first because it still needs the buffer. On a wave that was never created, both steps
// do nothing.
void WavDSCached::Release() {
    Stop();
    m_pDirectSoundBuffer.reset();
}

// m_bPlaying stays set during a pause and after an unlooped sound has run out, so Play does
// nothing until Stop is called; a paused wave goes on through Resume.
void WavDSCached::Play(bool bLoop) {
    if (m_bPlaying) return;
    ASSERT(0 != m_pDirectSoundBuffer);
    m_bLooping = bLoop;
    m_pDirectSoundBuffer->Play(bLoop);
    m_stopWatch.Reset();
    m_stopWatch.Start();
    m_bPlaying = true;
    m_bPaused = false;
}

// Sets the play time back to zero but does not move the buffer's position; SetBytePosition does
// that.
void WavDSCached::Stop() {
    if (!m_bPlaying) return;
    ASSERT(0 != m_pDirectSoundBuffer);
    m_pDirectSoundBuffer->Stop();
    m_stopWatch.Stop();
    m_stopWatch.Reset();
    m_bPlaying = false;
    m_bPaused = false;
}

// The watch stops without a reset, so that GetPlayTime leaves out the pause once Resume starts it
// again.
void WavDSCached::Pause() {
    if (!m_bPlaying || m_bPaused) return;
    ASSERT(0 != m_pDirectSoundBuffer);
    m_pDirectSoundBuffer->Stop();
    m_stopWatch.Stop();
    m_bPaused = true;
}

void WavDSCached::Resume() {
    if (!m_bPlaying || !m_bPaused) return;
    ASSERT(0 != m_pDirectSoundBuffer);
    m_pDirectSoundBuffer->Play(m_bLooping);
    m_stopWatch.Start();
    m_bPaused = false;
}

void WavDSCached::SetBytePosition(int nByteOffset) {
    ASSERT(0 != m_pDirectSoundBuffer);
    ASSERT(0 <= nByteOffset);
    // In a buffer of 1000 bytes, an offset of 1000 or more becomes 999.
    if (nByteOffset >= m_nBufferSize) nByteOffset = m_nBufferSize - 1;
    ASSERT(m_pDirectSoundBuffer->SetCurrentPosition(static_cast<uint32_t>(nByteOffset)));
}

void WavDSCached::SetSamplePosition(const Samples& s) { SetBytePosition(s.Value() * m_nSampleSize); }

void WavDSCached::SetTimePosition(const Msecs& ms) {
    // At 176400 bytes a second, 1500 ms is byte 264600. A 32-bit product would overflow after
    // about 12 seconds.
    const int64_t offset = int64_t(ms.Value()) * m_nAvgBytesPerSec / 1000;
    // A time past the sound lands on its last byte, as any offset past it does.
    SetBytePosition(int(std::min<int64_t>(offset, INT_MAX)));
}

void WavDSCached::SetVolume(int nVol) {
    ASSERT(0 != m_pDirectSoundBuffer);
    ASSERT(VOL_MIN <= nVol);
    ASSERT(VOL_MAX >= nVol);
    ASSERT(m_pDirectSoundBuffer->SetVolume(DirectSound()->GetDSVolume(nVol)));
    // Kept so that Mute(false) can bring this volume back.
    m_nVolume = nVol;
}

void WavDSCached::SetPan(int nPan) {
    ASSERT(0 != m_pDirectSoundBuffer);
    ASSERT(PAN_LEFT <= nPan);
    ASSERT(PAN_RIGHT >= nPan);
    ASSERT(m_pDirectSoundBuffer->SetPan(DirectSound()->GetDSPan(nPan)));
}

void WavDSCached::SetPitch(int nPitch) {
    ASSERT(0 != m_pDirectSoundBuffer);
    ASSERT(0 < m_nOriginalFreq);
    ASSERT(PITCH_MIN <= nPitch);
    ASSERT(PITCH_MAX >= nPitch);
    ASSERT(m_pDirectSoundBuffer->SetFrequency(static_cast<uint32_t>(nPitch * m_nOriginalFreq) / 100));
}

// Changes the device's volume and leaves m_nVolume alone. No muted state is stored, so a SetVolume
// during a mute is applied at once.
void WavDSCached::Mute(bool b) {
    ASSERT(0 != m_pDirectSoundBuffer);
    if (b) {
        ASSERT(m_pDirectSoundBuffer->SetVolume(DirectSound()->GetDSVolume(0)));
    } else {
        ASSERT(VOL_MIN <= m_nVolume);
        ASSERT(VOL_MAX >= m_nVolume);
        ASSERT(m_pDirectSoundBuffer->SetVolume(DirectSound()->GetDSVolume(m_nVolume)));
    }
}

// Counts frames from the start of the buffer, so a looping wave begins again at 0 on each pass.
Samples WavDSCached::GetPlayPosition() {
    ASSERT(0 != m_pDirectSoundBuffer);
    ASSERT(0 < m_nSampleSize);
    uint32_t posPlay = 0, posWrite = 0;
    m_pDirectSoundBuffer->GetCurrentPosition(&posPlay, &posWrite);
    return Samples(int(posPlay / static_cast<uint32_t>(m_nSampleSize)));
}

Samples WavDSCached::GetTotalSamples() {
    ASSERT(0 != m_pDirectSoundBuffer);
    ASSERT(0 < m_nSampleSize);
    // Taken from the buffer and not from the source, so a sound that was cut reports its shortened
    // total.
    return Samples(m_nBufferSize / m_nSampleSize);
}

int WavDSCached::GetSampleRate() {
    ASSERT(0 != m_pDirectSoundBuffer);
    ASSERT(0 < m_nSampleSize);
    // For 16-bit stereo, 176400 / 4 = 44100.
    return m_nAvgBytesPerSec / m_nSampleSize;
}

// The 3D kind.

WavDSCached3D::WavDSCached3D() {
    // DirectSound does not accept pan and 3D control on the same buffer, so CTRLPAN is left out
    // and SetPan is not meant for this kind.
    SetCreationFlags(DSBCAPS_STATIC | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2 |
                     DSBCAPS_MUTE3DATMAXDISTANCE);
}

void WavDSCached3D::Create(WavSource* pWavSrc) {
    WavDSCached::Create(pWavSrc);
    // The base must run first, as it makes the buffer whose mode is set here.
    ASSERT(GetDSBuffer()->SetMode(plat::Mode3D::Normal, plat::Apply::Deferred));
}

void WavDSCached3D::SetMinDistance(int m) {
    ASSERT(0 != GetDSBuffer());
    ASSERT(GetDSBuffer()->SetMinDistance(static_cast<float>(m), plat::Apply::Deferred));
}

void WavDSCached3D::SetMaxDistance(int m) {
    ASSERT(0 != GetDSBuffer());
    ASSERT(GetDSBuffer()->SetMaxDistance(static_cast<float>(m), plat::Apply::Deferred));
}

// The game's x axis runs the other way round from the device's.
void WavDSCached3D::SetPosition(const Vector3d<double>& pos) {
    ASSERT(0 != GetDSBuffer());
    ASSERT(GetDSBuffer()->SetPosition({float(-pos.x), float(pos.y), float(pos.z)}, plat::Apply::Deferred));
}

void WavDSCached3D::SetVelocity(const Vector3d<double>& vec) {
    ASSERT(0 != GetDSBuffer());
    // x is turned round just as in SetPosition. If only one of them were, a sound passing sideways
    // would have a velocity that contradicts its movement.
    ASSERT(GetDSBuffer()->SetVelocity({float(-vec.x), float(vec.y), float(vec.z)}, plat::Apply::Deferred));
}
