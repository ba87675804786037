/*
 * Stands in for the wave manager by writing each request into a table of waves that tests read
 * directly. CreateWav makes the entry and hands out its ID; later calls look the ID up, change the
 * entry and return false if it is unknown. No time passes here, so a wave that was started counts
 * as playing until it is stopped or destroyed. Destroying a wave also erases its record, so a test
 * has to read it before that.
 */
#pragma once
// A wave manager that plays nothing and keeps what it was told of each wave
// (file, volume, pan, mute, playing, looping, start offset) and of the
// listener, for the effect managers' tests. File lengths are the test's.
#include <cstdint>
#include <map>
#include <string>

#include "sound/WavManager.h"

class RecordingWavManager : public WavManagerNull {
public:
    struct Wave {
        std::string file;
        bool is3D = false;
        int volume = 100;
        int pan = 0;
        int pitch = 100;
        bool muted = false;
        bool playing = false;
        bool paused = false;
        bool looping = false;
        // Stays -1 until the wave is first played or looped, which tells it apart from a start at
        // 0.
        int startMs = -1;
        int starts = 0;
    };

    WavID CreateWav(const std::string& filename, bool is3D, bool) override {
        WavID id;
        WavManager::NextID(id);
        Wave& w = waves[id.Value()];
        w.file = filename;
        w.is3D = is3D;
        return id;
    }
    bool PreloadFile(const std::string& filename) override {
        // A balance of preloads and releases: 0 means they match, and a release without a preload
        // shows as -1. An empty name is counted too, although the call then answers false.
        preloaded[filename] += 1;
        return !filename.empty();
    }
    bool ReleaseFile(const std::string& filename) override {
        preloaded[filename] -= 1;
        return true;
    }
    Msecs GetFileLength(const std::string& filename) override {
        const auto it = lengths.find(filename);
        // A file whose length the test has not set lasts 1000 ms.
        return Msecs(it == lengths.end() ? 1000 : it->second);
    }
    bool DestroyWav(const WavID& id) override { return waves.erase(id.Value()) == 1; }
    bool IsValidWav(const WavID& id) override { return waves.count(id.Value()) == 1; }
    bool IsPlaying(const WavID& id) override { return Has(id) && waves[id.Value()].playing; }
    bool Play(const WavID& id, const Msecs& start) override { return Start(id, start, false); }
    bool Loop(const WavID& id, const Msecs& start) override { return Start(id, start, true); }
    // A pause leaves `playing` true and marks only a wave that is playing, so Resume has just one
    // flag to clear. Stop clears both. An action not handled here changes nothing and still
    // returns true.
    bool ControlPlay(const WavID& id, ControlPlayAction action) override {
        if (!Has(id))
            return false;
        Wave& w = waves[id.Value()];
        if (action == CPA_Stop)
            w.playing = w.paused = false;
        else if (action == CPA_Pause)
            w.paused = w.playing;
        else if (action == CPA_Resume)
            w.paused = false;
        return true;
    }
    // Values are stored as given, without limits, so tests see exactly what the caller sent.
    bool ControlSound(const WavID& id, ControlSoundParam param, int value) override {
        if (!Has(id))
            return false;
        Wave& w = waves[id.Value()];
        if (param == CSP_Volume)
            w.volume = value;
        else if (param == CSP_Pan)
            w.pan = value;
        else if (param == CSP_Pitch)
            w.pitch = value;
        else if (param == CSP_Mute)
            w.muted = value != 0;
        return true;
    }
    bool SetListenerPosition(const Vector3d<double>& pos) override {
        listener = pos;
        return true;
    }

    bool Has(const WavID& id) const { return waves.count(id.Value()) == 1; }
    // Throws on an unknown ID. The methods above index the map, which would quietly add a wave,
    // and therefore ask Has first.
    Wave& Of(const WavID& id) { return waves.at(id.Value()); }
    // Paused waves are counted as well, since a pause does not clear `playing`.
    int Playing() const {
        int n = 0;
        for (const auto& [id, w] : waves)
            n += w.playing ? 1 : 0;
        return n;
    }

    std::map<uint16_t, Wave> waves;
    std::map<std::string, int> preloaded;
    std::map<std::string, int> lengths;
    Vector3d<double> listener{0, 0, 0};

private:
    // Shared by Play and Loop. Starting a wave again clears its pause and replaces the offset and
    // the loop flag, while `starts` keeps counting, so a test can see a restart.
    bool Start(const WavID& id, const Msecs& start, bool loop) {
        if (!Has(id))
            return false;
        Wave& w = waves[id.Value()];
        w.playing = true;
        w.paused = false;
        w.looping = loop;
        w.startMs = start.Value();
        w.starts += 1;
        return true;
    }
};
