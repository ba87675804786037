#pragma once
// A wave manager over the capture mixer under a manual clock, with a
// directory to write wave files into; what the mixer made can be taken.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/Clock.h"
#include "sound/DSDirectSound.h"
#include "sound/WavManagerDS.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/sound/WaveFiles.h"

class SoundFixture : public testing::Test {
protected:
    SoundFixture() {
        SetSoundDeviceChoice(SoundDeviceChoice::Capture);
        WavManager::Create(false);
        EXPECT_TRUE(TheWavManager().Init(nullptr));
        DirectSound()->Device()->SetCapturing(true);
    }
    ~SoundFixture() override {
        WavManager::Destroy();
        SetSoundDeviceChoice(SoundDeviceChoice::Automatic);
    }

    WavManagerDS& Manager() { return static_cast<WavManagerDS&>(TheWavManager()); }
    std::string Write(const std::string& name, const std::vector<uint8_t>& data) {
        WaveImage image;
        image.data = data;
        const std::string path = dir / name;
        WriteFile(path, image.Bytes());
        return path;
    }
    void Advance(uint32_t ms) { clock->Advance(ms); }
    std::vector<int16_t> Captured() { return DirectSound()->Device()->TakeCaptured(); }

    plat::ScopedManualClock clock{5000};
    TempDir dir;
};
