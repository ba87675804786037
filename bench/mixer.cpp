// The software mixer: 100 voices placed in 3D, each with its own volume,
// mixed into one 10 ms block of 44.1 kHz stereo (441 frames) on one core.
// The goal is well under 0.5 ms a block.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace {

void MixHundredVoices(benchmark::State& state) {
    auto device = plat::AudioDevice::OpenCapture();
    const bool threeD = state.range(0) != 0;
    plat::PcmFormat format; // 44.1 kHz 16-bit stereo
    // A second of a tone per voice, at rates a little off the output's so
    // that every voice is resampled.
    std::vector<int16_t> tone(2 * 44100);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(8000 * std::sin(double(i) * 0.01));
    std::vector<std::unique_ptr<plat::SoundBuffer>> voices;
    for (int v = 0; v < 100; ++v) {
        const uint32_t caps = plat::SoundBuffer::CTRL_VOLUME | plat::SoundBuffer::CTRL_FREQUENCY |
                              (threeD ? plat::SoundBuffer::CTRL_3D : plat::SoundBuffer::CTRL_PAN);
        auto b = device->CreateBuffer(caps, uint32_t(tone.size() * 2), format);
        void *p1, *p2;
        uint32_t n1, n2;
        b->Lock(0, b->Size(), &p1, &n1, &p2, &n2);
        std::memcpy(p1, tone.data(), n1);
        b->Unlock(p1, n1, p2, n2);
        b->SetVolume(-100 * (v % 20));
        b->SetFrequency(44100 + 37 * v);
        if (threeD) {
            b->SetPosition({float(v % 10) * 30 - 150, 0, float(v / 10) * 30 + 5}, plat::Apply::Now);
            b->SetVelocity({float(v % 3), 0, -float(v % 5)}, plat::Apply::Now);
            b->SetMinDistance(20, plat::Apply::Now);
            b->SetMaxDistance(2000, plat::Apply::Now);
        } else {
            b->SetPan(v * 200 - 10000);
        }
        b->Play(true);
        voices.push_back(std::move(b));
    }
    std::vector<int16_t> out(441 * 2);
    for (auto _ : state) {
        device->MixInto(out.data(), 441);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(threeD ? "3D, volume, Doppler" : "volume and pan");
}

} // namespace

BENCHMARK(MixHundredVoices)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
