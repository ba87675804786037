#pragma once
// One playable sound of the wave manager: a device buffer with its play
// state. Callers outside the manager never see one, only its WavID.
#include "foundation/TimeValues.h"

class Wav {
public:
    virtual ~Wav() = default;
    virtual void Play(bool bLoop) = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void SetBytePosition(int nByteOffset) = 0;
    virtual void SetSamplePosition(const Samples& s) = 0;
    virtual void SetTimePosition(const Msecs& ms) = 0;
    virtual void SetVolume(int nVol) = 0;
    virtual void SetPan(int nPan) = 0;
    virtual void SetPitch(int nPitch) = 0;
    virtual void Mute(bool b) = 0;
    // Periodic service: the streaming waves refill their buffers here.
    virtual void Update() = 0;
    virtual bool IsPlaying() = 0;
    virtual Msecs GetPlayTime() = 0;
    virtual Msecs GetLength() = 0;
    virtual Samples GetPlayPosition() = 0;
    virtual Samples GetTotalSamples() = 0;
    virtual int GetSampleRate() = 0;
    virtual bool Is3D() = 0;
};
