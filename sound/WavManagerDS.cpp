/*
 * Keeps waves by id and preloaded sources by file name, and turns each call on an id into a call
 * on the wave behind it. Cached and streaming waves sit in two maps but draw their ids from one
 * counter, so FindWav can search both. Init comes first, as it makes the device and the listener;
 * PreloadFile comes before CreateWav for the same name. Streaming waves need no preload, but
 * depend on regular UpdateStreams calls.
 */
#include "sound/WavManagerDS.h"

#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "sound/DSDirectSound.h"
#include "sound/WavDSCached.h"
#include "sound/WavDSStreaming.h"
#include "sound/WavListener.h"
#include "sound/WavSource.h"

WavManagerDS::WavManagerDS() = default;

WavManagerDS::~WavManagerDS() {
    // Waves before the sources and the listener, all of them before the device.
    ASSERT(DeleteWavs());
    ASSERT(DeleteCachedFiles());
    // The listener holds a bare pointer into the device. Left to the member's own destruction, it
    // would go only after this body had destroyed the device.
    m_pListener.reset();
    // The test lets a manager be deleted whose Init was never called, when there is no device to
    // destroy.
    if (DirectSound()) DSDirectSound::Destroy();
}

bool WavManagerDS::Init(plat::Window* window) {
    ASSERT(0 == DirectSound());
    // Failure returns before the listener is built, because its constructor needs the device;
    // m_pListener then stays null.
    if (!DSDirectSound::Create(window)) return false;
    m_pListener = std::make_unique<WavListenerDS3D>();
    return true;
}

bool WavManagerDS::DeleteWavs() {
    m_mapCachedWavs.clear();
    m_mapStreamingWavs.clear();
    return true;
}

bool WavManagerDS::DeleteCachedFiles() {
    m_mapCachedSources.clear();
    return true;
}

// An id is in at most one map, so the order of the lookups does not matter. The map keeps
// ownership: the pointer is good only until the wave is destroyed. Null means that no wave has
// this id.
Wav* WavManagerDS::FindWav(const WavID& wavId) {
    ASSERT(wavId.IsValid());
    if (auto it = m_mapCachedWavs.find(wavId.Value()); it != m_mapCachedWavs.end()) return it->second.get();
    if (auto it = m_mapStreamingWavs.find(wavId.Value()); it != m_mapStreamingWavs.end()) return it->second.get();
    return nullptr;
}

// The counter only grows, so an id still in use comes round again only after
// it has wrapped; such ids are passed over.
WavID WavManagerDS::TakeId() {
    WavID id;
    NextID(id);
    // If the counter has wrapped and ids 1 and 2 are in use, NextID gives 1, then 2, then 3, which
    // is taken. The bound exceeds the 65535 ids there are, so the loop ends even when all are in
    // use.
    for (int tries = 0; FindWav(id) && tries < 65536; ++tries) NextID(id);
    ASSERT(!FindWav(id));
    return id;
}

// A second preload of a name keeps the source there is. Preloads are not counted, so a single
// ReleaseFile undoes any number of them.
bool WavManagerDS::PreloadFile(const std::string& filename) {
    ASSERT(0 != filename.size());
    if (auto it = m_mapCachedSources.find(filename); it != m_mapCachedSources.end()) {
        ASSERT(0 != it->second);
        return true;
    }
    WavSource* pWavSrc = WavSource::Create(filename);
    ASSERT(0 != pWavSrc);
    m_mapCachedSources[filename].reset(pWavSrc);
    return true;
}

// A name that is not preloaded is accepted too, and the result is still true. Only the source
// goes; waves made from it stay in their map.
bool WavManagerDS::ReleaseFile(const std::string& filename) {
    ASSERT(0 != filename.size());
    if (auto it = m_mapCachedSources.find(filename); it != m_mapCachedSources.end()) {
        ASSERT(0 != it->second);
        m_mapCachedSources.erase(it);
    }
    return true;
}

// This and the next two setters need a successful Init, and take effect only with CommitListener.
bool WavManagerDS::SetListenerPosition(const Vector3d<double>& pos) {
    ASSERT(0 != DirectSound());
    m_pListener->SetPosition(pos);
    return true;
}

bool WavManagerDS::SetListenerOrientation(const Vector3d<double>& vecFwd, const Vector3d<double>& vecUp) {
    ASSERT(0 != DirectSound());
    m_pListener->SetOrientation(vecFwd, vecUp);
    return true;
}

bool WavManagerDS::SetListenerVelocity(const Vector3d<double>& vec) {
    ASSERT(0 != DirectSound());
    m_pListener->SetVelocity(vec);
    return true;
}

// The file must be preloaded, and neither 3D nor pitch control may be asked for. The source stays
// owned by its map, so several waves can be made from one file.
WavID WavManagerDS::CreateWav(const std::string& filename, bool is3D, bool bPitchCtrl) {
    ASSERT(0 != filename.size());
    ASSERT(!is3D);
    ASSERT(!bPitchCtrl);
    auto it = m_mapCachedSources.find(filename);
    ASSERT_AS(it != m_mapCachedSources.end(), "1 == m_mapCachedSources.Lookup( filename, pWavSrc )");
    WavSource* pWavSrc = it->second.get();
    ASSERT(0 != pWavSrc);
    auto pCachedWav = std::make_unique<WavDSCached>();
    pCachedWav->Create(pWavSrc);
    const WavID id = TakeId();
    m_mapCachedWavs[id.Value()] = std::move(pCachedWav);
    return id;
}

// Each streaming wave gets a source of its own, even if the file is preloaded, since a source has
// a single read position that two waves could not share.
WavID WavManagerDS::CreateStreamingWav(const std::string& filename) {
    ASSERT(0 != filename.size());
    WavSource* pWavSrc = WavSource::Create(filename);
    ASSERT(0 != pWavSrc);
    auto pStreamingWav = std::make_unique<WavDSStreaming>();
    pStreamingWav->Init(pWavSrc);
    const WavID id = TakeId();
    m_mapStreamingWavs[id.Value()] = std::move(pStreamingWav);
    return id;
}

bool WavManagerDS::DestroyWav(const WavID& wavId) {
    ASSERT(wavId.IsValid());
    Wav* pWav = FindWav(wavId);
    ASSERT(0 != pWav);
    // The map entry owns the wave: erasing it deletes the wave (and a
    // streaming wave's source with it).
    m_mapCachedWavs.erase(wavId.Value());
    // Erasing an absent key does nothing, so both maps are told without asking which kind the wave
    // was. pWav must not be used from here on.
    m_mapStreamingWavs.erase(wavId.Value());
    return true;
}

bool WavManagerDS::IsValidWav(const WavID& wavId) {
    ASSERT(wavId.IsValid());
    return FindWav(wavId) != nullptr;
}

bool WavManagerDS::IsPlaying(const WavID& wavId) {
    ASSERT(wavId.IsValid());
    Wav* pWav = FindWav(wavId);
    ASSERT(0 != pWav);
    return pWav->IsPlaying();
}

void WavManagerDS::UpdateStreams() {
    // Update must not lead to DestroyWav for a streaming wave, as the loop is still walking this
    // map.
    for (auto& [id, pStreamingWav] : m_mapStreamingWavs) {
        ASSERT(0 != pStreamingWav);
        pStreamingWav->Update();
    }
}

void WavManagerDS::CommitListener() {
    ASSERT(0 != m_pListener);
    m_pListener->Commit();
}

bool WavManagerDS::Play(const WavID& wavId, const Msecs& start) {
    ASSERT(wavId.IsValid());
    Wav* pSnd = FindWav(wavId);
    ASSERT(0 != pSnd);
    if (start.IsValid()) pSnd->SetTimePosition(start);
    pSnd->Play(false);
    return true;
}

bool WavManagerDS::Loop(const WavID& wavId, const Msecs& start) {
    ASSERT(wavId.IsValid());
    Wav* pSnd = FindWav(wavId);
    ASSERT(0 != pSnd);
    // Unlike Play, this passes start on without testing that it is valid.
    pSnd->SetTimePosition(start);
    pSnd->Play(true);
    return true;
}

bool WavManagerDS::ControlPlay(const WavID& wavId, ControlPlayAction action) {
    ASSERT(wavId.IsValid());
    ASSERT(CPA_None < action);
    ASSERT(CPA_Invalid > action);
    Wav* pWav = FindWav(wavId);
    // A valid id whose wave is gone gives false here, not a failed assertion, so a caller may stop
    // a wave that was already destroyed.
    if (!pWav) return false;
    switch (action) {
    case CPA_Stop:
        pWav->Stop();
        break;
    case CPA_Pause:
        pWav->Pause();
        break;
    case CPA_Resume:
        pWav->Resume();
        break;
    default:
        Trace(0, " 0, WavManger::ControlPlay(): invalid parameter!\n");
        break;
    }
    return true;
}

// Volume and pan go to the wave as given, with no clamping here. For CSP_Mute 0 unmutes and any
// other value mutes.
bool WavManagerDS::ControlSound(const WavID& wavId, ControlSoundParam param, int value) {
    ASSERT(wavId.IsValid());
    ASSERT(CSP_None < param);
    ASSERT(CSP_Invalid > param);
    Wav* pSnd = FindWav(wavId);
    ASSERT(0 != pSnd);
    switch (param) {
    case CSP_Volume:
        pSnd->SetVolume(value);
        break;
    case CSP_Pan:
        pSnd->SetPan(value);
        break;
    case CSP_Mute:
        pSnd->Mute(value != 0);
        break;
    default:
        // Pitch is never changed through this manager.
        Trace(0, "WavManagerDS::ControlSound(): invalid parameter!\n");
        ASSERT_AS(false, "FALSE");
    }
    return true;
}

bool WavManagerDS::Control3D(const WavID& wavId, Control3DParam param, int value) {
    ASSERT(wavId.IsValid());
    ASSERT(C3D_None < param);
    ASSERT(C3D_Invalid > param);
    Wav* pSnd = FindWav(wavId);
    ASSERT(0 != pSnd);
    // This test must come before the cast: static_cast checks nothing at run time and would treat
    // a plain wave as a 3D one.
    if (!pSnd->Is3D()) return false;
    auto* wav3D = static_cast<WavDSCached3D*>(pSnd);
    switch (param) {
    case C3D_MinDistance:
        wav3D->SetMinDistance(value);
        return true;
    case C3D_MaxDistance:
        wav3D->SetMaxDistance(value);
        return true;
    default:
        ASSERT_AS(false, "FALSE");
    }
    return false;
}

// Takes position and velocity only; the distances go through the int overload. An id without a
// wave gives false here, where that overload asserts.
bool WavManagerDS::Control3D(const WavID& wavId, Control3DParam param, const Vector3d<double>& vec) {
    ASSERT(wavId.IsValid());
    ASSERT(C3D_None < param);
    ASSERT(C3D_Invalid > param);
    Wav* pSnd = FindWav(wavId);
    if (!pSnd || !pSnd->Is3D()) return false;
    auto* wav3D = static_cast<WavDSCached3D*>(pSnd);
    switch (param) {
    case C3D_Position:
        wav3D->SetPosition(vec);
        return true;
    case C3D_Velocity:
        wav3D->SetVelocity(vec);
        return true;
    default:
        ASSERT_AS(false, "FALSE");
    }
    return false;
}

void WavManagerDS::SetSamplePosition(const WavID& wavId, const Samples& position) {
    ASSERT(wavId.IsValid());
    Wav* pWav = FindWav(wavId);
    ASSERT(0 != pWav);
    pWav->SetSamplePosition(position);
}

// Here and in the other queries by id below, the wave must exist; ask IsValidWav first if it may
// be gone.
Msecs WavManagerDS::GetPlayTime(const WavID& wavId) {
    ASSERT(wavId.IsValid());
    Wav* pWav = FindWav(wavId);
    ASSERT(0 != pWav);
    return pWav->GetPlayTime();
}

Msecs WavManagerDS::GetLength(const WavID& wavId) {
    ASSERT(wavId.IsValid());
    Wav* pSnd = FindWav(wavId);
    ASSERT(0 != pSnd);
    return pSnd->GetLength();
}

// Asks the source and not a wave, so a length is known before any wave is made. The name must be
// spelled exactly as it was for PreloadFile, being the map's key.
Msecs WavManagerDS::GetFileLength(const std::string& filename) {
    auto it = m_mapCachedSources.find(filename);
    if (it == m_mapCachedSources.end()) return INVALID_MSECS;
    ASSERT(0 != it->second);
    return it->second->GetDuration();
}

Samples WavManagerDS::GetPlayPosition(const WavID& wavId) {
    ASSERT(wavId.IsValid());
    Wav* pSnd = FindWav(wavId);
    ASSERT(0 != pSnd);
    return pSnd->GetPlayPosition();
}

Samples WavManagerDS::GetTotalSamples(const WavID& wavId) {
    ASSERT(wavId.IsValid());
    Wav* pSnd = FindWav(wavId);
    ASSERT(0 != pSnd);
    return pSnd->GetTotalSamples();
}

int WavManagerDS::GetSampleRate(const WavID& wavId) {
    ASSERT(wavId.IsValid());
    Wav* pSnd = FindWav(wavId);
    ASSERT(0 != pSnd);
    return pSnd->GetSampleRate();
}
