#pragma once
// A sound buffer in the manner the game's sound code was written against: a
// block of PCM bytes in the buffer's own format with a play cursor that the
// mixer moves, a write cursor a little ahead of it, a lock that hands out the
// region asked for as one or two pieces of the ring, play once or looping,
// and volume, pan and frequency controls. A buffer made with the 3D control
// also has a position, a velocity and distances, heard from the device's
// listener. Buffers are made by an AudioDevice; every operation may run
// while the device's mixer plays the buffer on another thread.
#include <cstdint>
#include <memory>

#include "platform/audio/AudioTypes.h"

namespace plat {

struct AudioCore;
struct BufferState;

class SoundBuffer {
public:
    // The controls a buffer is made with; a setting without its control fails.
    enum Caps : uint32_t {
        CTRL_FREQUENCY = 1u << 0,
        CTRL_PAN = 1u << 1,
        CTRL_VOLUME = 1u << 2,
        CTRL_3D = 1u << 3,
        STATIC = 1u << 4,                 // a hint only: the whole sound lives in memory either way
        MUTE_3D_AT_MAX_DISTANCE = 1u << 5, // silent beyond the maximum distance
    };

    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    uint32_t Caps() const;
    uint32_t Size() const;
    const PcmFormat& Format() const;

    // The region of `bytes` bytes from `offset`, as a first piece up to the
    // end of the buffer and a second one from its start (null and 0 when the
    // region does not wrap). False for an offset past the end or a size of 0
    // or more than the buffer holds.
    bool Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* size1, void** part2, uint32_t* size2);
    // False when the pieces are not those of a lock of this buffer.
    bool Unlock(void* part1, uint32_t size1, void* part2, uint32_t size2);

    // Starts at the play cursor; a buffer that plays once stops at its end
    // and its cursor goes back to 0.
    void Play(bool looping);
    // Stops where the cursor stands.
    void Stop();
    bool IsPlaying() const;
    bool IsLooping() const;

    // Byte offsets of the play cursor and of the write cursor (where it is
    // safe to write: a little ahead of the play cursor).
    void GetCurrentPosition(uint32_t* play, uint32_t* write) const;
    // False for an offset past the end.
    bool SetCurrentPosition(uint32_t offset);

    // Hundredths of a decibel, VOLUME_SILENT .. VOLUME_FULL.
    bool SetVolume(int volume);
    int Volume() const;
    // PAN_FULL_LEFT .. PAN_FULL_RIGHT.
    bool SetPan(int pan);
    int Pan() const;
    // Sample frames per second that the buffer plays at, 100 .. 200000;
    // 0 goes back to the format's own rate.
    bool SetFrequency(uint32_t frequency);
    uint32_t Frequency() const;

    // 3D settings (buffers made with CTRL_3D only): positions and velocities
    // in the listener's units, distances in the same units.
    bool SetPosition(Vec3f position, Apply when);
    bool SetVelocity(Vec3f velocity, Apply when);
    bool SetMinDistance(float distance, Apply when);
    bool SetMaxDistance(float distance, Apply when);
    bool SetMode(Mode3D mode, Apply when);
    Vec3f Position() const;
    float MinDistance() const;
    float MaxDistance() const;

private:
    friend class AudioDevice;
    SoundBuffer(std::shared_ptr<AudioCore> core, std::unique_ptr<BufferState> state);

    std::shared_ptr<AudioCore> core_;
    std::unique_ptr<BufferState> state_;
};

// The one listener of a device: position, velocity and orientation (a front
// and a top vector), and the factors that scale distance (metres per unit),
// distance attenuation and the Doppler shift. Deferred settings, its own and
// those of every 3D buffer, take effect together at CommitDeferredSettings.
class AudioListener {
public:
    void SetPosition(Vec3f position, Apply when);
    void SetVelocity(Vec3f velocity, Apply when);
    // False when the vectors are zero or parallel.
    bool SetOrientation(Vec3f front, Vec3f top, Apply when);
    bool SetDistanceFactor(float metresPerUnit, Apply when);
    bool SetRolloffFactor(float rolloff, Apply when);
    bool SetDopplerFactor(float doppler, Apply when);
    void CommitDeferredSettings();

    Vec3f Position() const;
    Vec3f Velocity() const;
    void GetOrientation(Vec3f* front, Vec3f* top) const;

private:
    friend class AudioDevice;
    explicit AudioListener(AudioCore& core) : core_(core) {}
    AudioCore& core_;
};

} // namespace plat
