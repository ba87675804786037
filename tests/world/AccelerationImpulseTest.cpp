/*
 * Checks the linked list of acceleration impulses that act on an owner for a number of cycles.
 * Pass plays the owner: it sums the impulses from newest to oldest, steps them and deletes the
 * expired ones, while the impulses keep their own links right on construction and destruction. The
 * tests then follow the sums from pass to pass, and a buffer round trip for both kinds.
 */
#include <gtest/gtest.h>

#include <memory>

#include "foundation/DataBuffer.h"
#include "world/AccelerationImpulse.h"

namespace {

// The owner's pass: add every live impulse, step it, delete the expired.
Vector3d<double> Pass(AccelerationImpulse*& newest) {
    Vector3d<double> sum(0, 0, 0);
    for (AccelerationImpulse* impulse = newest; impulse;) {
        // Fetched before the step, because the impulse may be deleted below and its link could not
        // be read afterwards.
        AccelerationImpulse* older = impulse->GetPrevious();
        // Added before the step, so an impulse counts in the same pass in which it expires.
        sum += impulse->GetLinearAcceleration();
        impulse->Step();
        if (impulse->IsExpired()) {
            // The destructor mends the neighbours' links but cannot know the owner's head pointer,
            // so that is moved here.
            if (impulse == newest)
                newest = older;
            delete impulse;
        }
        impulse = older;
    }
    return sum;
}

const Vector3d<double> zero(0, 0, 0);

} // namespace

TEST(AccelerationImpulse, ContributesForItsCyclesThenExpires) {
    AccelerationImpulse* newest = nullptr;
    newest = new AccelerationImpulse(3, Vector3d<double>(1, 0, 0), zero, newest);
    newest = new AccelerationImpulse(1, Vector3d<double>(0, 10, 0), zero, newest);
    Vector3d<double> sum = Pass(newest);
    EXPECT_EQ(1.0, sum.x);
    EXPECT_EQ(10.0, sum.y);
    // The one-cycle impulse is gone after its one pass.
    ASSERT_NE(nullptr, newest);
    EXPECT_EQ(nullptr, newest->GetPrevious());
    EXPECT_EQ(nullptr, newest->GetNext());
    // The three-cycle impulse has two passes left after the first. The second of these deletes it,
    // and an empty list then sums to zero.
    EXPECT_EQ(1.0, Pass(newest).x);
    EXPECT_EQ(1.0, Pass(newest).x);
    EXPECT_EQ(nullptr, newest);
    EXPECT_EQ(0.0, Pass(newest).x);
}

TEST(AccelerationImpulse, DestructionUnlinksFromBothNeighbours) {
    AccelerationImpulse* a = new AccelerationImpulse(5, zero, zero, nullptr);
    AccelerationImpulse* b = new AccelerationImpulse(5, zero, zero, a);
    AccelerationImpulse* c = new AccelerationImpulse(5, zero, zero, b);
    // Takes out the middle of a, b, c, so a and c must become each other's neighbours.
    delete b;
    EXPECT_EQ(c, a->GetNext());
    EXPECT_EQ(a, c->GetPrevious());
    delete a;
    delete c;
}

TEST(AccelerationImpulse, ExponentialGrowsByItsIncrement) {
    AccelerationImpulse* newest =
        new ExponentialAcceleration(3, Vector3d<double>(1, 0, 0), Vector3d<double>(0.5, 0, 0), zero, nullptr);
    // The increment is added by the step, after the pass has read the value: 1, then 1 + 0.5, then
    // 1.5 + 0.5.
    EXPECT_EQ(1.0, Pass(newest).x);
    EXPECT_EQ(1.5, Pass(newest).x);
    EXPECT_EQ(2.0, Pass(newest).x);
    EXPECT_EQ(nullptr, newest);
}

TEST(AccelerationImpulse, BufferRoundTripKeepsTheKind) {
    const ExponentialAcceleration impulse(7, Vector3d<double>(1, 2, 3), Vector3d<double>(0, 0, 1),
                                          Vector3d<double>(4, 5, 6), nullptr);
    DataBuffer buffer;
    impulse.Write(&buffer);
    // 98 bytes against 70 for the plain kind below: the increment adds a vector of three doubles,
    // 24 bytes, and 4 more in the second term.
    EXPECT_EQ(78u + 5 * 4, buffer.StoredDataSize());
    std::unique_ptr<AccelerationImpulse> read(AccelerationImpulse::Read(&buffer, nullptr));
    EXPECT_TRUE(buffer.IsReadDone());
    auto* exponential = dynamic_cast<ExponentialAcceleration*>(read.get());
    ASSERT_NE(nullptr, exponential);
    EXPECT_EQ(7u, exponential->GetRemainingCycles());
    EXPECT_EQ(3.0, exponential->GetLinearAcceleration().z);
    EXPECT_EQ(6.0, exponential->GetAngularAcceleration().z);
    EXPECT_EQ(1.0, exponential->GetIncrement().z);

    const AccelerationImpulse plain(2, Vector3d<double>(1, 0, 0), zero, nullptr);
    // Starts the buffer over, so the size below counts the plain impulse alone.
    buffer.BeginWrite();
    plain.Write(&buffer);
    EXPECT_EQ(54u + 4 * 4, buffer.StoredDataSize());
    AccelerationImpulse* previous = new AccelerationImpulse(1, zero, zero, nullptr);
    // Reading links the new impulse after the one passed in, in both directions.
    std::unique_ptr<AccelerationImpulse> plainRead(AccelerationImpulse::Read(&buffer, previous));
    EXPECT_EQ(AccelerationImpulse::PLAIN_IMPULSE, plainRead->GetKind());
    EXPECT_EQ(previous, plainRead->GetPrevious());
    EXPECT_EQ(plainRead.get(), previous->GetNext());
    // Its destructor clears the link in plainRead, which is destroyed later, at the end of the
    // scope.
    delete previous;
}

TEST(AccelerationImpulse, AnImpulseOfZeroCyclesRunsOnePass) {
    AccelerationImpulse* newest = new AccelerationImpulse(0, Vector3d<double>(2, 0, 0), zero, nullptr);
    // Stepping down from zero must expire the impulse; an unsigned count that wrapped round would
    // keep it alive.
    EXPECT_EQ(2.0, Pass(newest).x);
    EXPECT_EQ(nullptr, newest);
}
