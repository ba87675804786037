// Wave files read back: any bytes either fail to open with a reason, or open
// as a source whose every seek and read stays inside the data, and whose PCM
// is played through the mixer. Any assertion or fatal error reached here is
// a fault. MPEG audio waves decode through WavMP3File: garbage decodes to
// silence, never a crash or a hang.
// fuzz-sources: sound/WavFile.cpp sound/WavSource.cpp sound/WavMP3File.cpp sound/WavBuffer.cpp platform/mp3/MP3Decoder.cpp platform/mp3/ACMStream.cpp platform/audio/AudioTypes.cpp platform/audio/AudioDevice.cpp platform/audio/SoundBuffer.cpp platform/audio/Mixer.cpp platform/sys/Clock.cpp platform/sys/Files.cpp platform/sys/MessageBox.cpp platform/sys/DisplayLoss.cpp platform/sys/SharedLibrary.cpp platform/input/KeyCodes.cpp platform/video/SoftwareGl.cpp
// fuzz-flags: -I/usr/include/SDL2 -lSDL2 -lmpg123
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "sound/WavFile.h"
#include "sound/WavMP3File.h"

void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
void ReleaseFatal(const char*, ...) { __builtin_trap(); }
void TraceAudio(const char*, ...) {}
// Audio resources come through the loader, which this target does not run.
WavSource* CreateAudioResourceSource(const std::string&) { return new WavSilence; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size ? size : 1, "rb");
    if (!file) return 0;
    RiffWaveLayout layout;
    std::string error;
    const bool ok = ReadRiffWaveLayout(file, size, &layout, &error);
    std::fclose(file);
    if (!ok) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (uint64_t(layout.dataOffset) + layout.dataSize > size) __builtin_trap();
    if (layout.format.extra.size() != layout.format.cbSize) __builtin_trap();

    // Through a real file as the game opens it, and played when it can be.
    char path[] = "/tmp/riffwavefuzz-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return 0;
    std::FILE* out = fdopen(fd, "wb");
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    WavSource* source = WavSource::Create(path);
    std::remove(path);
    const int bytes = source->GetDataSize();
    std::vector<char> buffer(size_t(bytes) + 1);
    source->Seek(0);
    // A file source stops at its data's end; an MPEG source hands out the
    // whole request, silent past the end.
    const int got = source->Read(buffer.data(), bytes + 1);
    if (got != bytes && !(dynamic_cast<WavMP3File*>(source) && got == bytes + 1)) __builtin_trap();
    source->GetDuration();
    static auto device = plat::AudioDevice::OpenCapture();
    const WaveFormat* f = source->GetWavFormatEx();
    const uint32_t usable = uint32_t(bytes - bytes % f->nBlockAlign);
    if (auto b = device->CreateBuffer(plat::SoundBuffer::CTRL_FREQUENCY, usable, f->Pcm())) {
        void *p1, *p2;
        uint32_t n1, n2;
        if (!b->Lock(0, usable, &p1, &n1, &p2, &n2)) __builtin_trap();
        std::copy(buffer.begin(), buffer.begin() + n1, static_cast<char*>(p1));
        b->SetFrequency(f->nSamplesPerSec / 3 + 100);
        b->Play(false);
        int16_t mixed[2 * 256];
        device->MixInto(mixed, 256);
    }
    delete source;
    return 0;
}
