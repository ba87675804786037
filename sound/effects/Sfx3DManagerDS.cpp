/*
 * Plays sounds placed in space regions and gives a limited number of voices to the loudest ones
 * around the listener. Creating and playing a sound only records it; Update then drops finished
 * forgotten sounds, refreshes the listener, ranks the sounds of its region by estimated volume and
 * binds the winners to waves. _mapSounds owns the sounds, while region maps, object buckets, the
 * forgotten list and voice slots refer to them by pointer or handle, so creation and destruction
 * must keep these in step. Save and Restore carry the logical state, and voices are taken afresh
 * after a restore.
 */
#include "sound/effects/Sfx3DManagerDS.h"

#include <cmath>

#include "foundation/ApplicationSettings.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/StringDatabase.h"
#include "foundation/Timer.h"
#include "foundation/Trace.h"
#include "platform/sys/Files.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sound/SoundTrace.h"
#include "sound/effects/SoundInfoFile.h"
#include "world/LocationThing.h"
#include "world/MeridanePlayer.h"

namespace {

// String table 4 holds the names of the 19 sound types in their order.
constexpr unsigned SOUND_3D_LOOKUP_TABLE = 4;
constexpr double PI = 3.14159265358979323846;
// Traced when the wave manager no longer accepts a voice's id. Duplicate copies voice ids, so two
// managers can name the same waves.
const char* const STALE_WAV = "WavID no longer valid = Duplicate() called recently?\n";

int Now() { return int(RealTime().GetTime()); }

bool TypeInRange(int type) { return INVALID_SOUND_ENUM < type && NUMBER_OF_SOUND_ENUMS > type; }
// NO_REGION and REGIONS are both excluded. The region indexes _mapSoundsByRegion directly, so this
// test has to come before such an access.
bool RegionInRange(int sri) { return sri > Sfx3DManagerDS::NO_REGION && sri < Sfx3DManagerDS::REGIONS; }

// The thing an id names in the local universe, or null.
LocationThing* LocalThing(const ObjId& id) {
    PlayerUniverse* local = TheLocalUniversePtr();
    LocationThing* thing = nullptr;
    // The id is checked before the pointer is asked for, so an empty id, a missing universe and a
    // thing that no longer exists all give null, and callers need a single test.
    if (!local || id.IsNull() || !local->IsValid(id) || !local->GetPointer(id, &thing))
        return nullptr;
    return thing;
}

Sfx3DManager* MakeReal() {
    // Nothing to play through: the null manager stands in.
    if (!WavManager::Instance())
        return nullptr;
    return new Sfx3DManagerDS;
}

[[maybe_unused]] const bool realMakerRegistered = (Sfx3DManager::SetRealMaker(MakeReal), true);

} // namespace

Sfx3DManagerDS::Sfx3DManagerDS() {
    const int volume = TheApplicationSettings().GetMusicVolume();
    _vol = volume < 0 ? 0 : volume > 100 ? 100 : volume;
    Dump("Sfx3DManagerDS()\n");
    LoadSoundTypes(plat::JoinPath(TheApplicationSettings().GetWavFiles(), "sound3dinfo.txt"), dbSoundTypes);
    for (int i = 0; i < NUMBER_OF_SOUND_ENUMS; ++i) {
        SoundTypeInfo& type = dbSoundTypes[i];
        // A type the file does not describe is never heard: it gets no voice.
        if (type.sWavName.empty())
            continue;
        ASSERT_AS(TheWavManager().PreloadFile(type.sWavName), "TheWavManager().PreloadFile( dbSoundTypes[i].sWavName )");
        const Msecs length = TheWavManager().GetFileLength(type.sWavName);
        // Update uses the length to decide when a forgotten sound is over. An unknown length
        // becomes 0, so such a sound is dropped as soon as the clock passes its start.
        type.msLength = length.IsValid() ? length.Value() : 0;
    }
    // Voices made in advance for the sounds that come in crowds.
    struct Advance {
        int type, first, last;
    };
    // Slots 0 to 49 give the cannons 50 voices, 50 to 98 give the explosions 49, and 99 gives the
    // crash one. The highest index used is 99, so VOICES must be at least 100. Slots left empty
    // are filled by AcquireVoice on demand.
    for (const Advance& a : {Advance{SDE_SKYVANE_CANNONS, 0, 49}, Advance{SDE_EXPLOSION1, 50, 98},
                             Advance{SDE_CRASH, 99, 99}}) {
        if (dbSoundTypes[a.type].sWavName.empty())
            continue;
        for (int i = a.first; i <= a.last; ++i) {
            _lstWavLinks[a.type][i].idWav = TheWavManager().CreateWav(dbSoundTypes[a.type].sWavName, false, false);
            ASSERT_AS(_lstWavLinks[a.type][i].idWav.IsValid(), "_lstWavLinks[type][i].idWav.IsValid()");
        }
    }
}

Sfx3DManagerDS::~Sfx3DManagerDS() {
    Dump("~Sfx3DManagerDS()\n");
    Clear();
}

void Sfx3DManagerDS::LoadSoundTypes(const std::string& path, SoundTypeInfo (&types)[NUMBER_OF_SOUND_ENUMS]) {
    std::string text;
    if (!soundinfo::LoadText(path, &text)) {
        TraceAudio("No positional sounds: %s cannot be read", path.c_str());
        return;
    }
    std::vector<std::string> problems;
    // The first key selects the type through the string table; the remaining four arrive as values
    // 0 to 3 in this order, so the indexes used below depend on the list.
    const std::vector<soundinfo::Record> records = soundinfo::Parse(
        text, {"SoundID:", "SoundFileName:", "Volume:", "MinDist:", "MaxDist:"},
        [](const char* name, unsigned* index) {
            return StringDatabase::FindString(SOUND_3D_LOOKUP_TABLE, name, index);
        },
        NUMBER_OF_SOUND_ENUMS, &problems);
    for (const std::string& problem : problems)
        TraceAudio("sound3dinfo.txt %s", problem.c_str());
    const std::string directory = TheApplicationSettings().GetWavFiles();
    for (const soundinfo::Record& r : records) {
        SoundTypeInfo& t = types[r.index];
        t.sWavName = r.values[0].empty() ? std::string() : plat::JoinPath(directory, r.values[0]);
        // Loudness is a percentage and distances are not negative: the
        // estimate divides by them and hands the result to a wave.
        const int volume = soundinfo::ReadInt(r.values[1]);
        t.pctVolume = volume < 0 ? 0 : volume > 100 ? 100 : volume;
        t.distMin = std::max(0, soundinfo::ReadInt(r.values[2]));
        t.distMax = std::max(0, soundinfo::ReadInt(r.values[3]));
    }
}

// Empties the bookkeeping but leaves the voice slots and their waves in place. Both the destructor
// and Restore come through here, and the test for the wave manager lets the destructor run after
// that manager is gone.
void Sfx3DManagerDS::Clear() {
    if (WavManager::Instance())
        StopAll();
    _mapSounds.clear();
    _mapObjIdBuckets.clear();
    // These maps hold plain pointers to the sounds freed just above, so they must be emptied
    // before anything walks them again.
    for (auto& region : _mapSoundsByRegion)
        region.clear();
    _lstForgottenSounds.clear();
}

Sfx3DManagerDS::Sound* Sfx3DManagerDS::Lookup(const SndID& id) const {
    const auto it = _mapSounds.find(id.Value());
    return it == _mapSounds.end() ? nullptr : it->second.get();
}

const Sfx3DManagerDS::Sound* Sfx3DManagerDS::FindSound(const SndID& id) const { return Lookup(id); }

const std::vector<SndID>* Sfx3DManagerDS::Bucket(int objectIndex) const {
    const auto it = _mapObjIdBuckets.find(objectIndex);
    return it == _mapObjIdBuckets.end() ? nullptr : &it->second;
}

// Draws handles until one is neither null nor in use by a living sound here. The map is keyed by
// this value, so a repeated handle would replace, and thereby free, another sound.
SndID Sfx3DManagerDS::NewHandle() const {
    SndID id;
    do
        id.Next();
    while (id.IsNull() || _mapSounds.count(id.Value()));
    return id;
}

// The entry is a plain pointer, valid only while _mapSounds holds the sound. DestroySound and
// UpdateObjIdRegion take it out again under the region stored in the sound, so that field must
// match the map the sound is in.
void Sfx3DManagerDS::EnterRegion(Sound* sound) {
    ASSERT(RegionInRange(sound->idSpaceRegion));
    _mapSoundsByRegion[sound->idSpaceRegion][sound->idSound.Value()] = sound;
}

void Sfx3DManagerDS::StopAll() {
    for (auto& [key, sound] : _mapSounds) {
        // With a start of 0, a forgotten sound counts as finished at the next update once the
        // clock exceeds its length.
        sound->tmStart = 0;
        if (sound->idWav.IsValid() && !TheWavManager().ControlPlay(sound->idWav, CPA_Stop))
            Trace(TRACE_AUDIO, "%s", STALE_WAV);
    }
}

SndID Sfx3DManagerDS::CreateSoundHere(int idSoundType, int sri, const Vector3d<double>& position) {
    ASSERT_AS(INVALID_SOUND_ENUM < idSoundType, "INVALID_SOUND_ENUM < idSoundType");
    ASSERT_AS(NUMBER_OF_SOUND_ENUMS > idSoundType, "NUMBER_OF_SOUND_ENUMS > idSoundType");
    ASSERT_AS(RegionInRange(sri), "INVALID_SPACE_REGION < sri && NUMBER_OF_SPACE_REGIONS > sri");
    auto sound = std::make_unique<Sound>();
    sound->idSound = NewHandle();
    sound->idSoundType = idSoundType;
    sound->idSpaceRegion = sri;
    sound->vecPosition = position;
    // Moving the unique_ptr into the map does not move the sound itself, so this pointer stays
    // good for the region map after the move.
    Sound* raw = sound.get();
    _mapSounds[raw->idSound.Value()] = std::move(sound);
    EnterRegion(raw);
    return raw->idSound;
}

// Gives a null handle when the thing is not in the local universe or its region is out of range;
// PlayAndForget passes that on as false. No position is set here, because UpdateSounds copies it
// from the carrier each time.
SndID Sfx3DManagerDS::CreateSound(int idSoundType, const ObjId& idObject) {
    ASSERT_AS(INVALID_SOUND_ENUM < idSoundType, "INVALID_SOUND_ENUM < idSoundType");
    ASSERT_AS(NUMBER_OF_SOUND_ENUMS > idSoundType, "NUMBER_OF_SOUND_ENUMS > idSoundType");
    // A thing the local universe does not hold carries no sound.
    LocationThing* thing = LocalThing(idObject);
    if (!thing)
        return SndID();
    const int sri = thing->GetSpaceRegionId();
    if (!RegionInRange(sri))
        return SndID();
    auto sound = std::make_unique<Sound>();
    sound->idSound = NewHandle();
    sound->idSoundType = idSoundType;
    sound->idSpaceRegion = sri;
    sound->idAttachedObject = idObject;
    Sound* raw = sound.get();
    _mapSounds[raw->idSound.Value()] = std::move(sound);
    // Buckets are keyed by the id's index alone, so things that used the same index one after
    // another share a bucket. Code that walks a bucket therefore compares the full id as well.
    _mapObjIdBuckets[idObject.Value()].push_back(raw->idSound);
    EnterRegion(raw);
    return raw->idSound;
}

bool Sfx3DManagerDS::PlayAndForget(int idSoundType, const ObjId& idObject, bool bLoop) {
    const SndID sndID = CreateSound(idSoundType, idObject);
    if (sndID.IsNull())
        return false;
    // Nobody keeps this handle, so the list is what lets Update destroy the sound when its length
    // has passed.
    _lstForgottenSounds.push_back(sndID);
    ASSERT_AS(Play(sndID, bLoop), "Play( sndID, bLoop )");
    return true;
}

bool Sfx3DManagerDS::PlayHereAndForget(int idSoundType, int sri, const Vector3d<double>& position) {
    ASSERT_AS(INVALID_SOUND_ENUM < idSoundType, "INVALID_SOUND_ENUM < idSoundType");
    ASSERT_AS(NUMBER_OF_SOUND_ENUMS > idSoundType, "NUMBER_OF_SOUND_ENUMS > idSoundType");
    ASSERT_AS(RegionInRange(sri), "INVALID_SPACE_REGION < sri && NUMBER_OF_SPACE_REGIONS > sri");
    const SndID sndID = CreateSoundHere(idSoundType, sri, position);
    if (sndID.IsNull())
        return false;
    _lstForgottenSounds.push_back(sndID);
    ASSERT_AS(Play(sndID), "Play( sndID )");
    return true;
}

// Removes every reference first and the sound last: region map, carrier's bucket, voice, then
// _mapSounds, whose erase frees the object the earlier steps still read. A handle in the forgotten
// list is left there; Update drops it when it reaches the front and no longer finds a sound.
bool Sfx3DManagerDS::DestroySound(const SndID& sndID) {
    Sound* sound = Lookup(sndID);
    ASSERT_AS(0 != sound, "_mapSounds.Lookup( sndID, pSnd )");
    ASSERT(RegionInRange(sound->idSpaceRegion));
    ASSERT_AS(_mapSoundsByRegion[sound->idSpaceRegion].erase(sndID.Value()) == 1,
              "_mapSoundsByRegion[pSnd->idSpaceRegion].RemoveKey( sndID )");
    // The handle leaves its carrier's bucket whether or not the carrier still
    // lives: a handle left behind would make a later DestroyObjIdSounds of
    // the index's next thing answer false.
    if (sound->idAttachedObject.Value() != 0) {
        const auto bucket = _mapObjIdBuckets.find(sound->idAttachedObject.Value());
        if (bucket != _mapObjIdBuckets.end())
            std::erase(bucket->second, sndID);
    }
    if (sound->idWav.IsValid())
        ReleaseVoice(sound);
    _mapSounds.erase(sndID.Value());
    return true;
}

// Only notes the start time and looping. No wave is touched until the next UpdateSounds finds the
// sound loud enough, so true does not mean that it is heard. The sound must not hold a voice yet.
bool Sfx3DManagerDS::Play(const SndID& sndID, bool bLoop) {
    ASSERT_AS(sndID.IsValid(), "sndID.IsValid()");
    Sound* sound = Lookup(sndID);
    ASSERT_AS(0 != sound, "_mapSounds.Lookup( sndID, pSnd )");
    ASSERT_AS(sound->idWav.IsNull(), "pSnd->idWav.IsNull()");
    sound->tmStart = Now();
    sound->bLoop = bLoop;
    return true;
}

bool Sfx3DManagerDS::Stop(const SndID& sndID) {
    ASSERT_AS(sndID.IsValid(), "sndID.IsValid()");
    Sound* sound = Lookup(sndID);
    ASSERT_AS(0 != sound, "_mapSounds.Lookup( sndID, pSnd )");
    // The voice goes back before the start time is cleared, so its slot is free for another sound
    // of the same type.
    if (sound->idWav.IsValid())
        ReleaseVoice(sound);
    sound->tmStart = 0;
    sound->bLoop = false;
    return true;
}

int Sfx3DManagerDS::GetPitch(const SndID& sndID) {
    ASSERT_AS(sndID.IsValid(), "sndID.IsValid()");
    Sound* sound = Lookup(sndID);
    ASSERT_AS(0 != sound, "_mapSounds.Lookup( sndID, pSnd )");
    return sound->nFreq;
}

bool Sfx3DManagerDS::SetPitch(const SndID& sndID, int nFreq) {
    ASSERT_AS(sndID.IsValid(), "sndID.IsValid()");
    ASSERT(50 <= nFreq);
    ASSERT(200 >= nFreq);
    Sound* sound = Lookup(sndID);
    ASSERT_AS(0 != sound, "_mapSounds.Lookup( sndID, pSnd )");
    // Kept even when the sound has no voice, so GetPitch and Save see the new value; a voice it
    // holds now is changed at once.
    sound->nFreq = nFreq;
    if (sound->idWav.IsValid())
        ASSERT_AS(TheWavManager().ControlSound(sound->idWav, CSP_Pitch, nFreq),
                  "TheWavManager().ControlSound( pSnd->idWav, CSP_Pitch, nFreq )");
    return true;
}

bool Sfx3DManagerDS::UpdateObjIdRegion(const ObjId& idObject) {
    LocationThing* thing = LocalThing(idObject);
    if (!thing) {
        Trace(TRACE_AUDIO, "UpdateObjIdRegion: %d not found\n", idObject.Value());
        return false;
    }
    const int sri = thing->GetSpaceRegionId();
    ASSERT(RegionInRange(sri));
    const auto bucket = _mapObjIdBuckets.find(idObject.Value());
    if (bucket != _mapObjIdBuckets.end()) {
        for (const SndID& sndID : bucket->second) {
            Sound* sound = Lookup(sndID);
            // The bucket may also hold sounds of another thing with the same index, and those must
            // not change region.
            if (!sound || !(sound->idAttachedObject == idObject))
                continue;
            // The old region's entry goes before the field changes, since the field is the only
            // record of which map holds the pointer.
            _mapSoundsByRegion[sound->idSpaceRegion].erase(sndID.Value());
            sound->idSpaceRegion = sri;
            EnterRegion(sound);
        }
    }
    // The listener's own sounds have already moved to the new region's map, so SetListenerRegion
    // takes voices only from sounds left behind and these play on.
    if (idObject == idListenerObject) {
        SetListenerRegion(sri);
        UpdateListener();
    }
    return true;
}

bool Sfx3DManagerDS::DestroyObjIdSounds(const ObjId& idObject) {
    const auto bucket = _mapObjIdBuckets.find(idObject.Value());
    if (bucket == _mapObjIdBuckets.end())
        return true;
    // The handles are collected first because DestroySound erases from this same bucket, which
    // would invalidate an iteration over it.
    std::vector<SndID> doomed;
    for (const SndID& sndID : bucket->second) {
        const Sound* sound = Lookup(sndID);
        if (!sound) {
            Trace(TRACE_AUDIO, "Sfx3DManagerDS::DestroyObjIdSounds():  did not find SndID %d\n", int(sndID.Value()));
            return false;
        }
        if (sound->idAttachedObject == idObject)
            doomed.push_back(sndID);
    }
    for (const SndID& sndID : doomed)
        ASSERT_AS(DestroySound(sndID), "DestroySound( pSndIDList->GetNext( pos ) )");
    return true;
}

void Sfx3DManagerDS::SetUse3D(bool use3D) {
    if (use3D == _bUse3D)
        return;
    _bUse3D = use3D;
    // A change of mode also lifts the limit on audible sounds back to the full number of voices.
    _nMaxAudible = VOICES;
    for (auto& type : _lstWavLinks)
        for (WavLink& link : type) {
            if (link.idSound.IsNull())
                continue;
            // The sound forgets its wave before the wave is destroyed; with a null id it takes a
            // new voice, made for the new mode, at a later update.
            if (Sound* sound = Lookup(link.idSound))
                sound->idWav.SetNull();
            if (link.idWav.IsValid()) {
                ASSERT_AS(TheWavManager().ControlPlay(link.idWav, CPA_Stop), "TheWavManager().ControlPlay( idWav, CPA_Stop )");
                ASSERT_AS(TheWavManager().DestroyWav(link.idWav), "TheWavManager().DestroyWav( idWav )");
            }
            link = WavLink();
        }
}

void Sfx3DManagerDS::SetVolume(int nNewVolume) {
    ASSERT(0 <= nNewVolume);
    ASSERT(100 >= nNewVolume);
    // Without 3D the new volume reaches the waves at the next update, when RefreshEstimated
    // multiplies it in again.
    _vol = nNewVolume;
}

// Looks for a voice in three steps: an idle wave of the type, then an empty slot to create one in,
// then none. On failure idWav stays null, and StartOrRefresh takes that as a sign to try again at
// the next update.
void Sfx3DManagerDS::AcquireVoice(Sound* sound) {
    ASSERT_AS(sound->idSound.IsValid(), "pSnd->idSound.IsValid()");
    ASSERT_AS(sound->idWav.IsNull(), "pSnd->idWav.IsNull()");
    ASSERT(TypeInRange(sound->idSoundType));
    const int type = sound->idSoundType;
    const SoundTypeInfo& info = dbSoundTypes[type];
    WavLink* links = _lstWavLinks[type];
    for (int i = 0; i < VOICES; ++i) {
        WavLink& link = links[i];
        // Skips empty slots, which the second loop fills, and slots whose wave already plays for
        // another sound.
        if (link.idWav.IsNull() || link.idSound.IsValid())
            continue;
        if (TheWavManager().IsValidWav(link.idWav)) {
            link.idSound = sound->idSound;
            sound->idWav = link.idWav;
            return;
        }
        Trace(TRACE_AUDIO, "%s", STALE_WAV);
        // Emptying the slot lets the second loop put a new wave in it during this same call.
        link.idWav.SetNull();
    }
    // A type the description file names no wave for has no voices.
    if (info.sWavName.empty())
        return;
    for (int i = 0; i < VOICES; ++i) {
        WavLink& link = links[i];
        if (link.idWav.IsValid() || link.idSound.IsValid())
            continue;
        if (!_bUse3D) {
            link.idWav = TheWavManager().CreateWav(info.sWavName, false, false);
        } else {
            link.idWav = TheWavManager().CreateWav(info.sWavName, true, false);
            ASSERT(TheWavManager().ControlSound(link.idWav, CSP_Volume, info.pctVolume * _vol / 100));
            ASSERT(TheWavManager().Control3D(link.idWav, C3D_MinDistance, info.distMin));
            // The wave's far limit is eight times distMin, so 100 gives 800. The file's distMax is
            // not passed on; it decides in UpdateSounds whether the sound is considered at all.
            ASSERT(TheWavManager().Control3D(link.idWav, C3D_MaxDistance, info.distMin * 8));
        }
        ASSERT_AS(link.idWav.IsValid(), "_lstWavLinks[type][i].idWav.IsValid()");
        link.idSound = sound->idSound;
        sound->idWav = link.idWav;
        poolFullTraced[type] = false;
        return;
    }
    // Every voice of the type is busy: the sound waits, silent, until one
    // frees (a crowd of explosions in view reaches this).
    if (!poolFullTraced[type])
        Trace(TRACE_AUDIO, "All %d voices of sound type %d are busy\n", VOICES, type);
    poolFullTraced[type] = true;
}

// Stops the wave but keeps it in its slot, so the next sound of the type can take it without
// creating another. Both the wave and the sound must match, so a slot that serves another sound is
// not disturbed.
void Sfx3DManagerDS::ReleaseVoice(Sound* sound) {
    ASSERT_AS(sound->idSound.IsValid(), "pSnd->idSound.IsValid()");
    ASSERT_AS(sound->idWav.IsValid(), "pSnd->idWav.IsValid()");
    ASSERT(TypeInRange(sound->idSoundType));
    WavLink* links = _lstWavLinks[sound->idSoundType];
    for (int i = 0; i < VOICES; ++i) {
        WavLink& link = links[i];
        if (!(link.idWav == sound->idWav))
            continue;
        if (!(link.idSound == sound->idSound))
            continue;
        link.idSound.SetNull();
        if (!TheWavManager().ControlPlay(link.idWav, CPA_Stop))
            Trace(TRACE_AUDIO, "%s", STALE_WAV);
        sound->idWav.SetNull();
        poolFullTraced[sound->idSoundType] = false;
        return;
    }
}

// Takes the thing's id and region only; position and orientation follow at the next
// UpdateListener. A null pointer clears the listener, and UpdateListener then falls back to the
// player's ship.
bool Sfx3DManagerDS::SetPlayerObject(LocationThing* playerObj) {
    if (!playerObj) {
        idListenerObject.Clear();
        return true;
    }
    if (playerObj->GetId() == idListenerObject)
        return true;
    idListenerObject = playerObj->GetId();
    if (idListenerSpaceRegion != playerObj->GetSpaceRegionId() && RegionInRange(playerObj->GetSpaceRegionId()))
        SetListenerRegion(playerObj->GetSpaceRegionId());
    return true;
}

bool Sfx3DManagerDS::SetPlayerObject(const ObjId& idPlayerObject) {
    if (idPlayerObject == idListenerObject)
        return true;
    if (idPlayerObject.IsNull()) {
        idListenerObject.Clear();
        return true;
    }
    // The universe binds its player's ship while the game starts, before
    // the local universe can be asked for it: the listener is taken all the
    // same and found at the next update.
    idListenerObject = idPlayerObject;
    LocationThing* thing = LocalThing(idPlayerObject);
    if (!thing)
        return true;
    if (idListenerSpaceRegion != thing->GetSpaceRegionId() && RegionInRange(thing->GetSpaceRegionId()))
        SetListenerRegion(thing->GetSpaceRegionId());
    // The thing can be found now, so position, orientation and velocity are passed on at once
    // instead of waiting for the next Update.
    UpdateListener();
    return true;
}

void Sfx3DManagerDS::SetListenerRegion(int sri) {
    ASSERT_AS(RegionInRange(sri), "INVALID_SPACE_REGION < sri && NUMBER_OF_SPACE_REGIONS > sri");
    if (sri == idListenerSpaceRegion)
        return;
    // UpdateSounds walks only the listener's region, so voices held by sounds of the old region
    // would stay bound if they were not released before the switch.
    if (RegionInRange(idListenerSpaceRegion))
        for (auto& [key, sound] : _mapSoundsByRegion[idListenerSpaceRegion])
            if (sound->idWav.IsValid())
                ReleaseVoice(sound);
    idListenerSpaceRegion = sri;
}

void Sfx3DManagerDS::UpdateListener() {
    LocationThing* thing = LocalThing(idListenerObject);
    if (!thing) {
        // The player's ship hears, once there is one.
        ObjId ship;
        MeridanePlayer* player = TheLocalPlayerPtr();
        LocationThing* shipThing = nullptr;
        if (player && player->GetPlayerShipId(&ship) && !ship.IsNull())
            shipThing = LocalThing(ship);
        // Without a ship in a valid region the listener data stays as it was, and the next update
        // tries again.
        if (!shipThing || !RegionInRange(shipThing->GetSpaceRegionId())) {
            Trace(TRACE_AUDIO, "No listener yet\n");
            return;
        }
        idListenerSpaceRegion = shipThing->GetSpaceRegionId();
        idListenerObject = ship;
        thing = shipThing;
    }
    // A listener that moved region without telling the manager takes its
    // region's sounds along.
    if (thing->GetSpaceRegionId() != idListenerSpaceRegion && RegionInRange(thing->GetSpaceRegionId()))
        SetListenerRegion(thing->GetSpaceRegionId());
    ASSERT(TheWavManager().SetListenerPosition(thing->GetPosition()));
    _matListener = thing->GetTransform();
    // Row 2 of the transform serves as forward and row 1 as up, in line with RefreshEstimated,
    // where +z is ahead.
    const Vector3d<double> vecFwd = _matListener.Row(2);
    const Vector3d<double> vecUp = _matListener.Row(1);
    ASSERT_AS(TheWavManager().SetListenerOrientation(vecFwd, vecUp), "TheWavManager().SetListenerOrientation( vecFwd, vecUp )");
    // The thing's own inverse is fixed by its first request of a cycle and
    // is part of its record: sound must not be the one to ask.
    _matListenerInverse = _matListener.TransposedCopy();
    _vecListenerPosition = thing->GetPosition();
    ASSERT(TheWavManager().SetListenerVelocity(thing->GetLinearVelocity()));
}

void Sfx3DManagerDS::Update() {
    const int now = Now();
    // While paused the clock runs on but the start times are moved only by Resume, so sounds
    // judged by elapsed time now would be dropped too early.
    if (!_bPaused) {
        while (!_lstForgottenSounds.empty()) {
            const SndID sndID = _lstForgottenSounds.front();
            const Sound* sound = Lookup(sndID);
            if (!sound) {
                _lstForgottenSounds.pop_front();
                continue;
            }
            // A sound started at 1000 with a length of 400 is destroyed once the clock reads 1401.
            // Looping sounds in this list are held to the same length.
            if (now > sound->tmStart + dbSoundTypes[sound->idSoundType].msLength) {
                ASSERT_AS(DestroySound(sndID), "DestroySound( sndID )");
                _lstForgottenSounds.pop_front();
                continue;
            }
            // The list is in order of starting, and the first unfinished sound ends the pass;
            // shorter ones behind it wait until it has gone.
            break;
        }
    }
    // The listener comes first, because UpdateSounds measures distances from the position stored
    // here and places sounds by its orientation.
    UpdateListener();
    UpdateSounds();
    if (_bUse3D)
        TheWavManager().CommitListener();
}

void Sfx3DManagerDS::FollowObject(Sound* sound, LocationThing* object) {
    // The position is stored in the sound, so when the carrier disappears UpdateSounds goes on
    // from the last place it was seen.
    sound->vecPosition = object->GetPosition();
    sound->vecVelocity = object->GetLinearVelocity();
    sound->mRelativeDist = int((object->GetPosition() - _vecListenerPosition).Length());
}

// Full volume up to distMin, then falling as distMin / distance, and nothing beyond distMax. With
// volume 80 and distMin 100, a distance of 400 gives 80 * 100 / 400 = 20. The distMax test comes
// first, so it wins even where distMax is smaller than distMin.
void Sfx3DManagerDS::EstimateVolume(Sound* sound) const {
    const SoundTypeInfo& type = dbSoundTypes[sound->idSoundType];
    if (sound->mRelativeDist > type.distMax)
        sound->pctEst3dVolume = 0;
    else if (sound->mRelativeDist <= type.distMin)
        sound->pctEst3dVolume = type.pctVolume;
    else
        sound->pctEst3dVolume = int(int64_t(type.pctVolume) * type.distMin / sound->mRelativeDist);
    ASSERT(0 <= sound->pctEst3dVolume && 100 >= sound->pctEst3dVolume);
}

void Sfx3DManagerDS::UpdateSounds() {
    if (!RegionInRange(idListenerSpaceRegion))
        return;
    const int now = Now();
    // The heard array has VOICES entries, so the limit, which can also come from a saved state, is
    // clamped before it is used as a bound.
    const int audible = std::min(std::max(_nMaxAudible, 0), VOICES);
    Sound* heard[VOICES] = {};
    // Keeps heard sorted from loudest to quietest by insertion: a louder sound takes a place and
    // the displaced one is carried on down. With two places and volumes 30, 50, 40 the list
    // becomes 50, 40 and the 30 is carried out. Equal volumes do not displace each other, so the
    // sound met first keeps its place.
    for (auto& [key, sound] : _mapSoundsByRegion[idListenerSpaceRegion]) {
        LocationThing* carrier = sound->idAttachedObject.IsNull() ? nullptr : LocalThing(sound->idAttachedObject);
        if (carrier)
            FollowObject(sound, carrier);
        else
            sound->mRelativeDist = int((sound->vecPosition - _vecListenerPosition).Length());
        sound->pctEst3dVolume = 0;
        Sound* carry = sound;
        if (sound->mRelativeDist <= dbSoundTypes[sound->idSoundType].distMax) {
            EstimateVolume(sound);
            for (int i = 0; i < audible && carry; ++i) {
                if (!heard[i]) {
                    heard[i] = carry;
                    carry = nullptr;
                } else if (heard[i]->pctEst3dVolume < carry->pctEst3dVolume) {
                    std::swap(heard[i], carry);
                }
            }
        }
        // What is still carried was either beyond distMax or pushed off the end of the list, so it
        // gives up its voice.
        if (carry && carry->idWav.IsValid())
            ReleaseVoice(carry);
    }
    // Runs only after the whole region has been ranked, so voices released by the losers are free
    // for the winners. The list fills without gaps, so the first null ends it.
    for (int i = 0; i < audible && heard[i]; ++i)
        StartOrRefresh(heard[i], now);
}

// A sound with a voice is only refreshed. One without takes a voice and joins its own timeline:
// started at 3800 and first heard at 5000, it begins 1200 ms in, as if it had been playing all
// along.
void Sfx3DManagerDS::StartOrRefresh(Sound* sound, int now) {
    if (sound->idWav.IsNull()) {
        AcquireVoice(sound);
        if (sound->idWav.IsNull())
            return;
        // A clock that stands before the start (a stopped sound, a restored
        // one from a later clock) starts the wave from its beginning.
        const Msecs start(std::max(0, now - sound->tmStart));
        if (sound->bLoop)
            TheWavManager().Loop(sound->idWav, start);
        else
            TheWavManager().Play(sound->idWav, start);
    }
    if (_bUse3D)
        Refresh3D(sound);
    else
        RefreshEstimated(sound);
}

void Sfx3DManagerDS::Refresh3D(Sound* sound) {
    ASSERT_AS(TheWavManager().Control3D(sound->idWav, C3D_Position, sound->vecPosition),
              "TheWavManager().Control3D( pSnd->idWav, C3D_Position, pSnd->vecPosition )");
    // A sound that is not attached to a thing has no carrier to give it a velocity, so none is
    // sent.
    if (sound->idAttachedObject.Value() != 0)
        ASSERT_AS(TheWavManager().Control3D(sound->idWav, C3D_Velocity, sound->vecVelocity),
                  "TheWavManager().Control3D( pSnd->idWav, C3D_Velocity, pSnd->vecVelocity )");
}

// Imitates position with volume and pan alone. The distance is already contained in
// pctEst3dVolume, so the master volume is multiplied in here and the direction becomes the pan.
void Sfx3DManagerDS::RefreshEstimated(Sound* sound) {
    ASSERT_AS(sound->idWav.IsValid(), "pSnd->idWav.IsValid()");
    ASSERT(0 <= sound->pctEst3dVolume && 100 >= sound->pctEst3dVolume);
    ASSERT_AS(TheWavManager().ControlSound(sound->idWav, CSP_Volume, (sound->pctEst3dVolume * _vol) / 100),
              "TheWavManager().ControlSound( pSnd->idWav, CSP_Volume, (pSnd->pctEst3dVolume * _vol) / 100 )");
    // Within distMin the sound is centred, because at close range a small movement would swing the
    // angle from side to side.
    if (sound->mRelativeDist <= dbSoundTypes[sound->idSoundType].distMin) {
        ASSERT(TheWavManager().ControlSound(sound->idWav, CSP_Pan, 0));
        return;
    }
    // Only the listener's horizontal plane counts; +z is ahead.
    Vector3d<double> v = sound->vecPosition * _matListenerInverse;
    v.y = 0;
    if (v.LengthSquared() > 0)
        v.Normalize();
    // Rounding can leave a unit vector's component slightly outside -1 to 1, where acos gives NaN,
    // so it is clamped first.
    const double z = std::min(1.0, std::max(-1.0, v.z));
    // acos gives 0 to 180 degrees without a side, and the sign of x supplies it.
    int angle = int(std::acos(z) * 180.0 / PI * (v.x >= 0 ? 1 : -1));
    ASSERT(180 >= angle && -180 <= angle);
    // Pan cannot tell front from back, so directions behind are mirrored to the front and the
    // result stays within -90 to 90. An angle of 150 folds to 30 and sets pan -30; -120 folds to
    // -60 and sets pan 60.
    if (angle > 90)
        angle = 180 - angle;
    else if (angle < -90)
        angle = -180 - angle;
    ASSERT_AS(TheWavManager().ControlSound(sound->idWav, CSP_Pan, -angle),
              "TheWavManager().ControlSound( pSnd->idWav, CSP_Pan, -angle )");
}

void Sfx3DManagerDS::Pause() {
    if (!RegionInRange(idListenerSpaceRegion))
        return;
    for (auto& [key, sound] : _mapSoundsByRegion[idListenerSpaceRegion])
        if (sound->idWav.IsValid())
            TheWavManager().ControlPlay(sound->idWav, CPA_Pause);
    // Set only when a listener region exists, and _tmPause is meaningful only together with this
    // flag.
    _bPaused = true;
    _tmPause = Now();
}

void Sfx3DManagerDS::Resume() {
    if (!RegionInRange(idListenerSpaceRegion))
        return;
    // Only a pause that took place moves the clocks: the game resumes at
    // its start after a pause that found no listener region.
    const int paused = _bPaused ? Now() - _tmPause : 0;
    for (auto& [key, sound] : _mapSoundsByRegion[idListenerSpaceRegion]) {
        // Shifting by the pause keeps the elapsed time as it was. Started at 1500, paused at 2000
        // and resumed at 5000, a sound gets start 4500 and is again 500 ms in. A start of 0 is
        // left alone, as Stop and StopAll use it for a sound that is not running.
        if (sound->tmStart != 0)
            sound->tmStart += paused;
        if (sound->idWav.IsValid())
            TheWavManager().ControlPlay(sound->idWav, CPA_Resume);
    }
    _bPaused = false;
    _tmPause = 0;
}

void Sfx3DManagerDS::Mute() {
    ASSERT(RegionInRange(idListenerSpaceRegion));
    for (auto& [key, sound] : _mapSoundsByRegion[idListenerSpaceRegion])
        if (sound->idWav.IsValid())
            ASSERT_AS(TheWavManager().ControlSound(sound->idWav, CSP_Mute, 1),
                      "TheWavManager().ControlSound( pSnd->idWav, CSP_Mute, 1 )");
    // The flag travels with Duplicate and Save, separately from the waves that were just muted.
    _bMuted = true;
}

void Sfx3DManagerDS::Unmute() {
    ASSERT(RegionInRange(idListenerSpaceRegion));
    for (auto& [key, sound] : _mapSoundsByRegion[idListenerSpaceRegion])
        if (sound->idWav.IsValid())
            ASSERT_AS(TheWavManager().ControlSound(sound->idWav, CSP_Mute, 0),
                      "TheWavManager().ControlSound( pSnd->idWav, CSP_Mute, 0 )");
    _bMuted = false;
}

// Each sound is copied as its own object, while handles and voice ids keep their values. That is
// why the buckets, the forgotten list and the slots can be copied as they stand and still fit the
// copied sounds.
Sfx3DManager* Sfx3DManagerDS::Duplicate() const {
    auto* dup = new Sfx3DManagerDS;
    for (const auto& [key, sound] : _mapSounds) {
        auto copy = std::make_unique<Sound>(*sound);
        Sound* raw = copy.get();
        dup->_mapSounds[key] = std::move(copy);
        // The region map needs the address of the copy; an entry taken over from the original
        // would point into the other manager.
        dup->EnterRegion(raw);
    }
    dup->_mapObjIdBuckets = _mapObjIdBuckets;
    dup->_lstForgottenSounds = _lstForgottenSounds;
    for (int t = 0; t < NUMBER_OF_SOUND_ENUMS; ++t)
        for (int i = 0; i < VOICES; ++i)
            dup->_lstWavLinks[t][i] = _lstWavLinks[t][i];
    dup->_bMuted = _bMuted;
    dup->_bPaused = _bPaused;
    dup->_tmPause = _tmPause;
    dup->idListenerObject = idListenerObject;
    dup->idListenerSpaceRegion = idListenerSpaceRegion;
    dup->_vecListenerPosition = _vecListenerPosition;
    dup->_matListener = _matListener;
    dup->_matListenerInverse = _matListenerInverse;
    dup->_vol = _vol;
    dup->_bUse3D = _bUse3D;
    dup->_nMaxAudible = _nMaxAudible;
    return dup;
}

namespace {

Sfx3DSavedState::Matrix MatrixImage(const QevDoubleMatrix& m) {
    Sfx3DSavedState::Matrix image;
    image.flags = m.RotationCount();
    // Twelve numbers, x, y and z of four rows, in the order in which MatrixFrom hands them back to
    // the constructor.
    for (int r = 0; r < 4; ++r) {
        image.rows[r][0] = m.Row(r).x;
        image.rows[r][1] = m.Row(r).y;
        image.rows[r][2] = m.Row(r).z;
    }
    return image;
}

QevDoubleMatrix MatrixFrom(const Sfx3DSavedState::Matrix& image) {
    const auto& r = image.rows;
    return QevDoubleMatrix(r[0][0], r[0][1], r[0][2], r[1][0], r[1][1], r[1][2], r[2][0], r[2][1], r[2][2], r[3][0],
                           r[3][1], r[3][2]);
}

} // namespace

void Sfx3DManagerDS::Save(DataBuffer* buffer) const {
    ASSERT(0 != buffer);
    auto state = std::make_unique<Sfx3DSavedState>();
    // Saved because the start times and the pause time mean something only relative to this clock;
    // Restore sets the clock back to it.
    state->clock = Now();
    for (const auto& [key, sound] : _mapSounds) {
        Sfx3DSavedState::Sound s;
        s.idSound = sound->idSound.Value();
        s.idSoundType = sound->idSoundType;
        s.idWav = sound->idWav.Value();
        s.idSpaceRegion = sound->idSpaceRegion;
        s.idAttachedObject = sound->idAttachedObject.Word();
        s.vecPosition = sound->vecPosition;
        s.vecVelocity = sound->vecVelocity;
        s.mRelativeDist = sound->mRelativeDist;
        s.tmStart = sound->tmStart;
        s.pctEst3dVolume = sound->pctEst3dVolume;
        s.nFreq = sound->nFreq;
        s.bLoop = sound->bLoop;
        state->sounds.push_back(s);
    }
    for (const auto& [index, handles] : _mapObjIdBuckets) {
        Sfx3DSavedState::Bucket b;
        // The key is cut to its low 16 bits, and Restore uses the stored value as the index.
        b.key = uint32_t(index) & 0xFFFFu;
        for (const SndID& h : handles)
            b.handles.push_back(h.Value());
        state->buckets.push_back(std::move(b));
    }
    for (const SndID& h : _lstForgottenSounds)
        state->forgotten.push_back(h.Value());
    for (int t = 0; t < NUMBER_OF_SOUND_ENUMS; ++t)
        for (int i = 0; i < VOICES; ++i)
            state->slots[t][i] = {_lstWavLinks[t][i].idWav.Value(), _lstWavLinks[t][i].idSound.Value()};
    state->muted = _bMuted;
    state->paused = _bPaused;
    state->tmPause = _tmPause;
    state->listenerObject = idListenerObject.Word();
    state->listenerRegion = idListenerSpaceRegion;
    state->listenerPosition = _vecListenerPosition;
    state->listener = MatrixImage(_matListener);
    state->listenerInverse = MatrixImage(_matListenerInverse);
    state->volume = _vol;
    state->use3D = _bUse3D;
    state->maxAudible = _nMaxAudible;
    state->Write(buffer);
}

void Sfx3DManagerDS::Restore(DataBuffer* buffer) {
    ASSERT(0 != buffer);
    // Clearing comes before the test for a section, so a record without sound also leaves the
    // manager empty. It stops the playing waves too, which makes their slots fit to be taken
    // again.
    Clear();
    // A record written without sound has no section: the manager starts
    // with no sounds.
    if (!HasSavedSection(buffer))
        return;
    auto state = std::make_unique<Sfx3DSavedState>();
    state->Read(buffer);
    // The start times keep their meaning on the writer's clock.
    RealTime().SetTime(state->clock);
    for (const Sfx3DSavedState::Sound& s : state->sounds) {
        auto sound = std::make_unique<Sound>();
        sound->idSound = SndID::FromValue(s.idSound);
        sound->idSoundType = s.idSoundType;
        // The voices of the run that wrote the stream name nothing here, or
        // another wave: the sound takes a voice of its own at the next update.
        sound->idSpaceRegion = s.idSpaceRegion;
        sound->idAttachedObject = ObjId::FromWord(s.idAttachedObject);
        sound->vecPosition = s.vecPosition;
        sound->vecVelocity = s.vecVelocity;
        sound->mRelativeDist = s.mRelativeDist;
        sound->tmStart = s.tmStart;
        sound->pctEst3dVolume = s.pctEst3dVolume;
        sound->nFreq = s.nFreq;
        sound->bLoop = s.bLoop;
        Sound* raw = sound.get();
        // The sound keeps its saved handle as the key, because the buckets and the forgotten list
        // restored below, and owners that stored the handle, refer to it by that value.
        _mapSounds[s.idSound] = std::move(sound);
        EnterRegion(raw);
    }
    for (const Sfx3DSavedState::Bucket& b : state->buckets) {
        std::vector<SndID>& list = _mapObjIdBuckets[int(b.key)];
        for (uint16_t h : b.handles)
            list.push_back(SndID::FromValue(h));
    }
    for (uint16_t h : state->forgotten)
        _lstForgottenSounds.push_back(SndID::FromValue(h));
    // The voice slots keep this manager's own waves, all idle now.
    for (auto& type : _lstWavLinks)
        for (WavLink& link : type)
            link.idSound.SetNull();
    _bMuted = state->muted;
    _bPaused = state->paused;
    _tmPause = state->tmPause;
    idListenerObject = ObjId::FromWord(state->listenerObject);
    idListenerSpaceRegion = state->listenerRegion;
    _vecListenerPosition = state->listenerPosition;
    _matListener = MatrixFrom(state->listener);
    _matListenerInverse = MatrixFrom(state->listenerInverse);
    _vol = state->volume;
    _bUse3D = state->use3D;
    _nMaxAudible = state->maxAudible;
}
