/*
 * Declares the two object classes with their definitions and creation records. An object starts
 * either from a creation record, after which its definition is applied, or from a buffer, which
 * goes straight to the base class constructor. Neither object class adds a field, so copying,
 * writing and sampling can be left to the base classes. The definitions do add fields, at fixed
 * offsets after the base record, and those offsets have to stay in step with the reading and
 * writing code.
 */
#pragma once
// Fixed stations in space. An `OrbitalStation` does not move; it may carry
// one `StationRotatingRing`, a component that turns steadily about its own z
// axis. Which ring, where it sits and how fast it turns come from the two
// definitions; the station's extents take the ring in.
#include <cstdint>

#include "foundation/Vector3d.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"
#include "world/PhysicalDefinition.h"
#include "world/PhysicalThing.h"

// Station records do not travel: the record writes nothing and reads nothing.
class OrbitalStationInitialState : public PhysicalInitialState {
public:
    OrbitalStationInitialState() = default;
    OrbitalStationInitialState(const OrbitalStationInitialState& other) = default;
    // Goes together with the station's CreateInitialStateFromBuffer, which leaves its buffer
    // untouched. If one starts to use the buffer the other must too, or whatever follows in the
    // buffer is read from the wrong place.
    void Write(DataBuffer* /*buffer*/) const override {}
    InitialState* Clone() const override { return new OrbitalStationInitialState(*this); }
};

// Unlike the station's record, this one can be read from a buffer. It adds no fields, so the base
// class's reading covers all of it.
class StationRotatingRingInitialState : public MoveableInitialState {
public:
    StationRotatingRingInitialState() = default;
    StationRotatingRingInitialState(const StationRotatingRingInitialState& other) = default;
    // Sets the local transform alone; exact type, scale and object id are left for the caller to
    // fill in before the ring is created.
    explicit StationRotatingRingInitialState(const QevDoubleMatrix& parentRelative) {
        localTransform = parentRelative;
    }
    explicit StationRotatingRingInitialState(DataBuffer* buffer) : MoveableInitialState(buffer) {}
    InitialState* Clone() const override { return new StationRotatingRingInitialState(*this); }
};

class OrbitalStationDefinition : public PhysicalDefinition {
public:
    // The ring type takes four bytes, 7576 to 7579. The vector starts at 7584, the next multiple
    // of eight, and its three doubles end at 7608.
    static constexpr unsigned OFFSET_RING_TYPE = 7576;
    static constexpr unsigned OFFSET_VECTOR = 7584;
    static constexpr unsigned RECORD_SIZE = 7608;
    // Stops the build if the base record changes size, which would otherwise make these fields
    // overlap it or leave a gap.
    static_assert(OFFSET_RING_TYPE == PhysicalDefinition::RECORD_SIZE);
    static_assert(OFFSET_VECTOR + 24 == RECORD_SIZE);

    // Leaving out the ring type gives -1, and the station is then created without a ring.
    OrbitalStationDefinition(int exactType, int definitionId, int ringType = -1)
        : PhysicalDefinition(exactType, definitionId), ringType(ringType) {}

    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void Cleanup(int /*argument*/) override {}
    void WriteRecord(RecordWriter& record) const override;

    // The exact type of the station's ring; -1: no ring.
    int32_t ringType;
    // Carried and copied; nothing reads it.
    Vector3d<double> vector{0, 0, 0};
};

class StationRotatingRingDefinition : public MoveableDefinition {
public:
    // The rate is a double, so the offset follows it without a gap: 8216 + 8 is 8224, and three
    // more doubles end at 8248.
    static constexpr unsigned OFFSET_SPIN_RATE = 8216;
    static constexpr unsigned OFFSET_RING_OFFSET = 8224;
    static constexpr unsigned RECORD_SIZE = 8248;
    static_assert(OFFSET_SPIN_RATE == MoveableDefinition::RECORD_SIZE);
    static_assert(OFFSET_RING_OFFSET + 24 == RECORD_SIZE);

    // The default offset puts the ring at the station's centre.
    StationRotatingRingDefinition(int exactType, int definitionId, double spinRate = 0.0,
                                  const Vector3d<double>& ringOffset = Vector3d<double>(0, 0, 0))
        : MoveableDefinition(exactType, definitionId), spinRate(spinRate), ringOffset(ringOffset) {}

    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void Cleanup(int /*argument*/) override {}
    void WriteRecord(RecordWriter& record) const override;

    // Degrees a cycle about the ring's z axis.
    double spinRate;
    // Where the ring sits relative to its station.
    Vector3d<double> ringOffset;
};

class OrbitalStation : public PhysicalThing {
public:
    // Used for the prototype, which carries the real class type; the constructor from a creation
    // record passes INVALID_CLASS_TYPE instead.
    explicit OrbitalStation(int classType) : PhysicalThing(classType) {}
    explicit OrbitalStation(const OrbitalStationInitialState* state) : PhysicalThing(INVALID_CLASS_TYPE, state) {}
    OrbitalStation(const OrbitalStation& other) = default;
    explicit OrbitalStation(DataBuffer* buffer) : PhysicalThing(buffer) {}

    // ---- Overrides, in slot order. ----
    ~OrbitalStation() override = default;
    // Returns a new object made by the copy constructor, which the caller must take over.
    AbstractThing* Clone() const override { return new OrbitalStation(*this); }
    void Write(DataBuffer* buffer) const override;
    void GetInitialState(InitialState* state) const override { PhysicalThing::GetInitialState(state); }
    void Sample() override { PhysicalThing::Sample(); }
    // Reads the exact type, position and orientation, so these must be in place before the call.
    // It has to run again if one of them changes, or the extents stay as they were.
    void ApplyDefinition() override;
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new OrbitalStation(buffer); }
    // Returns a default record and consumes nothing, to match the empty Write of the station's
    // record.
    InitialState* CreateInitialStateFromBuffer(DataBuffer* /*buffer*/) const override {
        return new OrbitalStationInitialState;
    }
    InitialState* CreateInitialState() const override { return new OrbitalStationInitialState; }

    // The station's definition, found through its exact type; that type must belong to an
    // OrbitalStationDefinition.
    const OrbitalStationDefinition& Definition() const;
};

// The ring has no link to its station here: it is placed by its local transform and turned by the
// thrust its definition gives it.
class StationRotatingRing : public MoveableThing {
public:
    explicit StationRotatingRing(int classType) : MoveableThing(classType) {}
    explicit StationRotatingRing(const StationRotatingRingInitialState* state)
        : MoveableThing(INVALID_CLASS_TYPE, state) {}
    StationRotatingRing(const StationRotatingRing& other) = default;
    explicit StationRotatingRing(DataBuffer* buffer) : MoveableThing(buffer) {}

    // ---- Overrides, in slot order. ----
    ~StationRotatingRing() override = default;
    AbstractThing* Clone() const override { return new StationRotatingRing(*this); }
    void Write(DataBuffer* buffer) const override;
    void GetInitialState(InitialState* state) const override { MoveableThing::GetInitialState(state); }
    void Sample() override { MoveableThing::Sample(); }
    void Update() override { MoveableThing::Update(); }
    // Starts the spin. The creation method calls it once, after the exact type has been taken from
    // the record.
    void ApplyDefinition() override;
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new StationRotatingRing(buffer); }
    // Reads the record's contents from the buffer, where the station's counterpart reads nothing.
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new StationRotatingRingInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new StationRotatingRingInitialState; }
};
