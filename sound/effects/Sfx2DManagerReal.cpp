/*
 * Plays a fixed set of sounds that have no position, with the waves and their descriptions held
 * once for all manager objects. The first object loads them from the description file and the last
 * one to go destroys them, while master volume, mute, pause and start times belong to each object.
 * A start time of 0 means not playing; other values let Resume and Resync work out how far a sound
 * has come. Restore leaves the waves alone, and Resync then starts those that should be sounding.
 */
#include "sound/effects/Sfx2DManagerReal.h"

#include <algorithm>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/StringDatabase.h"
#include "foundation/Timer.h"
#include "foundation/Trace.h"
#include "platform/sys/Files.h"
#include "sound/SoundTrace.h"
#include "sound/effects/SoundInfoFile.h"

namespace {

// String table 3 holds the names of the ten sounds in their order.
constexpr unsigned SOUND_2D_LOOKUP_TABLE = 3;

// Start times, pause times and elapsed times are all taken from this one clock, so they can be
// subtracted from each other.
int Now() { return int(RealTime().GetTime()); }

Sfx2DManager* MakeReal() {
    // Nothing to play through: the null manager stands in.
    if (!WavManager::Instance())
        return nullptr;
    return new Sfx2DManagerReal;
}

// The initializer runs during static initialization: the comma expression registers the maker and
// then yields true, so the variable exists only to trigger the call.
[[maybe_unused]] const bool realMakerRegistered = (Sfx2DManager::SetRealMaker(MakeReal), true);

} // namespace

Sound2DData Sfx2DManagerReal::dataForSounds[NUMBER_OF_SOUND_2D_ENUMS];
WavID Sfx2DManagerReal::idWavs[NUMBER_OF_SOUND_2D_ENUMS];
int Sfx2DManagerReal::s_nInstances = 0;

Sfx2DManagerReal::Sfx2DManagerReal() : _vol(TheApplicationSettings().GetAmbientVolume()) {
    Dump("Sfx2DManagerReal()\n");
    // The setting is forced into 0 to 100, so -5 becomes 0 and 130 becomes 100; the volume
    // products below divide by 100 and rely on that range.
    if (_vol < 0 || _vol > 100)
        _vol = _vol < 0 ? 0 : 100;
    if (s_nInstances == 0)
        LoadSounds();
    ++s_nInstances;
}

// The source object already counts as an instance, so the shared waves are loaded and only the
// count goes up. Without that step the first destructor to run could unload waves the other object
// still plays.
Sfx2DManagerReal::Sfx2DManagerReal(const Sfx2DManagerReal& other)
    : Sfx2DManager(), _vol(other._vol), _bMute(other._bMute), _bPause(other._bPause),
      _msPauseStart(other._msPauseStart) {
    Dump("Sfx2DManagerReal()\n");
    for (int i = 0; i < NUMBER_OF_SOUND_2D_ENUMS; ++i)
        msWavStartTimes[i] = other.msWavStartTimes[i];
    ++s_nInstances;
}

Sfx2DManagerReal::~Sfx2DManagerReal() {
    Dump("~Sfx2DManagerReal()\n");
    for (int& t : msWavStartTimes)
        t = 0;
    if (--s_nInstances == 0)
        UnloadSounds();
}

// Both bounds are exclusive: the invalid value and the count itself are refused.
bool Sfx2DManagerReal::InRange(int sd2) { return INVALID_SOUND_2D_ENUM < sd2 && NUMBER_OF_SOUND_2D_ENUMS > sd2; }

void Sfx2DManagerReal::ReadSoundInfo(const std::string& path, Sound2DData (&data)[NUMBER_OF_SOUND_2D_ENUMS]) {
    std::string text;
    if (!soundinfo::LoadText(path, &text)) {
        TraceAudio("No cockpit sounds: %s cannot be read", path.c_str());
        return;
    }
    std::vector<std::string> problems;
    // The first key selects the entry through the string table; the others arrive in r.values in
    // the order given here, so file name, looping, pan and volume are values 0 to 3. Reordering
    // the keys means changing the indexes below.
    const std::vector<soundinfo::Record> records = soundinfo::Parse(
        text, {"SoundID:", "SoundFileName:", "IsLooping:", "Pan:", "Volume:"},
        [](const char* name, unsigned* index) {
            return StringDatabase::FindString(SOUND_2D_LOOKUP_TABLE, name, index);
        },
        NUMBER_OF_SOUND_2D_ENUMS, &problems);
    for (const std::string& problem : problems)
        TraceAudio("soundinfo.txt %s", problem.c_str());
    const std::string directory = TheApplicationSettings().GetWavFiles();
    for (const soundinfo::Record& r : records) {
        Sound2DData& d = data[r.index];
        d._sWavName = r.values[0].empty() ? std::string() : plat::JoinPath(directory, r.values[0]);
        // Only a value that begins with '1' loops. An empty value turns looping off, although an
        // entry that is not described keeps its initial true.
        d._bLoop = !r.values[1].empty() && r.values[1][0] == '1';
        // Pan and volume go to the wave as they stand, so they are held to
        // what a wave takes.
        const int pan = soundinfo::ReadInt(r.values[2]);
        d._pan = pan < PAN_LEFT ? PAN_LEFT : pan > PAN_RIGHT ? PAN_RIGHT : pan;
        const int vol = soundinfo::ReadInt(r.values[3]);
        d._vol = vol < VOL_MIN ? VOL_MIN : vol > VOL_MAX ? VOL_MAX : vol;
    }
}

void Sfx2DManagerReal::LoadSounds() {
    for (Sound2DData& d : dataForSounds)
        d = Sound2DData();
    ReadSoundInfo(plat::JoinPath(TheApplicationSettings().GetWavFiles(), "soundinfo.txt"), dataForSounds);
    for (int i = 0; i < NUMBER_OF_SOUND_2D_ENUMS; ++i) {
        // Nulled before the name check, so a sound that is skipped cannot keep an id from an
        // earlier load.
        idWavs[i].SetNull();
        Sound2DData& d = dataForSounds[i];
        // A sound the file does not describe stays silent; every operation
        // passes over its null wave.
        if (d._sWavName.empty()) {
            TraceAudio("soundinfo.txt describes no sound %d", i);
            continue;
        }
        ASSERT_AS(TheWavManager().PreloadFile(d._sWavName), "TheWavManager().PreloadFile( dataForSounds[i]._sWavName )");
        // Resync compares this length with the elapsed time to tell whether a sound played once
        // has run out; an unknown length counts as 0.
        const Msecs length = TheWavManager().GetFileLength(d._sWavName);
        d._msLength = length.IsValid() ? length.Value() : 0;
        idWavs[i] = TheWavManager().CreateWav(d._sWavName, false, false);
        ASSERT_AS(idWavs[i].IsValid(), "idWavs[i].IsValid()");
    }
}

void Sfx2DManagerReal::UnloadSounds() {
    // The wave manager may already be gone at the end of a game.
    WavManager* waves = WavManager::Instance();
    // The ids are nulled even when the wave manager is gone, so a later first instance starts from
    // a clean table.
    for (int i = 0; i < NUMBER_OF_SOUND_2D_ENUMS; ++i) {
        if (idWavs[i].IsValid() && waves) {
            ASSERT_AS(waves->DestroyWav(idWavs[i]), "TheWavManager().DestroyWav( idWavs[i] )");
            ASSERT_AS(waves->ReleaseFile(dataForSounds[i]._sWavName),
                      "TheWavManager().ReleaseFile( dataForSounds[i]._sWavName )");
        }
        idWavs[i].SetNull();
    }
}

void Sfx2DManagerReal::StopAll() {
    for (int i = 0; i < NUMBER_OF_SOUND_2D_ENUMS; ++i) {
        if (idWavs[i].IsValid())
            ASSERT_AS(TheWavManager().ControlPlay(idWavs[i], CPA_Stop), "TheWavManager().ControlPlay( idWavs[i], CPA_Stop )");
        // A zero start time keeps Resync from starting the sound again.
        msWavStartTimes[i] = 0;
    }
}

void Sfx2DManagerReal::Pause() {
    // A second pause must not move _msPauseStart, or Resume would shift the start times by too
    // little.
    if (_bPause)
        return;
    for (const WavID& wav : idWavs)
        if (wav.IsValid())
            ASSERT_AS(TheWavManager().ControlPlay(wav, CPA_Pause), "TheWavManager().ControlPlay( idWavs[i], CPA_Pause )");
    _bPause = true;
    _msPauseStart = Now();
}

void Sfx2DManagerReal::Resume() {
    if (!_bPause)
        return;
    // Start times move forward by the length of the pause, so the time spent paused does not count
    // as played. A sound started at 1000, paused at 4000 and resumed at 6000 gets start 3000 and
    // is still 3000 ms in. Zero entries stay zero, since they mean not playing.
    const int paused = Now() - _msPauseStart;
    for (int i = 0; i < NUMBER_OF_SOUND_2D_ENUMS; ++i) {
        if (idWavs[i].IsValid())
            ASSERT_AS(TheWavManager().ControlPlay(idWavs[i], CPA_Resume),
                      "TheWavManager().ControlPlay( idWavs[i], CPA_Resume )");
        if (msWavStartTimes[i] != 0)
            msWavStartTimes[i] += paused;
    }
    _bPause = false;
    _msPauseStart = 0;
}

void Sfx2DManagerReal::Mute() {
    for (const WavID& wav : idWavs)
        if (wav.IsValid())
            ASSERT_AS(TheWavManager().ControlSound(wav, CSP_Mute, 1), "TheWavManager().ControlSound( idWavs[i], CSP_Mute, 1 )");
    // Remembered because Play applies the mute again to a wave it starts while the manager is
    // muted.
    _bMute = true;
}

void Sfx2DManagerReal::Unmute() {
    for (const WavID& wav : idWavs)
        if (wav.IsValid())
            ASSERT_AS(TheWavManager().ControlSound(wav, CSP_Mute, 0), "TheWavManager().ControlSound( idWavs[i], CSP_Mute, 0 )");
    _bMute = false;
}

void Sfx2DManagerReal::Play(int sd2, int nVolume) {
    ASSERT(INVALID_SOUND_2D_ENUM < sd2);
    ASSERT(NUMBER_OF_SOUND_2D_ENUMS > sd2);
    ASSERT(!_bPause);
    Sound2DData& d = dataForSounds[sd2];
    // A volume of 0 asks for the stored one. Any other value is clamped and replaces the stored
    // volume, which is shared, so it also holds for later plays and for other instances.
    if (nVolume != 0)
        d._vol = nVolume < VOL_MIN ? VOL_MIN : nVolume > VOL_MAX ? VOL_MAX : nVolume;
    // Recorded before the null check, so a sound without a wave still has a start time in the
    // saved state.
    msWavStartTimes[sd2] = Now();
    const WavID wav = idWavs[sd2];
    if (wav.IsNull())
        return;
    if (d._bLoop)
        ASSERT_AS(TheWavManager().Loop(wav, ZERO_MSECS), "TheWavManager().Loop( idWavs[sd2] )");
    else
        ASSERT_AS(TheWavManager().Play(wav, ZERO_MSECS), "TheWavManager().Play( idWavs[sd2] )");
    // The sound's own volume is scaled by the master volume as a percentage: 80 at a master of 50
    // gives 80 * 50 / 100 = 40.
    ASSERT_AS(TheWavManager().ControlSound(wav, CSP_Volume, d._vol * _vol / 100),
              "TheWavManager().ControlSound( idWavs[sd2], CSP_Volume, dataForSounds[sd2]._vol * _vol / 100 )");
    ASSERT_AS(TheWavManager().ControlSound(wav, CSP_Pan, d._pan),
              "TheWavManager().ControlSound( idWavs[sd2], CSP_Pan, dataForSounds[sd2]._pan )");
    if (_bMute)
        ASSERT_AS(TheWavManager().ControlSound(wav, CSP_Mute, 1), "TheWavManager().ControlSound( idWavs[sd2], CSP_Mute, 1 )");
}

void Sfx2DManagerReal::Stop(int sd2) {
    ASSERT(INVALID_SOUND_2D_ENUM < sd2);
    ASSERT(NUMBER_OF_SOUND_2D_ENUMS > sd2);
    if (idWavs[sd2].IsValid())
        ASSERT_AS(TheWavManager().ControlPlay(idWavs[sd2], CPA_Stop), "TheWavManager().ControlPlay( idWavs[sd2], CPA_Stop )");
    msWavStartTimes[sd2] = 0;
}

void Sfx2DManagerReal::SetSoundVolume(int sd2, int volume) {
    ASSERT(InRange(sd2));
    ASSERT(volume <= 100 && volume >= 0);
    // Here 0 really is silence, unlike the volume argument of Play. The unscaled value is stored,
    // so a later master volume change starts from it again.
    dataForSounds[sd2]._vol = volume;
    if (idWavs[sd2].IsValid())
        ASSERT_AS(TheWavManager().ControlSound(idWavs[sd2], CSP_Volume, volume * _vol / 100),
                  "TheWavManager().ControlSound( idWavs[sd2], CSP_Volume, dataForSounds[sd2]._vol * _vol / 100 )");
}

Sfx2DManager* Sfx2DManagerReal::Duplicate() const { return new Sfx2DManagerReal(*this); }

// The order and widths must match Restore and SAVED_BYTES: 4 + 1 + 1 + 4 bytes, then 4 for each
// start time, which for ten sounds makes 50.
void Sfx2DManagerReal::Save(DataBuffer* buffer) const {
    ASSERT(0 != buffer);
    buffer->Write(int32_t(_vol), 4);
    buffer->WriteChar(_bMute ? 1 : 0, 1);
    buffer->WriteChar(_bPause ? 1 : 0, 1);
    buffer->Write(int32_t(_msPauseStart), 4);
    for (int t : msWavStartTimes)
        buffer->Write(int32_t(t), 4);
}

// Everything is read into locals and the volume checked before a member changes, so a refused
// state leaves the manager as it was.
void Sfx2DManagerReal::Restore(DataBuffer* buffer) {
    ASSERT(0 != buffer);
    int32_t vol = 0;
    char mute = 0, pause = 0;
    int32_t pauseStart = 0;
    buffer->Read(vol);
    buffer->Read(mute);
    buffer->Read(pause);
    buffer->Read(pauseStart);
    int32_t starts[NUMBER_OF_SOUND_2D_ENUMS];
    for (int32_t& t : starts)
        buffer->Read(t);
    if (vol < 0 || vol > 100)
        throw DataBufferError("saved 2D sound state refused: volume " + std::to_string(vol));
    _vol = vol;
    _bMute = mute != 0;
    _bPause = pause != 0;
    _msPauseStart = pauseStart;
    for (int i = 0; i < NUMBER_OF_SOUND_2D_ENUMS; ++i)
        msWavStartTimes[i] = starts[i];
}

void Sfx2DManagerReal::Resync() {
    const int now = Now();
    for (int i = 0; i < NUMBER_OF_SOUND_2D_ENUMS; ++i) {
        const Sound2DData& d = dataForSounds[i];
        // A sound played once whose length has passed is marked as not playing. With length 800
        // and start 1000, a clock of 2000 gives 1000 elapsed and clears the entry; looping sounds
        // never run out.
        if (!d._bLoop && d._msLength < now - msWavStartTimes[i])
            msWavStartTimes[i] = 0;
        const WavID wav = idWavs[i];
        if (wav.IsNull())
            continue;
        // A sound that should be sounding but is silent is started again. One played once
        // continues where it would have been, so start 1000 at clock 1500 begins 500 ms in; the
        // lower limit of 0 covers a clock that stands before the start time.
        if (msWavStartTimes[i] != 0 && !TheWavManager().IsPlaying(wav)) {
            if (d._bLoop)
                ASSERT_AS(TheWavManager().Loop(wav, ZERO_MSECS), "TheWavManager().Loop( idWavs[i] )");
            else
                ASSERT_AS(TheWavManager().Play(wav, Msecs(std::max(0, now - msWavStartTimes[i]))),
                          "TheWavManager().Play( idWavs[i], static_cast<Msecs>(RealTime().GetTime() - "
                          "msWavStartTimes[i] ))");
        } else {
            ASSERT_AS(TheWavManager().ControlPlay(wav, CPA_Stop), "TheWavManager().ControlPlay( idWavs[i], CPA_Stop )");
        }
    }
}

// The stored volumes stay unscaled and each product is formed afresh, so repeated changes do not
// pile up rounding: a sound at 60 under a master of 50 plays at 30.
void Sfx2DManagerReal::SetVolume(int nNewVolume) {
    ASSERT(0 <= nNewVolume);
    ASSERT(100 >= nNewVolume);
    _vol = nNewVolume;
    for (int i = 0; i < NUMBER_OF_SOUND_2D_ENUMS; ++i)
        if (idWavs[i].IsValid())
            ASSERT_AS(TheWavManager().ControlSound(idWavs[i], CSP_Volume, dataForSounds[i]._vol * _vol / 100),
                      "TheWavManager().ControlSound( idWavs[i], CSP_Volume, dataForSounds[i]._vol * _vol / 100 )");
}
