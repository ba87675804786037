#pragma once
// The wave manager that plays through the sound device. It keeps the sources
// of preloaded files by name, the cached and the streaming waves by id, and
// the listener; each operation on a handle finds the wave and forwards to it.
#include <map>
#include <memory>
#include <string>

#include "sound/WavManager.h"

class Wav;
class WavListener;
class WavSource;

class WavManagerDS : public WavManager {
public:
    WavManagerDS();
    ~WavManagerDS() override;

    bool Init(plat::Window* window) override;
    bool PreloadFile(const std::string& filename) override;
    bool ReleaseFile(const std::string& filename) override;
    bool SetListenerPosition(const Vector3d<double>& pos) override;
    bool SetListenerOrientation(const Vector3d<double>& vecFwd, const Vector3d<double>& vecUp) override;
    bool SetListenerVelocity(const Vector3d<double>& vec) override;
    WavID CreateWav(const std::string& filename, bool is3D, bool bPitchCtrl) override;
    WavID CreateStreamingWav(const std::string& filename) override;
    bool DestroyWav(const WavID& wavId) override;
    bool IsValidWav(const WavID& wavId) override;
    bool IsPlaying(const WavID& wavId) override;
    void UpdateStreams() override;
    void CommitListener() override;
    bool Play(const WavID& wavId, const Msecs& start) override;
    bool Loop(const WavID& wavId, const Msecs& start) override;
    bool ControlPlay(const WavID& wavId, ControlPlayAction action) override;
    bool ControlSound(const WavID& wavId, ControlSoundParam param, int value) override;
    bool Control3D(const WavID& wavId, Control3DParam param, int value) override;
    bool Control3D(const WavID& wavId, Control3DParam param, const Vector3d<double>& vec) override;
    void SetSamplePosition(const WavID& wavId, const Samples& position) override;
    Msecs GetPlayTime(const WavID& wavId) override;
    Msecs GetLength(const WavID& wavId) override;
    Msecs GetFileLength(const std::string& filename) override;
    Samples GetPlayPosition(const WavID& wavId) override;
    Samples GetTotalSamples(const WavID& wavId) override;
    int GetSampleRate(const WavID& wavId) override;

    // For tests: the wave behind a handle, null when none.
    Wav* FindWav(const WavID& wavId);

private:
    bool DeleteWavs();
    bool DeleteCachedFiles();
    WavID TakeId();

    // Ordered maps: the streams are refilled in the order of their ids.
    std::map<std::string, std::unique_ptr<WavSource>> m_mapCachedSources;
    std::map<uint16_t, std::unique_ptr<Wav>> m_mapCachedWavs;
    std::map<uint16_t, std::unique_ptr<Wav>> m_mapStreamingWavs;
    std::unique_ptr<WavListener> m_pListener;
};
