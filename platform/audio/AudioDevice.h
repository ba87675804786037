#pragma once
// The sound device: it makes sound buffers, owns the one listener and mixes
// every playing buffer into 44.1 kHz, 16-bit stereo. Two backends drive the
// mixer: SDL's audio callback for players (so SDL's own drivers work, the
// disk writer included), and, headless, a capture mixer that mixes as far as
// the platform clock has moved each time the device is used, so tests that
// advance a manual clock hear exactly that much and can read what was mixed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioTypes.h"
#include "platform/audio/SoundBuffer.h"

namespace plat {

struct AudioCore;

class AudioDevice {
public:
    enum class Backend { Sdl, Capture };

    // The capture backend when the program is headless, else SDL's default
    // output. Null when SDL has no output to give; `why` then says why.
    static std::unique_ptr<AudioDevice> Open(std::string* why);
    static std::unique_ptr<AudioDevice> OpenCapture();
    static std::unique_ptr<AudioDevice> OpenSdl(std::string* why);
    // The drivers OpenSdl tries, in SDL's order (`sdlDrivers`): when the
    // player names one (`named`, SDL_AUDIODRIVER), one empty name, which lets
    // SDL choose as it always does; otherwise those SDL would try by itself
    // (not the disk writer nor the dummy), without the ones that can only
    // play through a sound card of this machine when it has none: ALSA and
    // sndio would then fill the terminal with their libraries' errors.
    static std::vector<std::string> DriversToTry(const std::vector<std::string>& sdlDrivers, const char* named,
                                                 bool hasSoundCard);

    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    Backend GetBackend() const { return backend_; }
    // The name of the driver that plays the sound ("capture" headless).
    const std::string& DriverName() const { return driver_; }

    // A buffer of `bytes` bytes of the given format, silent at first. Null
    // for a format the mixer cannot play, or a size of 0, above 64 MiB or not
    // a whole number of sample frames.
    std::unique_ptr<SoundBuffer> CreateBuffer(uint32_t caps, uint32_t bytes, const PcmFormat& format);
    // The output format is fixed: asking for it answers true, for any other false.
    bool SetPrimaryFormat(const PcmFormat& format);
    AudioListener& Listener() { return *listener_; }

    // Mixes the next `frames` frames of every playing buffer into `out`
    // (interleaved left, right) and moves their cursors: the backends' one
    // entry, public for the benchmark.
    void MixInto(int16_t* out, int frames);

    // Capture backend: mixes up to the clock's present now. While capturing
    // the mixed frames are kept until taken; otherwise they are dropped.
    void CatchUp();
    void SetCapturing(bool keep);
    std::vector<int16_t> TakeCaptured();
    // Frames mixed since the device opened.
    uint64_t FramesMixed() const;

private:
    AudioDevice(Backend backend, std::string driver);
    static void SdlCallback(void* self, uint8_t* stream, int len);
    // One try at SDL's output with the driver its hint names; a failure is
    // added to `failures`.
    static std::unique_ptr<AudioDevice> OpenSdlDriver(std::string* failures);

    Backend backend_;
    std::string driver_;
    std::shared_ptr<AudioCore> core_;
    std::unique_ptr<AudioListener> listener_;
    uint32_t sdlDevice_ = 0;
};

} // namespace plat
