/*
 * Creates impulses, ties them into a list, counts them down and moves them to and from buffers. A
 * new impulse is hung behind the newest one it is given, and the destructor joins its two
 * neighbours; the owner's own pointer to the newest is not touched, so the owner has to update it.
 * When reading, the kind word decides which class is built, and each class reads its fields in the
 * order its Write put them.
 */
#include "world/AccelerationImpulse.h"

#include <memory>
#include <vector>

#include "foundation/DataBuffer.h"
#include "world/RecordForms.h"

AccelerationImpulse::AccelerationImpulse(Kind kind, uint8_t cycles, const Vector3d<double>& linear,
                                         const Vector3d<double>& angular, AccelerationImpulse* newestSoFar)
    : linearAcceleration(linear), kind(kind), remainingCycles(cycles), angularAcceleration(angular) {
    LinkAfter(newestSoFar);
}

AccelerationImpulse::AccelerationImpulse(uint8_t cycles, const Vector3d<double>& linear,
                                         const Vector3d<double>& angular, AccelerationImpulse* newestSoFar)
    : AccelerationImpulse(PLAIN_IMPULSE, cycles, linear, angular, newestSoFar) {}

AccelerationImpulse::AccelerationImpulse(const AccelerationImpulse& other, AccelerationImpulse* newestSoFar)
    : linearAcceleration(other.linearAcceleration), kind(other.kind), remainingCycles(other.remainingCycles),
      angularAcceleration(other.angularAcceleration) {
    LinkAfter(newestSoFar);
}

AccelerationImpulse::AccelerationImpulse(DataBuffer* buffer, AccelerationImpulse* newestSoFar) {
    buffer->Read(kind);
    buffer->Read(remainingCycles);
    linearAcceleration = ReadVectorItem(buffer);
    angularAcceleration = ReadVectorItem(buffer);
    LinkAfter(newestSoFar);
}

AccelerationImpulse::~AccelerationImpulse() {
    if (prev)
        prev->next = next;
    if (next)
        next->prev = prev;
}

// newestSoFar must be the list's last impulse, as its next pointer is overwritten; null starts a
// new list.
void AccelerationImpulse::LinkAfter(AccelerationImpulse* newestSoFar) {
    prev = newestSoFar;
    next = nullptr;
    if (newestSoFar)
        newestSoFar->next = this;
}

AccelerationImpulse* AccelerationImpulse::Read(DataBuffer* buffer, AccelerationImpulse* newestSoFar) {
    // Peek leaves the kind word for the constructor to read again. Any kind but 0 is read as an
    // exponential impulse.
    if (buffer->Peek<uint32_t>() != PLAIN_IMPULSE)
        return new ExponentialAcceleration(buffer, newestSoFar);
    return new AccelerationImpulse(buffer, newestSoFar);
}

// Linked in the order they were written, a restored thing sums its impulses
// in the saved thing's order, and so gets the same accelerations.
AccelerationImpulse* AccelerationImpulse::ReadList(DataBuffer* buffer, unsigned count) {
    std::vector<std::unique_ptr<AccelerationImpulse>> newestFirst;
    // Held unlinked at first, because the records come newest first while linking needs the oldest
    // first. With C, B, A in the buffer, the loop below links A, then B, then C, and C is
    // returned; a count of 0 returns null.
    for (unsigned i = 0; i < count; ++i)
        newestFirst.emplace_back(Read(buffer, nullptr));
    AccelerationImpulse* newest = nullptr;
    for (auto older = newestFirst.rbegin(); older != newestFirst.rend(); ++older) {
        (*older)->LinkAfter(newest);
        newest = older->release();
    }
    return newest;
}

void AccelerationImpulse::Write(DataBuffer* buffer) const {
    buffer->Write(kind, 4);
    // Two bytes, matching the 16-bit field that the buffer constructor reads, although new
    // impulses are given their cycles in 8 bits.
    buffer->WriteData(&remainingCycles, sizeof remainingCycles);
    WriteVectorItem(buffer, linearAcceleration);
    WriteVectorItem(buffer, angularAcceleration);
}

// An impulse made with 0 cycles runs one pass, like one made with 1, instead
// of counting down from the counter's largest value.
void AccelerationImpulse::Step() {
    if (remainingCycles > 0)
        remainingCycles -= 1;
}

ExponentialAcceleration::ExponentialAcceleration(uint8_t cycles, const Vector3d<double>& linear,
                                                 const Vector3d<double>& increment, const Vector3d<double>& angular,
                                                 AccelerationImpulse* newestSoFar)
    : AccelerationImpulse(EXPONENTIAL_IMPULSE, cycles, linear, angular, newestSoFar), increment(increment) {}

ExponentialAcceleration::ExponentialAcceleration(const ExponentialAcceleration& other,
                                                 AccelerationImpulse* newestSoFar)
    : AccelerationImpulse(other, newestSoFar), increment(other.increment) {}

ExponentialAcceleration::ExponentialAcceleration(DataBuffer* buffer, AccelerationImpulse* newestSoFar)
    : AccelerationImpulse(buffer, newestSoFar), increment(ReadVectorItem(buffer)) {}

void ExponentialAcceleration::Write(DataBuffer* buffer) const {
    AccelerationImpulse::Write(buffer);
    WriteVectorItem(buffer, increment);
}

void ExponentialAcceleration::Step() {
    AccelerationImpulse::Step();
    // Added on each step, the one that ends the impulse included: a linear value of 10 with an
    // increment of 2 is 12 after one step and 14 after two.
    linearAcceleration += increment;
}
