/*
 * Plays a long sound through a short device buffer used as a ring. Init takes the source and sizes
 * the ring, SetBytePosition writes the first chunk, and Update then follows the play cursor and
 * writes new data into the part already played. m_nNextWriteOffset is where the next write goes,
 * and m_nReadOffset is the cursor as Update last saw it. Update has to run several times within
 * each pass of the ring, or old sound is heard again. Once an unlooped source is used up, silence
 * is written until the sound's full length has played and Update calls Stop.
 */
#include "sound/WavDSStreaming.h"

#include <climits>
#include <cstring>

#include "foundation/Assert.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/sys/Clock.h"
#include "sound/DSDirectSound.h"
#include "sound/WavDSCached.h"
#include "sound/WavManager.h"
#include "sound/WavSource.h"

WavDSStreaming::~WavDSStreaming() {
    // Stop insists on both parts, so an object that was never given a source skips it.
    if (m_pDirectSoundBuffer && m_pWavSrc) Stop();
    m_pDirectSoundBuffer.reset();
    m_pWavSrc.reset();
}

void WavDSStreaming::CheckReady() const {
    ASSERT(m_pDirectSoundBuffer);
    ASSERT(m_pWavSrc);
}

// Owns pWavSrc from here on. It can run only once per object, as the buffer must not exist yet.
void WavDSStreaming::Init(WavSource* pWavSrc) {
    ASSERT(0 != pWavSrc);
    ASSERT(0 != DirectSound());
    ASSERT(0 == m_pDirectSoundBuffer);
    m_pWavSrc.reset(pWavSrc);
    const int avg = pWavSrc->GetAvgBytesPerSec();
    const int frame = pWavSrc->GetSampleSize();
    ASSERT(0 < frame);
    const int size = pWavSrc->GetDataSize();
    // For 16-bit stereo at 44100 Hz the buffer is 352800 bytes and the chunk 44100. A sound of
    // 100000 bytes gets a buffer of 100000 with the same chunk.
    m_nBufferSize = size < 2 * avg ? size : 2 * avg;
    // The device takes whole frames.
    m_nBufferSize -= m_nBufferSize % frame;
    m_nChunkSize = avg / 4;
    // A sound shorter than a quarter second: one chunk is the whole buffer.
    if (m_nChunkSize > m_nBufferSize) m_nChunkSize = m_nBufferSize;
    // From here on the chunk is no larger than the buffer, and the buffer no larger than the
    // sound. The looping refill in Update relies on this.
    ASSERT(0 < m_nBufferSize);
    ASSERT(MAX_DSBUFFER_SIZE >= m_nBufferSize);
    // Pan and frequency control as well, so that those settings work on
    // streams as on the cached waves.
    m_pDirectSoundBuffer =
        DirectSound()->CreateBuffer(DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN |
                                        DSBCAPS_CTRLFREQUENCY,
                                    uint32_t(m_nBufferSize), *pWavSrc->GetWavFormatEx());
    ASSERT(m_pDirectSoundBuffer);
}

// m_nReadBufferOffset is the sound offset at which the current pass of the ring began. Started at
// 100000, with one pass of 352800 done and the cursor at 5000, the result is 457800. It keeps
// growing over loops and does not return to zero.
int WavDSStreaming::GetBytesPlayed() const {
    ASSERT(0 <= m_nReadBufferOffset + m_nReadOffset);
    return m_nReadBufferOffset + m_nReadOffset;
}

void WavDSStreaming::Play(bool bLoop) {
    if (m_bPlaying) return;
    CheckReady();
    // A position set while stopped is used for one Play; without one, the sound starts from its
    // beginning.
    if (!m_bPositioned) SetBytePosition(0);
    // The device loops whatever bLoop says, because the buffer is a ring. bLoop only decides what
    // Update does when the source runs out.
    m_pDirectSoundBuffer->Play(true);
    m_playTimer.Reset();
    if (!m_playTimer.IsRunning()) m_playTimer.Start();
    // Zero keeps an earlier run's time from holding back the first Update.
    m_msLastUpdate = ZERO_MSECS;
    m_bPositioned = false;
    m_bLooping = bLoop;
    m_bPlaying = true;
    m_bPaused = false;
}

void WavDSStreaming::Stop() {
    if (!m_bPlaying) return;
    CheckReady();
    m_pDirectSoundBuffer->Stop();
    m_playTimer.Stop();
    m_playTimer.Reset();
    m_msLastUpdate = ZERO_MSECS;
    m_bPlaying = false;
    m_bPaused = false;
    m_bLooping = false;
}

// m_bPlaying stays set, so Play does nothing on a paused wave and Resume has to be used.
void WavDSStreaming::Pause() {
    if (!m_bPlaying || m_bPaused) return;
    CheckReady();
    m_pDirectSoundBuffer->Stop();
    m_playTimer.Stop();
    m_bPaused = true;
}

void WavDSStreaming::Resume() {
    if (!m_bPlaying || !m_bPaused) return;
    CheckReady();
    m_pDirectSoundBuffer->Play(true);
    m_playTimer.Start();
    m_bPaused = false;
}

// Ring and sound offsets differ: the sound may start anywhere, but it is always written from ring
// offset 0, and the cursor is put there too. Only one chunk is written, so the first Update must
// follow within that chunk's playing time.
void WavDSStreaming::SetBytePosition(int nByteOffset) {
    CheckReady();
    ASSERT(m_nBufferSize);
    ASSERT(!m_bPlaying || m_bPaused);
    m_nPositionOffset = nByteOffset;
    m_nNextWriteOffset = 0;
    m_pWavSrc->Seek(nByteOffset);
    ASSERT(m_pDirectSoundBuffer->SetCurrentPosition(static_cast<uint32_t>(m_nNextWriteOffset)));
    const int remaining = m_pWavSrc->GetNumBytesRemaining();
    // Both writers refuse a size of 0, hence the separate cases. With 10000 bytes left and a chunk
    // of 44100, 34100 bytes of silence follow the sound.
    if (remaining == 0) {
        WriteSilence(m_nChunkSize);
    } else if (remaining >= m_nChunkSize) {
        WriteFromSource(m_nChunkSize);
    } else {
        WriteFromSource(remaining);
        WriteSilence(m_nChunkSize - remaining);
    }
    m_nReadBufferOffset = nByteOffset;
    // An old, higher offset left here would make the next Update see a wrap that did not happen.
    m_nReadOffset = 0;
    m_nPrevReadOffset = 0;
    // Resume does not look at this flag. Were it set during a pause, a Play after a later Stop
    // would skip its return to the start.
    if (!m_bPlaying) m_bPositioned = true;
}

void WavDSStreaming::SetSamplePosition(const Samples& s) {
    CheckReady();
    SetBytePosition(s.Value() * m_pWavSrc->GetSampleSize());
}

void WavDSStreaming::SetTimePosition(const Msecs& ms) {
    CheckReady();
    const int64_t offset = int64_t(ms.Value()) * m_pWavSrc->GetAvgBytesPerSec() / 1000;
    // Unlike the cached wave, nothing is clamped here: the position has to lie within the sound,
    // as the source's Seek asserts.
    ASSERT(INT_MAX >= offset);
    SetBytePosition(int(offset));
}

void WavDSStreaming::SetVolume(int nVol) {
    CheckReady();
    ASSERT(VOL_MIN <= nVol);
    ASSERT(VOL_MAX >= nVol);
    ASSERT(m_pDirectSoundBuffer->SetVolume(DirectSound()->GetDSVolume(nVol)));
    m_nVolume = nVol;
}

void WavDSStreaming::SetPan(int nPan) {
    CheckReady();
    ASSERT(PAN_LEFT <= nPan);
    ASSERT(PAN_RIGHT >= nPan);
    ASSERT(m_pDirectSoundBuffer->SetPan(DirectSound()->GetDSPan(nPan)));
}

void WavDSStreaming::SetPitch(int nPitch) {
    CheckReady();
    ASSERT(0 < m_pWavSrc->GetWavFormatEx()->nSamplesPerSec);
    ASSERT(PITCH_MIN <= nPitch);
    ASSERT(PITCH_MAX >= nPitch);
    // nPitch is a percentage of the sound's own rate, so calls do not add up: 50 turns 44100 Hz
    // into 22050, and a chunk then lasts twice as long.
    ASSERT(m_pDirectSoundBuffer->SetFrequency((nPitch * m_pWavSrc->GetWavFormatEx()->nSamplesPerSec) / 100));
}

void WavDSStreaming::Mute(bool b) {
    CheckReady();
    if (b) {
        ASSERT(m_pDirectSoundBuffer->SetVolume(DirectSound()->GetDSVolume(0)));
    } else {
        ASSERT(VOL_MIN <= m_nVolume);
        ASSERT(VOL_MAX >= m_nVolume);
        ASSERT(m_pDirectSoundBuffer->SetVolume(DirectSound()->GetDSVolume(m_nVolume)));
    }
}

void WavDSStreaming::Update() {
    CheckReady();
    if (!m_bPlaying || m_bPaused) return;
    const uint32_t now = plat::TimeGetTime();
    if (uint32_t(m_msLastUpdate.Value() + 10) > now) return;
    // Compares what has been heard, not what has been read, since the source is used up before the
    // buffer has played out. The offset is the one from the previous refill.
    if (!m_bLooping && GetBytesPlayed() >= m_pWavSrc->GetDataSize()) {
        Stop();
        return;
    }
    m_nPrevReadOffset = m_nReadOffset;
    uint32_t dwPlayCursor = 0, dwWriteCursor = 0;
    m_pDirectSoundBuffer->GetCurrentPosition(&dwPlayCursor, &dwWriteCursor);
    ASSERT(INT_MAX >= dwPlayCursor);
    m_nReadOffset = int(dwPlayCursor);
    // A cursor lower than last time has passed the end of the ring once. Two passes between
    // refills would count as one.
    if (m_nPrevReadOffset > m_nReadOffset) m_nReadBufferOffset += m_nBufferSize;

    // With a buffer of 352800, writing at 300000 and playing at 10000 leaves 52800 + 10000 =
    // 62800, which is then cut to a chunk. Equal offsets mean a full ring, not an empty one.
    int nFreeSpace = m_nNextWriteOffset <= m_nReadOffset ? m_nReadOffset - m_nNextWriteOffset
                                                         : m_nBufferSize - m_nNextWriteOffset + m_nReadOffset;
    if (nFreeSpace > m_nChunkSize) nFreeSpace = m_nChunkSize;
    ASSERT(0 <= nFreeSpace);
    // No free space is the usual state once the writer has caught up with a
    // cursor that has not moved since (the refill also runs in the network
    // wait loop): there is nothing to write.
    if (nFreeSpace > 0) {
        const int remaining = m_pWavSrc->GetNumBytesRemaining();
        if (nFreeSpace <= remaining) {
            WriteFromSource(nFreeSpace);
        } else if (remaining > 0) {
            // Writes just the tail. The next refill finds nothing remaining and goes on with the
            // loop or with silence.
            WriteFromSource(remaining);
        } else if (m_bLooping) {
            m_pWavSrc->Seek(0);
            // A full read is certain after the rewind, because nFreeSpace is at most a chunk and a
            // chunk is at most the whole sound.
            WriteFromSource(nFreeSpace);
        } else {
            // Covers the sound already played, which the ring would otherwise repeat before Update
            // stops it.
            WriteSilence(nFreeSpace);
        }
    }
    m_msLastUpdate = Msecs(int(now & INT_MAX));
}

// A write is never longer than the ring, so one wrap is the most there can be. Landing exactly on
// the end gives 0.
void WavDSStreaming::AdvanceWrite(uint32_t written) {
    m_nNextWriteOffset += int(written);
    ASSERT(0 < m_nBufferSize);
    ASSERT(1 >= m_nNextWriteOffset / m_nBufferSize);
    if (m_nNextWriteOffset >= m_nBufferSize) m_nNextWriteOffset %= m_nBufferSize;
}

// The lock comes back in two parts when it crosses the end of the ring: 44100 bytes at 330000 in
// 352800 become 22800 there and 21300 at the front. nSize must not exceed what the source has
// left, or the check on Read fails.
void WavDSStreaming::WriteFromSource(int nSize) {
    ASSERT(0 < nSize);
    void *pBuffer1 = nullptr, *pBuffer2 = nullptr;
    uint32_t dwBufferSize1 = 0, dwBufferSize2 = 0;
    ASSERT(m_pDirectSoundBuffer->Lock(static_cast<uint32_t>(m_nNextWriteOffset), static_cast<uint32_t>(nSize),
                                      &pBuffer1, &dwBufferSize1, &pBuffer2, &dwBufferSize2));
    ASSERT(0 != pBuffer1);
    ASSERT(0 < dwBufferSize1);
    ASSERT(dwBufferSize1 == static_cast<uint32_t>(m_pWavSrc->Read(static_cast<char*>(pBuffer1), int(dwBufferSize1))));
    if (pBuffer2) {
        ASSERT(0 < dwBufferSize2);
        ASSERT(dwBufferSize2 ==
               static_cast<uint32_t>(m_pWavSrc->Read(static_cast<char*>(pBuffer2), int(dwBufferSize2))));
    }
    ASSERT(m_pDirectSoundBuffer->Unlock(pBuffer1, dwBufferSize1, pBuffer2, dwBufferSize2));
    AdvanceWrite(dwBufferSize1 + dwBufferSize2);
}

// Moves the write offset as WriteFromSource does but leaves the source where it is.
void WavDSStreaming::WriteSilence(int nSize) {
    ASSERT(0 < nSize);
    void *pBuffer1 = nullptr, *pBuffer2 = nullptr;
    uint32_t dwBufferSize1 = 0, dwBufferSize2 = 0;
    ASSERT(m_pDirectSoundBuffer->Lock(static_cast<uint32_t>(m_nNextWriteOffset), static_cast<uint32_t>(nSize),
                                      &pBuffer1, &dwBufferSize1, &pBuffer2, &dwBufferSize2));
    ASSERT(0 != dwBufferSize1);
    // The source supplies the value because it depends on the format: 8-bit sound rests at 128,
    // 16-bit at 0.
    const char silence = m_pWavSrc->GetSilenceValue();
    std::memset(pBuffer1, silence, dwBufferSize1);
    if (pBuffer2) {
        ASSERT(0 != dwBufferSize2);
        std::memset(pBuffer2, silence, dwBufferSize2);
    }
    ASSERT(m_pDirectSoundBuffer->Unlock(pBuffer1, dwBufferSize1, pBuffer2, dwBufferSize2));
    AdvanceWrite(dwBufferSize1 + dwBufferSize2);
}

Msecs WavDSStreaming::GetLength() {
    ASSERT(m_pWavSrc);
    return m_pWavSrc->GetDuration();
}

Samples WavDSStreaming::GetPlayPosition() {
    CheckReady();
    ASSERT(0 < m_pWavSrc->GetSampleSize());
    return Samples(GetBytesPlayed() / m_pWavSrc->GetSampleSize());
}

Samples WavDSStreaming::GetTotalSamples() {
    CheckReady();
    // The total comes from the source, as the buffer usually holds only a part of the sound.
    ASSERT(0 < m_pWavSrc->GetDataSize());
    ASSERT(0 < m_pWavSrc->GetSampleSize());
    return Samples(m_pWavSrc->GetDataSize() / m_pWavSrc->GetSampleSize());
}

int WavDSStreaming::GetSampleRate() {
    CheckReady();
    return m_pWavSrc->GetAvgBytesPerSec() / m_pWavSrc->GetSampleSize();
}
