#pragma once
// A timed push on a moveable thing: a linear and an angular acceleration
// added to its motion once a cycle for a number of cycles. The owner keeps
// its live impulses in a doubly linked list, newest last; an impulse links
// itself in when built and unlinks itself when destroyed.
#include <cstdint>

#include "foundation/Vector3d.h"

class DataBuffer;

class AccelerationImpulse {
public:
    enum Kind : uint32_t { PLAIN_IMPULSE = 0, EXPONENTIAL_IMPULSE = 1 };

    AccelerationImpulse(uint8_t cycles, const Vector3d<double>& linear, const Vector3d<double>& angular,
                        AccelerationImpulse* newestSoFar);
    AccelerationImpulse(const AccelerationImpulse& other, AccelerationImpulse* newestSoFar);
    AccelerationImpulse(DataBuffer* buffer, AccelerationImpulse* newestSoFar);
    AccelerationImpulse(const AccelerationImpulse&) = delete;
    AccelerationImpulse& operator=(const AccelerationImpulse&) = delete;

    virtual ~AccelerationImpulse();
    virtual void Write(DataBuffer* buffer) const;
    virtual void Step();

    // Reads an impulse of the kind the buffer holds next, linked after
    // newestSoFar.
    static AccelerationImpulse* Read(DataBuffer* buffer, AccelerationImpulse* newestSoFar);
    // Reads `count` impulses written newest first, as a thing writes its
    // list, and returns the newest, linked as they were.
    static AccelerationImpulse* ReadList(DataBuffer* buffer, unsigned count);

    AccelerationImpulse* GetPrevious() const { return prev; }
    AccelerationImpulse* GetNext() const { return next; }
    const Vector3d<double>& GetLinearAcceleration() const { return linearAcceleration; }
    const Vector3d<double>& GetAngularAcceleration() const { return angularAcceleration; }
    bool IsExpired() const { return remainingCycles == 0; }
    unsigned GetRemainingCycles() const { return remainingCycles; }
    Kind GetKind() const { return static_cast<Kind>(kind); }

protected:
    AccelerationImpulse(Kind kind, uint8_t cycles, const Vector3d<double>& linear, const Vector3d<double>& angular,
                        AccelerationImpulse* newestSoFar);

    Vector3d<double> linearAcceleration;

private:
    void LinkAfter(AccelerationImpulse* newestSoFar);

    AccelerationImpulse* prev = nullptr;
    AccelerationImpulse* next = nullptr;
    uint32_t kind;
    uint16_t remainingCycles;
    Vector3d<double> angularAcceleration;
};

// An impulse whose linear acceleration grows by a fixed increment each cycle.
class ExponentialAcceleration : public AccelerationImpulse {
public:
    ExponentialAcceleration(uint8_t cycles, const Vector3d<double>& linear, const Vector3d<double>& increment,
                            const Vector3d<double>& angular, AccelerationImpulse* newestSoFar);
    ExponentialAcceleration(const ExponentialAcceleration& other, AccelerationImpulse* newestSoFar);
    ExponentialAcceleration(DataBuffer* buffer, AccelerationImpulse* newestSoFar);

    void Write(DataBuffer* buffer) const override;
    void Step() override;

    const Vector3d<double>& GetIncrement() const { return increment; }

private:
    Vector3d<double> increment;
};
