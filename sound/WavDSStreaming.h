#pragma once
// A wave too long to hold whole (the music): a device buffer of at most two
// seconds plays in a loop and is refilled from the source, a quarter second
// at most at a time, by Update, which the wave manager runs every cycle.
// There is no thread of its own: the buffer carries the sound between cycles.
#include <cstdint>
#include <memory>

#include "foundation/StopWatch.h"
#include "sound/Wav.h"

namespace plat {
class SoundBuffer;
}
class WavSource;

class WavDSStreaming : public Wav {
public:
    WavDSStreaming() = default;
    ~WavDSStreaming() override;

    // Takes the source over and makes the buffer; nothing is written yet.
    void Init(WavSource* pWavSrc);

    void Play(bool bLoop) override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    // Positions and primes the buffer; only while stopped or paused.
    void SetBytePosition(int nByteOffset) override;
    void SetSamplePosition(const Samples& s) override;
    void SetTimePosition(const Msecs& ms) override;
    void SetVolume(int nVol) override;
    void SetPan(int nPan) override;
    void SetPitch(int nPitch) override;
    void Mute(bool b) override;
    // The refill: at most every 10 ms, at most one chunk, up to the play cursor.
    void Update() override;
    bool IsPlaying() override { return m_bPlaying; }
    Msecs GetPlayTime() override { return m_playTimer.Elapsed(); }
    Msecs GetLength() override;
    Samples GetPlayPosition() override;
    Samples GetTotalSamples() override;
    int GetSampleRate() override;
    bool Is3D() override { return false; }

    // For tests.
    int BufferSize() const { return m_nBufferSize; }
    int ChunkSize() const { return m_nChunkSize; }
    int NextWriteOffset() const { return m_nNextWriteOffset; }
    plat::SoundBuffer* Buffer() { return m_pDirectSoundBuffer.get(); }

private:
    int GetBytesPlayed() const;
    void CheckReady() const;
    void WriteFromSource(int nSize);
    void WriteSilence(int nSize);
    void AdvanceWrite(uint32_t written);

    std::unique_ptr<WavSource> m_pWavSrc;
    std::unique_ptr<plat::SoundBuffer> m_pDirectSoundBuffer;
    int m_nBufferSize = 0;
    int m_nChunkSize = 0;
    int m_nPositionOffset = 0;
    int m_nNextWriteOffset = 0;
    int m_nReadBufferOffset = 0;
    int m_nReadOffset = 0;
    int m_nPrevReadOffset = 0;
    int m_nVolume = 100;
    bool m_bPositioned = false;
    bool m_bLooping = false;
    bool m_bPlaying = false;
    bool m_bPaused = false;
    StopWatch m_playTimer;
    Msecs m_msLastUpdate;
};
