#pragma once
// The positional effect manager that plays, made for the local universe only.
// Every sound is a small record indexed by handle, by space region and by the
// thing that carries it; only the sounds the per-cycle update chooses (the
// 100 loudest of the listener's region within reach) hold a voice, a cached
// wave from a pool of up to 100 per sound type. A sound that loses its voice
// and gets one back restarts where its clock stands.
#include <array>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/QevDoubleMatrix.h"
#include "sound/Sfx3DManager.h"
#include "sound/WavManager.h"

// One sound type as "sound3dinfo.txt" describes it.
struct SoundTypeInfo {
    std::string sWavName;
    int msLength = 0;
    int pctVolume = 0;
    int distMax = 0;
    int distMin = 0;
};

class Sfx3DManagerDS : public Sfx3DManager {
public:
    static constexpr int VOICES = 100;
    static constexpr int REGIONS = 172;
    static constexpr int NO_REGION = -1;

    struct Sound {
        SndID idSound;
        int idSoundType = 0;
        WavID idWav;
        int idSpaceRegion = 0;
        ObjId idAttachedObject;
        Vector3d<double> vecPosition{0, 0, 0};
        Vector3d<double> vecVelocity{0, 0, 0};
        int mRelativeDist = 0;
        int tmStart = 0;
        int pctEst3dVolume = 0;
        int nFreq = 100;
        bool bLoop = false;
    };
    struct WavLink {
        WavID idWav;
        SndID idSound;
    };

    Sfx3DManagerDS();
    ~Sfx3DManagerDS() override;

    void StopAll() override;
    void Pause() override;
    void Resume() override;
    void Mute() override;
    void Unmute() override;
    bool PlayAndForget(int idSoundType, const ObjId& idObject, bool bLoop) override;
    bool PlayHereAndForget(int idSoundType, int sri, const Vector3d<double>& position) override;
    SndID CreateSoundHere(int idSoundType, int sri, const Vector3d<double>& position) override;
    SndID CreateSound(int idSoundType, const ObjId& idObject) override;
    bool DestroySound(const SndID& sndID) override;
    bool Play(const SndID& sndID, bool bLoop = false) override;
    bool Stop(const SndID& sndID) override;
    int GetPitch(const SndID& sndID) override;
    bool SetPitch(const SndID& sndID, int nFreq) override;
    bool SetPlayerObject(LocationThing* playerObj) override;
    bool SetPlayerObject(const ObjId& idPlayerObject) override;
    bool UpdateObjIdRegion(const ObjId& idObject) override;
    bool DestroyObjIdSounds(const ObjId& idObject) override;
    void Update() override;
    void SetUse3D(bool use3D) override;
    Sfx3DManager* Duplicate() const override;
    void Save(DataBuffer* buffer) const override;
    void Restore(DataBuffer* buffer) override;
    void SetVolume(int nNewVolume) override;
    int GetVolume() const override { return _vol; }

    // Reads the description file into the table (types it does not describe
    // keep their initial values); faults are traced.
    static void LoadSoundTypes(const std::string& path, SoundTypeInfo (&types)[NUMBER_OF_SOUND_ENUMS]);

    // What tests look at.
    const Sound* FindSound(const SndID& id) const;
    size_t SoundCount() const { return _mapSounds.size(); }
    size_t RegionSoundCount(int sri) const { return _mapSoundsByRegion[sri].size(); }
    const std::deque<SndID>& ForgottenSounds() const { return _lstForgottenSounds; }
    const std::vector<SndID>* Bucket(int objectIndex) const;
    const WavLink& Slot(int type, int slot) const { return _lstWavLinks[type][slot]; }
    const SoundTypeInfo& SoundType(int type) const { return dbSoundTypes[type]; }
    int ListenerRegion() const { return idListenerSpaceRegion; }
    const ObjId& ListenerObject() const { return idListenerObject; }
    bool IsPaused() const { return _bPaused; }
    bool IsMuted() const { return _bMuted; }
    bool Uses3D() const { return _bUse3D; }
    int MaxAudible() const { return _nMaxAudible; }

private:
    Sfx3DManagerDS(const Sfx3DManagerDS&) = delete;
    void Clear();
    SndID NewHandle() const;
    Sound* Lookup(const SndID& id) const;
    void EnterRegion(Sound* sound);
    void AcquireVoice(Sound* sound);
    void ReleaseVoice(Sound* sound);
    void SetListenerRegion(int sri);
    void UpdateListener();
    void UpdateSounds();
    void FollowObject(Sound* sound, LocationThing* object);
    void EstimateVolume(Sound* sound) const;
    void StartOrRefresh(Sound* sound, int now);
    void Refresh3D(Sound* sound);
    void RefreshEstimated(Sound* sound);

    // Ordered maps: every program walks its sounds in the same order.
    std::map<uint16_t, std::unique_ptr<Sound>> _mapSounds;
    std::map<int, std::vector<SndID>> _mapObjIdBuckets;
    std::array<std::map<uint16_t, Sound*>, REGIONS> _mapSoundsByRegion;
    std::deque<SndID> _lstForgottenSounds;
    bool _bMuted = false;
    bool _bPaused = false;
    int _tmPause = 0;
    ObjId idListenerObject;
    int idListenerSpaceRegion = NO_REGION;
    Vector3d<double> _vecListenerPosition{0, 0, 0};
    QevDoubleMatrix _matListener;
    QevDoubleMatrix _matListenerInverse;
    int _vol = 45;
    bool _bUse3D = false;
    int _nMaxAudible = VOICES;
    WavLink _lstWavLinks[NUMBER_OF_SOUND_ENUMS][VOICES];
    SoundTypeInfo dbSoundTypes[NUMBER_OF_SOUND_ENUMS];
    // A type whose voices are all busy is traced once until one frees.
    bool poolFullTraced[NUMBER_OF_SOUND_ENUMS] = {};
};
