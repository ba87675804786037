#pragma once
// The wave manager: every sound of the game plays through it. Callers hold
// WavIDs, never sound objects. Files are preloaded by name (the manager keeps
// a source of their data); waves are made from a preloaded file (cached,
// whole in memory) or straight from a file (streaming, read while they play).
//
// Two kinds: WavManagerDS plays through the sound device; WavManagerNull
// accepts every call and answers so that its callers run on unchanged. One
// instance exists at a time, chosen by the WavManager setting.
#include <cstdint>
#include <string>

#include "foundation/TimeValues.h"
#include "foundation/Vector3d.h"
#include "sound/SoundId.h"

namespace plat {
class Window;
}

class WavID : public SoundId {
public:
    using SoundId::SoundId;
};

enum ControlPlayAction { CPA_None = -1, CPA_Stop = 0, CPA_Pause = 1, CPA_Resume = 2, CPA_Invalid = 3 };
enum ControlSoundParam { CSP_None = -1, CSP_Volume = 0, CSP_Pan = 1, CSP_Pitch = 2, CSP_Mute = 3, CSP_Invalid = 4 };
enum Control3DParam {
    C3D_None = -1,
    C3D_Position = 0,
    C3D_Velocity = 1,
    C3D_MinDistance = 2,
    C3D_MaxDistance = 3,
    C3D_Invalid = 4,
};

// Units: volume 0..100 percent, pan -90 (left) .. 90 (right) degrees, pitch
// 50..200 percent of the recorded rate.
inline constexpr int VOL_MIN = 0;
inline constexpr int VOL_MAX = 100;
inline constexpr int PAN_LEFT = -90;
inline constexpr int PAN_RIGHT = 90;
inline constexpr int PITCH_MIN = 50;
inline constexpr int PITCH_MAX = 200;

class WavManager {
public:
    // Deletes the instance there is and makes a new one: the null manager
    // when forceNull is set or the WavManager setting is off. Init is the
    // caller's next step.
    static void Create(bool forceNull);
    static void Destroy();
    static WavManager* Instance();
    // Installs a manager of another kind (taking it over), replacing the one
    // there is: tests hand the effect managers one that records the calls.
    static void Adopt(WavManager* manager);

    // The next id of the counter that every manager of the program shares;
    // 0, the null handle, is skipped when the counter wraps.
    static void NextID(WavID& id);
    // For tests: where the counter stands (the last id handed out).
    static uint16_t IdCounter();
    static void SetIdCounter(uint16_t value);

    virtual ~WavManager() = default;

    // False when the sound device cannot be set up.
    virtual bool Init(plat::Window* window) = 0;
    virtual bool PreloadFile(const std::string& filename) = 0;
    virtual bool ReleaseFile(const std::string& filename) = 0;
    virtual bool SetListenerPosition(const Vector3d<double>& pos) = 0;
    virtual bool SetListenerOrientation(const Vector3d<double>& vecFwd, const Vector3d<double>& vecUp) = 0;
    virtual bool SetListenerVelocity(const Vector3d<double>& vec) = 0;
    virtual WavID CreateWav(const std::string& filename, bool is3D, bool bPitchCtrl) = 0;
    virtual WavID CreateStreamingWav(const std::string& filename) = 0;
    virtual bool DestroyWav(const WavID& wavId) = 0;
    virtual bool IsValidWav(const WavID& wavId) = 0;
    virtual bool IsPlaying(const WavID& wavId) = 0;
    // Once per simulation cycle: refills the streaming waves.
    virtual void UpdateStreams() = 0;
    virtual void CommitListener() = 0;
    // Plays once, from `start` when it is valid (else from where the wave stands).
    virtual bool Play(const WavID& wavId, const Msecs& start) = 0;
    // Plays looping, from `start`.
    virtual bool Loop(const WavID& wavId, const Msecs& start) = 0;
    virtual bool ControlPlay(const WavID& wavId, ControlPlayAction action) = 0;
    virtual bool ControlSound(const WavID& wavId, ControlSoundParam param, int value) = 0;
    virtual bool Control3D(const WavID& wavId, Control3DParam param, int value) = 0;
    virtual bool Control3D(const WavID& wavId, Control3DParam param, const Vector3d<double>& vec) = 0;
    virtual void SetSamplePosition(const WavID& wavId, const Samples& position) = 0;
    // Time played since Play, pauses excluded.
    virtual Msecs GetPlayTime(const WavID& wavId) = 0;
    virtual Msecs GetLength(const WavID& wavId) = 0;
    // The length of a preloaded file; invalid when it is not preloaded.
    virtual Msecs GetFileLength(const std::string& filename) = 0;
    virtual Samples GetPlayPosition(const WavID& wavId) = 0;
    virtual Samples GetTotalSamples(const WavID& wavId) = 0;
    virtual int GetSampleRate(const WavID& wavId) = 0;
};

// The instance; only between Create and Destroy (callers that may run outside
// that span test WavManager::Instance() first).
WavManager& TheWavManager();

// Plays nothing; every creation hands out a fresh id, every question gets an
// answer that lets its caller run on.
class WavManagerNull : public WavManager {
public:
    bool Init(plat::Window*) override { return true; }
    bool PreloadFile(const std::string&) override { return true; }
    bool ReleaseFile(const std::string&) override { return true; }
    bool SetListenerPosition(const Vector3d<double>&) override { return true; }
    bool SetListenerOrientation(const Vector3d<double>&, const Vector3d<double>&) override { return true; }
    bool SetListenerVelocity(const Vector3d<double>&) override { return true; }
    WavID CreateWav(const std::string&, bool, bool) override;
    WavID CreateStreamingWav(const std::string&) override;
    bool DestroyWav(const WavID&) override { return true; }
    bool IsValidWav(const WavID&) override { return true; }
    bool IsPlaying(const WavID&) override { return true; }
    void UpdateStreams() override {}
    void CommitListener() override {}
    bool Play(const WavID&, const Msecs&) override { return true; }
    bool Loop(const WavID&, const Msecs&) override { return true; }
    bool ControlPlay(const WavID&, ControlPlayAction) override { return true; }
    bool ControlSound(const WavID&, ControlSoundParam, int) override { return true; }
    bool Control3D(const WavID&, Control3DParam, int) override { return true; }
    bool Control3D(const WavID&, Control3DParam, const Vector3d<double>&) override { return true; }
    void SetSamplePosition(const WavID&, const Samples&) override {}
    Msecs GetPlayTime(const WavID&) override { return ZERO_MSECS; }
    Msecs GetLength(const WavID&) override { return ZERO_MSECS; }
    Msecs GetFileLength(const std::string&) override { return ZERO_MSECS; }
    Samples GetPlayPosition(const WavID&) override { return ZERO_SAMPLES; }
    Samples GetTotalSamples(const WavID&) override { return ZERO_SAMPLES; }
    int GetSampleRate(const WavID&) override { return 0; }
};
