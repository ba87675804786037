/*
 * Carries the game's calls into the state that the mixer plays from, which is guarded by the mutex
 * in AudioCore. A call that changes a buffer or the listener takes that mutex, runs CatchUpLocked
 * and only then writes, so the core catches up before the new value is in place. The 3D and
 * listener settings are kept twice, as a pending copy and as the one in force, and
 * CommitDeferredSettings copies the first over the second. Sound bytes go another way: Lock hands
 * out pointers straight into the buffer's data.
 */
#include "platform/audio/SoundBuffer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioCore.h"

namespace plat {
namespace {

using Guard = std::lock_guard<std::mutex>;

// One NaN or infinite component refuses the whole vector, so none gets into the 3D settings.
bool Finite(Vec3f v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

// The core's list holds a bare pointer; state_ stays the owner. The shared core_ keeps the mutex
// and the list alive for as long as a buffer needs them.
SoundBuffer::SoundBuffer(std::shared_ptr<AudioCore> core, std::unique_ptr<BufferState> state)
    : core_(std::move(core)), state_(std::move(state)) {
    Guard g(core_->mutex);
    core_->buffers.push_back(state_.get());
}

// The body runs before the members are destroyed, so the pointer leaves the list, under the mutex,
// while the state it points to still exists.
SoundBuffer::~SoundBuffer() {
    Guard g(core_->mutex);
    core_->CatchUpLocked();
    auto& list = core_->buffers;
    list.erase(std::remove(list.begin(), list.end(), state_.get()), list.end());
}

uint32_t SoundBuffer::Caps() const { return state_->caps; }
uint32_t SoundBuffer::Size() const { return uint32_t(state_->data.size()); }
const PcmFormat& SoundBuffer::Format() const { return state_->format; }

bool SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* size1, void** part2,
                       uint32_t* size2) {
    const uint32_t size = Size();
    if (offset >= size || bytes == 0 || bytes > size) return false;
    uint8_t* base = state_->data.data();
    // With size 1000, offset 900 and bytes 300, the first piece is min(300, 100) = 100 bytes at
    // 900 and the second is the other 200 at the start of the data.
    const uint32_t first = std::min(bytes, size - offset);
    *part1 = base + offset;
    *size1 = first;
    *part2 = first < bytes ? base : nullptr;
    *size2 = bytes - first;
    return true;
}

// The caller wrote into the data itself, so nothing is copied back here; the pieces are only
// checked to lie within the buffer.
bool SoundBuffer::Unlock(void* part1, uint32_t size1, void* part2, uint32_t size2) {
    const uint8_t* base = state_->data.data();
    const uint8_t* end = base + state_->data.size();
    auto inside = [&](void* p, uint32_t n) {
        const uint8_t* q = static_cast<const uint8_t*>(p);
        // The order matters: q is known to be no later than end before the difference is turned
        // into an unsigned number.
        return q >= base && q <= end && n <= uint32_t(end - q);
    };
    if (!part1 || !inside(part1, size1)) return false;
    // A null second piece goes with size 0, just as Lock reports a region that does not wrap.
    if (part2 ? !inside(part2, size2) : size2 != 0) return false;
    return true;
}

void SoundBuffer::Play(bool looping) {
    Guard g(core_->mutex);
    core_->CatchUpLocked();
    state_->playing = true;
    state_->looping = looping;
}

void SoundBuffer::Stop() {
    Guard g(core_->mutex);
    core_->CatchUpLocked();
    state_->playing = false;
}

bool SoundBuffer::IsPlaying() const {
    Guard g(core_->mutex);
    core_->CatchUpLocked();
    return state_->playing;
}

bool SoundBuffer::IsLooping() const {
    Guard g(core_->mutex);
    return state_->looping;
}

void SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const {
    Guard g(core_->mutex);
    core_->CatchUpLocked();
    const BufferState& b = *state_;
    // The cursor is fixed point: whole frames in the upper 32 bits, the fraction of a frame in the
    // lower 32.
    const uint32_t frame = uint32_t(b.cursor >> 32);
    const uint32_t align = b.format.blockAlign;
    const uint32_t size = uint32_t(b.data.size());
    const uint32_t p = size ? frame * align % size : 0;
    // The mixer reads ahead of the play cursor by up to a block of the
    // output: about 10 ms of the buffer's own rate.
    const uint32_t lead = std::max<uint32_t>(1, b.format.samplesPerSec / 100) * align;
    if (play) *play = p;
    // playing counts as 0 or 1 here, so a stopped buffer reports both cursors at the same place.
    if (write) *write = size ? (p + b.playing * lead) % size : 0;
}

bool SoundBuffer::SetCurrentPosition(uint32_t offset) {
    Guard g(core_->mutex);
    core_->CatchUpLocked();
    if (offset >= Size()) return false;
    // Rounds down to a whole frame: offset 10 with 4-byte frames becomes frame 2, which is byte 8.
    // The shift also clears the fraction.
    state_->cursor = uint64_t(offset / state_->format.blockAlign) << 32;
    return true;
}

bool SoundBuffer::SetVolume(int volume) {
    if (!(state_->caps & CTRL_VOLUME) || volume < VOLUME_SILENT || volume > VOLUME_FULL) return false;
    Guard g(core_->mutex);
    core_->CatchUpLocked();
    state_->volume = volume;
    return true;
}

int SoundBuffer::Volume() const { return state_->volume; }

bool SoundBuffer::SetPan(int pan) {
    if (!(state_->caps & CTRL_PAN) || pan < PAN_FULL_LEFT || pan > PAN_FULL_RIGHT) return false;
    Guard g(core_->mutex);
    core_->CatchUpLocked();
    state_->pan = pan;
    return true;
}

int SoundBuffer::Pan() const { return state_->pan; }

// 0 is stored as it is, and Frequency turns it into the format's own rate when asked.
bool SoundBuffer::SetFrequency(uint32_t frequency) {
    if (!(state_->caps & CTRL_FREQUENCY) || (frequency != 0 && (frequency < 100 || frequency > 200000)))
        return false;
    Guard g(core_->mutex);
    core_->CatchUpLocked();
    state_->frequency = frequency;
    return true;
}

uint32_t SoundBuffer::Frequency() const {
    return state_->frequency ? state_->frequency : state_->format.samplesPerSec;
}

namespace {
// The change goes to the pending copy even when it applies now. A commit copies the whole struct,
// so a pending copy without it would undo it: after a deferred position and an immediate minimum
// distance, the commit brings in the position and keeps the distance.
template <class F>
bool Set3D(AudioCore& core, BufferState& b, Apply when, F change) {
    if (!(b.caps & SoundBuffer::CTRL_3D)) return false;
    Guard g(core.mutex);
    core.CatchUpLocked();
    change(b.pending3D);
    if (when == Apply::Now) {
        change(b.now3D);
    } else {
        b.pending = true;
    }
    return true;
}
} // namespace

bool SoundBuffer::SetPosition(Vec3f position, Apply when) {
    if (!Finite(position)) return false;
    return Set3D(*core_, *state_, when, [&](Params3D& p) { p.position = position; });
}

bool SoundBuffer::SetVelocity(Vec3f velocity, Apply when) {
    if (!Finite(velocity)) return false;
    return Set3D(*core_, *state_, when, [&](Params3D& p) { p.velocity = velocity; });
}

bool SoundBuffer::SetMinDistance(float distance, Apply when) {
    // Written as !(distance > 0) so that NaN, which fails every comparison, is refused as well.
    if (!(distance > 0) || !std::isfinite(distance)) return false;
    return Set3D(*core_, *state_, when, [&](Params3D& p) { p.minDistance = distance; });
}

bool SoundBuffer::SetMaxDistance(float distance, Apply when) {
    if (!(distance > 0) || !std::isfinite(distance)) return false;
    return Set3D(*core_, *state_, when, [&](Params3D& p) { p.maxDistance = distance; });
}

bool SoundBuffer::SetMode(Mode3D mode, Apply when) {
    return Set3D(*core_, *state_, when, [&](Params3D& p) { p.mode = mode; });
}

// Reads the settings in force, so a deferred position does not show until it is committed.
Vec3f SoundBuffer::Position() const {
    Guard g(core_->mutex);
    return state_->now3D.position;
}

float SoundBuffer::MinDistance() const {
    Guard g(core_->mutex);
    return state_->now3D.minDistance;
}

float SoundBuffer::MaxDistance() const {
    Guard g(core_->mutex);
    return state_->now3D.maxDistance;
}

// The listener.

namespace {
// Works as Set3D does, with the listener's two copies and listenerPending.
template <class F>
void SetListener(AudioCore& core, Apply when, F change) {
    Guard g(core.mutex);
    core.CatchUpLocked();
    change(core.pendingListener);
    if (when == Apply::Now) {
        change(core.listener);
    } else {
        core.listenerPending = true;
    }
}
} // namespace

void AudioListener::SetPosition(Vec3f position, Apply when) {
    if (!Finite(position)) return;
    SetListener(core_, when, [&](ListenerParams& p) { p.position = position; });
}

void AudioListener::SetVelocity(Vec3f velocity, Apply when) {
    if (!Finite(velocity)) return;
    SetListener(core_, when, [&](ListenerParams& p) { p.velocity = velocity; });
}

bool AudioListener::SetOrientation(Vec3f front, Vec3f top, Apply when) {
    if (!Finite(front) || !Finite(top)) return false;
    // The cross product of top and front has length zero just when one of them is zero or they are
    // parallel. Products of two floats are exact in double, so they neither overflow nor round to
    // zero.
    const double cx = double(top.y) * front.z - double(top.z) * front.y;
    const double cy = double(top.z) * front.x - double(top.x) * front.z;
    const double cz = double(top.x) * front.y - double(top.y) * front.x;
    if (cx * cx + cy * cy + cz * cz <= 0) return false;
    SetListener(core_, when, [&](ListenerParams& p) {
        p.front = front;
        p.top = top;
    });
    return true;
}

bool AudioListener::SetDistanceFactor(float metresPerUnit, Apply when) {
    if (!(metresPerUnit > 0) || !std::isfinite(metresPerUnit)) return false;
    SetListener(core_, when, [&](ListenerParams& p) { p.distanceFactor = metresPerUnit; });
    return true;
}

bool AudioListener::SetRolloffFactor(float rolloff, Apply when) {
    // The range is tested in the positive form so that NaN fails it.
    if (!(rolloff >= 0 && rolloff <= 10)) return false;
    SetListener(core_, when, [&](ListenerParams& p) { p.rolloffFactor = rolloff; });
    return true;
}

bool AudioListener::SetDopplerFactor(float doppler, Apply when) {
    if (!(doppler >= 0 && doppler <= 10)) return false;
    SetListener(core_, when, [&](ListenerParams& p) { p.dopplerFactor = doppler; });
    return true;
}

// One hold of the mutex covers the listener and all buffers, so no other holder sees some of the
// deferred settings applied and others not.
void AudioListener::CommitDeferredSettings() {
    Guard g(core_.mutex);
    core_.CatchUpLocked();
    if (core_.listenerPending) core_.listener = core_.pendingListener;
    core_.listenerPending = false;
    for (BufferState* b : core_.buffers) {
        if (b->pending) b->now3D = b->pending3D;
        b->pending = false;
    }
}

Vec3f AudioListener::Position() const {
    Guard g(core_.mutex);
    return core_.listener.position;
}

Vec3f AudioListener::Velocity() const {
    Guard g(core_.mutex);
    return core_.listener.velocity;
}

void AudioListener::GetOrientation(Vec3f* front, Vec3f* top) const {
    Guard g(core_.mutex);
    *front = core_.listener.front;
    *top = core_.listener.top;
}

} // namespace plat
