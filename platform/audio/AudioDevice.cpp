/*
 * Opens a sound output and passes the work on it to the shared AudioCore, under that core's mutex.
 * Open takes the capture backend when headless; otherwise OpenSdl tries one driver after another
 * until OpenSdlDriver gets one running. From then on SDL's callback pulls sound through MixInto.
 * The capture backend has no callback: CreateBuffer, CatchUp, SetCapturing and TakeCaptured call
 * CatchUpLocked, which mixes the frames the clock has made due.
 */
#include "platform/audio/AudioDevice.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/audio/AudioCore.h"
#include "platform/sys/Clock.h"
#include "platform/sys/MessageBox.h"

namespace plat {
namespace {

using Guard = std::lock_guard<std::mutex>;

constexpr uint32_t MAX_BUFFER_BYTES = 64u << 20;
// About 12 ms of output a callback: short enough that the game's refills,
// every cycle of 62 ms, stay well ahead.
constexpr int SDL_CALLBACK_FRAMES = 512;

} // namespace

AudioDevice::AudioDevice(Backend backend, std::string driver)
    : backend_(backend), driver_(std::move(driver)), core_(std::make_shared<AudioCore>()) {
    // The listener works on the core by reference, so the core must exist first. Members are
    // destroyed in reverse order, listener_ before core_.
    listener_.reset(new AudioListener(*core_));
}

std::unique_ptr<AudioDevice> AudioDevice::Open(std::string* why) {
    if (IsHeadless()) return OpenCapture();
    return OpenSdl(why);
}

std::unique_ptr<AudioDevice> AudioDevice::OpenCapture() {
    std::unique_ptr<AudioDevice> device(new AudioDevice(Backend::Capture, "capture"));
    device->core_->capture = true;
    // CatchUpLocked counts due frames from this moment; left at 0, the clock's whole reading so
    // far would count as time to mix.
    device->core_->startMs = TimeGetTime();
    return device;
}

std::vector<std::string> AudioDevice::DriversToTry(const std::vector<std::string>& sdlDrivers, const char* named,
                                                   bool hasSoundCard) {
    // The empty name is still one entry, so OpenSdl makes one try and sets no hint for it.
    if (named && *named) return {""};
    std::vector<std::string> tried;
    // Without a sound card, pulseaudio, alsa, disk, dummy becomes just pulseaudio.
    for (const std::string& driver : sdlDrivers) {
        if (driver == "disk" || driver == "dummy") continue;
        if (!hasSoundCard && (driver == "alsa" || driver == "sndio")) continue;
        tried.push_back(driver);
    }
    return tried;
}

namespace {

// ALSA's cards are the devices of /dev/snd.
bool MachineHasSoundCard() {
    // With an error code neither call throws: a missing, unreadable or empty directory gives
    // false.
    std::error_code error;
    return std::filesystem::is_directory("/dev/snd", error) &&
           std::filesystem::directory_iterator("/dev/snd", error) != std::filesystem::directory_iterator();
}

} // namespace

std::unique_ptr<AudioDevice> AudioDevice::OpenSdl(std::string* why) {
    std::vector<std::string> sdlDrivers;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
        if (const char* name = SDL_GetAudioDriver(i)) sdlDrivers.emplace_back(name);
    const bool hasSoundCard = MachineHasSoundCard();
    const std::vector<std::string> drivers = DriversToTry(sdlDrivers, std::getenv("SDL_AUDIODRIVER"), hasSoundCard);
    std::string failures;
    for (const std::string& driver : drivers) {
        // The hint names the driver SDL starts, over an empty SDL_AUDIODRIVER
        // too; none (empty) leaves SDL's own choice.
        if (!driver.empty()) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
        std::unique_ptr<AudioDevice> device = OpenSdlDriver(&failures);
        // The hint is needed only while SDL starts the driver; dropped here, it does not outlive
        // the try, whether that worked or not.
        if (!driver.empty()) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (device) return device;
    }
    if (why) {
        const char* named = std::getenv("SDL_AUDIODRIVER");
        *why = !hasSoundCard && !(named && *named) ? "no sound card, and no sound server answers" : failures;
    }
    return nullptr;
}

std::unique_ptr<AudioDevice> AudioDevice::OpenSdlDriver(std::string* failures) {
    // Joins the failures of successive tries with semicolons and returns null, so a failing step
    // can report and leave in one statement.
    auto fail = [&](const std::string& what) {
        if (!failures->empty()) *failures += "; ";
        *failures += what;
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(std::string("SDL audio cannot start: ") + SDL_GetError());
    std::unique_ptr<AudioDevice> device(new AudioDevice(Backend::Sdl, ""));
    SDL_AudioSpec want{}, have{};
    want.freq = int(OUTPUT_RATE);
    want.format = AUDIO_S16SYS;
    want.channels = OUTPUT_CHANNELS;
    want.samples = SDL_CALLBACK_FRAMES;
    want.callback = &AudioDevice::SdlCallback;
    // The callback keeps this raw pointer, so the device must stay at its heap address until SDL
    // has closed the output.
    want.userdata = device.get();
    // No changes allowed: SDL converts to whatever the driver takes.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        const char* driver = SDL_GetCurrentAudioDriver();
        // The driver's name and the error are read before the subsystem is shut down. sdlDevice_
        // is still 0 here, so the destructor does not shut it down a second time.
        const std::string what =
            std::string("no sound output through ") + (driver ? driver : "SDL") + ": " + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(what);
    }
    device->sdlDevice_ = id;
    const char* driver = SDL_GetCurrentAudioDriver();
    device->driver_ = driver ? driver : "sdl";
    // SDL opens devices paused, so the callback first runs here, once the device's fields are set.
    SDL_PauseAudioDevice(id, 0);
    return device;
}

AudioDevice::~AudioDevice() {
    if (sdlDevice_) {
        // Closing waits for a running callback: after it none touches this.
        SDL_CloseAudioDevice(sdlDevice_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void AudioDevice::SdlCallback(void* self, uint8_t* stream, int len) {
    auto* device = static_cast<AudioDevice*>(self);
    // A frame is 2 samples of 2 bytes: 2048 bytes are 512 frames.
    const int frames = len / int(sizeof(int16_t) * OUTPUT_CHANNELS);
    device->MixInto(reinterpret_cast<int16_t*>(stream), frames);
}

std::unique_ptr<SoundBuffer> AudioDevice::CreateBuffer(uint32_t caps, uint32_t bytes, const PcmFormat& format) {
    if (!format.IsPlayable() || bytes == 0 || bytes > MAX_BUFFER_BYTES || bytes % format.blockAlign != 0)
        return nullptr;
    auto state = std::make_unique<BufferState>();
    state->caps = caps;
    state->format = format;
    // Silence of the format: 128 for 8-bit samples, 0 for 16-bit ones.
    state->data.assign(bytes, format.bitsPerSample == 8 ? 128 : 0);
    state->frames = bytes / format.blockAlign;
    {
        // Time already past is mixed before the new buffer exists.
        Guard g(core_->mutex);
        core_->CatchUpLocked();
    }
    return std::unique_ptr<SoundBuffer>(new SoundBuffer(core_, std::move(state)));
}

bool AudioDevice::SetPrimaryFormat(const PcmFormat& format) {
    const PcmFormat out = OutputFormat();
    return format.formatTag == out.formatTag && format.channels == out.channels &&
           format.samplesPerSec == out.samplesPerSec && format.bitsPerSample == out.bitsPerSample &&
           format.blockAlign == out.blockAlign && format.avgBytesPerSec == out.avgBytesPerSec;
}

void AudioDevice::MixInto(int16_t* out, int frames) {
    // A negative count would become a huge size in MixLocked.
    if (frames <= 0) return;
    Guard g(core_->mutex);
    core_->MixLocked(out, frames);
}

void AudioDevice::CatchUp() {
    Guard g(core_->mutex);
    core_->CatchUpLocked();
}

void AudioDevice::SetCapturing(bool keep) {
    Guard g(core_->mutex);
    // Frames due up to now are mixed under the old setting, before it changes. Switching off then
    // discards whatever was not taken.
    core_->CatchUpLocked();
    core_->keep = keep;
    if (!keep) core_->captured.clear();
}

std::vector<int16_t> AudioDevice::TakeCaptured() {
    Guard g(core_->mutex);
    core_->CatchUpLocked();
    std::vector<int16_t> out;
    // The swap hands over the samples without copying and leaves the store empty for the next
    // take.
    out.swap(core_->captured);
    return out;
}

uint64_t AudioDevice::FramesMixed() const {
    Guard g(core_->mutex);
    return core_->framesMixed;
}

} // namespace plat
