#pragma once
// Songs over sample sections in a pack of the test's own, played by the
// capture mixer under the manual clock, one simulation cycle at a time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ResourceTypes.h"
#include "platform/sys/Clock.h"
#include "sound/DSDirectSound.h"
#include "sound/WavManagerDS.h"
#include "sound/music/SectionTracker.h"
#include "sound/music/SongData.h"
#include "tests/foundation/LoaderFixture.h"
#include "tools/sampledata/Mp3Encoder.h"
#include "tools/sampledata/SampleMusic.h"

// Sets the music's generator for a test and gives the old state back after.
class SeededMusicRandom {
public:
    explicit SeededMusicRandom(uint32_t seed) { MusicRandom::Instance().Seed(seed); }
    ~SeededMusicRandom() { MusicRandom::Instance() = saved; }

private:
    MusicRandom saved = MusicRandom::Instance();
};

class MusicFixture : public LoaderTest {
protected:
    static constexpr uint32_t CYCLE_MS = 62;

    ~MusicFixture() override {
        if (waves) {
            WavManager::Destroy();
            SetSoundDeviceChoice(SoundDeviceChoice::Automatic);
        }
    }

    // Raw sections (quick to read) of a steady level each, so that what
    // sounds can be told apart.
    void AddSections(const std::vector<sampledata::SampleSection>& sections, int frames) {
        for (size_t i = 0; i < sections.size(); ++i) {
            std::vector<int16_t> pcm(size_t(frames) * 2, int16_t(1000 + 500 * int(i)));
            pack.Add(1, AUDIO_RES, sections[i].name + ".mra", sampledata::AudioResourceBytes(pcm, 2, false));
        }
    }

    // The sample song's labels over raw sections; `data` holds the song.
    void BuildSampleSong(const std::string& name = "bnewa") {
        const auto sections = sampledata::SampleSongSections(name);
        AddSections(sections, sampledata::SAMPLE_SECTION_FRAMES);
        sampledata::BuildSong(name, sections, data);
    }

    // Starts the loader and a wave manager on the capture mixer.
    void StartSound() {
        Start();
        SetSoundDeviceChoice(SoundDeviceChoice::Capture);
        WavManager::Create(false);
        waves = true;
        ASSERT_TRUE(TheWavManager().Init(nullptr));
        DirectSound()->Device()->SetCapturing(true);
    }

    // The clock moves one cycle and the streams are refilled; the song's own
    // update is the caller's.
    void Tick() {
        clock->Advance(CYCLE_MS);
        TheWavManager().UpdateStreams();
    }

    std::vector<int16_t> Captured() { return DirectSound()->Device()->TakeCaptured(); }

    plat::ScopedManualClock clock{5000};
    SeededMusicRandom seeded{12345};
    MusicSongData data;
    bool waves = false;
};
