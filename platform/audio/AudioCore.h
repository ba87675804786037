#pragma once
// Inside the audio module: the state the buffers, the listener, the mixer and
// the backends share, under one lock.
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio/AudioTypes.h"

namespace plat {

struct Params3D {
    Vec3f position;
    Vec3f velocity;
    float minDistance = 1.0f;
    float maxDistance = 1.0e9f;
    Mode3D mode = Mode3D::Normal;
};

struct ListenerParams {
    Vec3f position;
    Vec3f velocity;
    Vec3f front{0, 0, 1};
    Vec3f top{0, 1, 0};
    float distanceFactor = 1.0f;
    float rolloffFactor = 1.0f;
    float dopplerFactor = 1.0f;
};

struct BufferState {
    uint32_t caps = 0;
    PcmFormat format;
    std::vector<uint8_t> data;
    uint32_t frames = 0;
    bool playing = false;
    bool looping = false;
    // Play position in frames, 32.32 fixed point: the fraction carries the
    // resampling of a buffer whose rate is not the output's.
    uint64_t cursor = 0;
    int volume = VOLUME_FULL;
    int pan = 0;
    uint32_t frequency = 0; // 0: the format's rate
    Params3D now3D;
    Params3D pending3D;
    bool pending = false;
};

struct AudioCore {
    std::mutex mutex;
    // In creation order, which is the order they are mixed in.
    std::vector<BufferState*> buffers;
    ListenerParams listener;
    ListenerParams pendingListener;
    bool listenerPending = false;

    // The capture backend.
    bool capture = false;
    uint32_t startMs = 0;
    uint64_t framesMixed = 0;
    bool keep = false;
    std::vector<int16_t> captured;
    std::vector<int16_t> block;

    std::vector<float> accum;

    // Capture only: mixes the frames the clock has made due since the last
    // call. A long silence of the device's users is not made up beyond a
    // few seconds: the time before that is dropped.
    void CatchUpLocked();
    void MixLocked(int16_t* out, int frames);
};

} // namespace plat
