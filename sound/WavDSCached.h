#pragma once
// A wave held whole in one static device buffer, filled once from a source
// (at most MAX_DSBUFFER_SIZE bytes); and its 3D kind.
#include <cstdint>
#include <memory>

#include "foundation/StopWatch.h"
#include "foundation/Vector3d.h"
#include "sound/Wav.h"

namespace plat {
class SoundBuffer;
}
class WavSource;

inline constexpr int MAX_DSBUFFER_SIZE = 2097152;

class WavDSCached : public Wav {
public:
    WavDSCached();
    ~WavDSCached() override;

    void Play(bool bLoop) override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void SetBytePosition(int nByteOffset) override;
    void SetSamplePosition(const Samples& s) override;
    void SetTimePosition(const Msecs& ms) override;
    void SetVolume(int nVol) override;
    void SetPan(int nPan) override;
    void SetPitch(int nPitch) override;
    void Mute(bool b) override;
    void Update() override {}
    bool IsPlaying() override { return m_bPlaying; }
    Msecs GetPlayTime() override { return m_stopWatch.Elapsed(); }
    Msecs GetLength() override { return m_msLength; }
    Samples GetPlayPosition() override;
    Samples GetTotalSamples() override;
    int GetSampleRate() override;
    bool Is3D() override { return false; }

    // Builds the buffer and copies the whole sound into it.
    virtual void Create(WavSource* pWavSrc);
    virtual void Release();

    void SetCreationFlags(uint32_t flags) { m_dwCreationFlags = flags; }
    plat::SoundBuffer* GetDSBuffer() { return m_pDirectSoundBuffer.get(); }

private:
    void FillBuffer(WavSource* pWavSrc);

    std::unique_ptr<plat::SoundBuffer> m_pDirectSoundBuffer;
    uint32_t m_dwCreationFlags;
    int m_nBufferSize = 0;
    bool m_bLooping = false;
    bool m_bPlaying = false;
    bool m_bPaused = false;
    StopWatch m_stopWatch;
    int m_nAvgBytesPerSec = 0;
    int m_nSampleSize = 0;
    Msecs m_msLength;
    int m_nVolume = 100;
    int m_nOriginalFreq = 0;
};

// A cached wave placed in space: volume but no pan, silent beyond its
// maximum distance. Its settings wait for the listener's commit.
class WavDSCached3D : public WavDSCached {
public:
    WavDSCached3D();
    bool Is3D() override { return true; }
    void Create(WavSource* pWavSrc) override;

    void SetMinDistance(int m);
    void SetMaxDistance(int m);
    void SetPosition(const Vector3d<double>& pos);
    void SetVelocity(const Vector3d<double>& vec);
};
