// The software mixer: every playing buffer, resampled to the output rate by
// linear interpolation, scaled by its volume, pan and 3D placement, summed
// into 16-bit stereo with saturation. A buffer at the output rate with full
// volume and no pan comes out sample for sample as it went in.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/audio/AudioCore.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/sys/Clock.h"

namespace plat {
namespace {

constexpr uint64_t ONE = uint64_t(1) << 32;
constexpr float SPEED_OF_SOUND = 343.0f; // metres per second
// At most this much time is made up at once by the capture backend.
constexpr uint64_t MAX_CATCH_UP_FRAMES = OUTPUT_RATE * 4;

struct V {
    double x, y, z;
};
V ToV(Vec3f a) { return {a.x, a.y, a.z}; }
V Sub(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Len(V a) { return std::sqrt(Dot(a, a)); }

// Hundredths of a decibel to a linear gain; the bottom of the range is silence.
float Gain(int hundredthsDb) {
    if (hundredthsDb <= VOLUME_SILENT) return 0.0f;
    if (hundredthsDb >= 0) return 1.0f;
    return float(std::pow(10.0, hundredthsDb / 2000.0));
}

struct Voice {
    float left, right;
    uint64_t step; // frames of the buffer per output frame, 32.32
};

// Volume, pan, and for a 3D buffer its distance, direction and Doppler shift.
bool Place(const BufferState& b, const ListenerParams& l, Voice* v) {
    const float volume = Gain(b.volume);
    v->left = volume * (b.pan > 0 ? Gain(-b.pan) : 1.0f);
    v->right = volume * (b.pan < 0 ? Gain(b.pan) : 1.0f);
    double rate = b.frequency ? b.frequency : b.format.samplesPerSec;
    if ((b.caps & SoundBuffer::CTRL_3D) && b.now3D.mode != Mode3D::Disabled) {
        const Params3D& p = b.now3D;
        V rel = ToV(p.position);
        if (p.mode == Mode3D::Normal) rel = Sub(rel, ToV(l.position));
        double d = Len(rel);
        const double minD = std::max(p.minDistance, 1e-6f);
        const double maxD = std::max<double>(p.maxDistance, minD);
        if (d > maxD) {
            if (b.caps & SoundBuffer::MUTE_3D_AT_MAX_DISTANCE) return false;
        }
        const double dd = std::min(d, maxD);
        const double atten = dd <= minD ? 1.0 : minD / (minD + l.rolloffFactor * (dd - minD));
        // Direction: the component along the listener's right hand (in the
        // head's frame when head-relative).
        double side = 0;
        if (d > 1e-9) {
            V right = {1, 0, 0};
            if (p.mode == Mode3D::Normal) {
                right = Cross(ToV(l.top), ToV(l.front));
                const double rl = Len(right);
                right = rl > 0 ? V{right.x / rl, right.y / rl, right.z / rl} : V{1, 0, 0};
            }
            side = std::clamp(Dot(rel, right) / d, -1.0, 1.0);
        }
        const double angle = (side + 1.0) * (std::numbers::pi / 4);
        const float l3 = float(std::min(1.0, std::sqrt(2.0) * std::cos(angle)) * atten);
        const float r3 = float(std::min(1.0, std::sqrt(2.0) * std::sin(angle)) * atten);
        v->left *= l3;
        v->right *= r3;
        if (l.dopplerFactor > 0 && d > 1e-9 && p.mode == Mode3D::Normal) {
            const double c = SPEED_OF_SOUND / std::max(l.distanceFactor, 1e-6f);
            const V u = {rel.x / d, rel.y / d, rel.z / d};
            const double towards = Dot(ToV(l.velocity), u) * l.dopplerFactor;
            const double away = Dot(ToV(p.velocity), u) * l.dopplerFactor;
            const double shift = std::clamp((c + towards) / std::max(c + away, 1e-6), 0.25, 4.0);
            rate *= shift;
        }
    }
    v->step = uint64_t(rate * double(ONE) / OUTPUT_RATE + 0.5);
    return v->left > 0 || v->right > 0;
}

template <int Bits>
inline float SampleAt(const uint8_t* data, uint32_t index) {
    if constexpr (Bits == 8) {
        return float(int(data[index]) - 128) * 256.0f;
    } else {
        int16_t s;
        std::memcpy(&s, data + 2 * size_t(index), 2);
        return float(s);
    }
}

// Adds `frames` output frames of one buffer into acc; false when a buffer
// that plays once has reached its end.
template <int Bits, int Channels>
bool MixVoice(BufferState& b, const Voice& v, float* acc, int frames) {
    const uint8_t* data = b.data.data();
    const uint32_t n = b.frames;
    uint64_t cursor = b.cursor;
    for (int i = 0; i < frames; ++i) {
        uint32_t f = uint32_t(cursor >> 32);
        if (f >= n) {
            if (!b.looping) {
                b.cursor = 0;
                return false;
            }
            cursor -= uint64_t(n) << 32;
            f -= n;
            if (f >= n) { // a step longer than the buffer
                cursor %= uint64_t(n) << 32;
                f = uint32_t(cursor >> 32);
            }
        }
        const float t = float(uint32_t(cursor)) * (1.0f / 4294967296.0f);
        uint32_t g = f + 1;
        if (g >= n) g = b.looping ? 0 : f;
        float l, r;
        if constexpr (Channels == 1) {
            const float a = SampleAt<Bits>(data, f);
            l = r = t == 0.0f ? a : a + (SampleAt<Bits>(data, g) - a) * t;
        } else {
            const float a0 = SampleAt<Bits>(data, 2 * f), a1 = SampleAt<Bits>(data, 2 * f + 1);
            if (t == 0.0f) {
                l = a0;
                r = a1;
            } else {
                l = a0 + (SampleAt<Bits>(data, 2 * g) - a0) * t;
                r = a1 + (SampleAt<Bits>(data, 2 * g + 1) - a1) * t;
            }
        }
        acc[2 * i] += l * v.left;
        acc[2 * i + 1] += r * v.right;
        cursor += v.step;
    }
    if (uint32_t(cursor >> 32) >= n) {
        if (!b.looping) {
            b.cursor = 0;
            return false;
        }
        cursor %= uint64_t(n) << 32;
    }
    b.cursor = cursor;
    return true;
}

} // namespace

void AudioCore::MixLocked(int16_t* out, int frames) {
    accum.assign(size_t(frames) * 2, 0.0f);
    for (BufferState* b : buffers) {
        if (!b->playing || b->frames == 0) continue;
        Voice v{};
        const bool audible = Place(*b, listener, &v);
        // An inaudible voice still moves on, as it would be heard to.
        Voice quiet = v;
        if (!audible) quiet.left = quiet.right = 0.0f;
        bool goesOn;
        const bool eight = b->format.bitsPerSample == 8;
        if (b->format.channels == 1)
            goesOn = eight ? MixVoice<8, 1>(*b, quiet, accum.data(), frames)
                           : MixVoice<16, 1>(*b, quiet, accum.data(), frames);
        else
            goesOn = eight ? MixVoice<8, 2>(*b, quiet, accum.data(), frames)
                           : MixVoice<16, 2>(*b, quiet, accum.data(), frames);
        if (!goesOn) b->playing = false;
    }
    for (size_t i = 0; i < accum.size(); ++i) {
        const float s = std::nearbyint(accum[i]);
        out[i] = int16_t(std::clamp(s, -32768.0f, 32767.0f));
    }
}

void AudioCore::CatchUpLocked() {
    if (!capture) return;
    const uint64_t elapsedMs = uint32_t(TimeGetTime() - startMs);
    const uint64_t due = elapsedMs * OUTPUT_RATE / 1000;
    if (due <= framesMixed) return;
    uint64_t todo = due - framesMixed;
    if (todo > MAX_CATCH_UP_FRAMES) {
        framesMixed += todo - MAX_CATCH_UP_FRAMES;
        todo = MAX_CATCH_UP_FRAMES;
    }
    constexpr int BLOCK = 1024;
    block.resize(BLOCK * 2);
    while (todo > 0) {
        const int n = int(std::min<uint64_t>(todo, BLOCK));
        MixLocked(block.data(), n);
        if (keep) captured.insert(captured.end(), block.begin(), block.begin() + 2 * n);
        todo -= n;
        framesMixed += n;
    }
}

} // namespace plat
