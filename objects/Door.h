#pragma once
// Bay doors. A door is a component of its bay that slides open or shut along
// one axis of its parent, one step a cycle. A `BayDoor` is a single panel
// that runs the step machine; a `DoubleDoor` has no motion of its own and
// drives two `BayDoor` halves, its components, whose definitions slide them
// in opposite directions.
#include <cstdint>

#include "foundation/QevDoubleMatrix.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"

enum DoorState { DOOR_IS_OPENING = 0, DOOR_IS_OPEN = 1, DOOR_IS_CLOSING = 2, DOOR_IS_CLOSED = 3 };

constexpr int STATION_OUTER_DOOR_EXACT_TYPE = 16;
constexpr int STATION_OUTER_DOOR_PARTNER_EXACT_TYPE = 17;
constexpr int CORRIN_BAY_DOOR_EXACT_TYPE = 18;
constexpr int CORRIN_BAY_DOOR_PARTNER_EXACT_TYPE = 19;
constexpr int STATION_INNER_DOOR_EXACT_TYPE = 20;
constexpr int STATION_INNER_DOOR_PARTNER_EXACT_TYPE = 21;
constexpr int RAIDER_BAY_DOOR_EXACT_TYPE = 98;
constexpr int RAIDER_BAY_DOOR_SECOND_EXACT_TYPE = 99;
constexpr int DOUBLE_DOOR_EXACT_TYPE = 119;
constexpr int DOUBLE_DOOR_DEFINITION_ID = 601000;

class BayDoorInitialState : public MoveableInitialState {
public:
    BayDoorInitialState() = default;
    BayDoorInitialState(const BayDoorInitialState& other) = default;
    // A half placed by its parent: closed, sliding along the parent's y axis.
    explicit BayDoorInitialState(const QevDoubleMatrix& parentRelative);
    explicit BayDoorInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new BayDoorInitialState(*this); }

    int32_t doorAxis = 0;
    int32_t doorStep = 0;
    int32_t doorState = DOOR_IS_CLOSED;
};

class DoubleDoorInitialState : public MoveableInitialState {
public:
    DoubleDoorInitialState() = default;
    DoubleDoorInitialState(const DoubleDoorInitialState& other) = default;
    // The station's door: the large outer door, closed, along y.
    explicit DoubleDoorInitialState(const QevDoubleMatrix& parentRelative);
    explicit DoubleDoorInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new DoubleDoorInitialState(*this); }

    int32_t doorType = -1; // exact type of the first half
    int32_t doorAxis = 0;
    int32_t reserved = 0;
    int32_t doorState = DOOR_IS_CLOSED;
};

class BayDoorDefinition : public MoveableDefinition {
public:
    static constexpr unsigned OFFSET_STEP_DISTANCE = 8216;
    static constexpr unsigned OFFSET_RESERVED_1 = 8220;
    static constexpr unsigned OFFSET_NUM_STEPS = 8228;
    static constexpr unsigned OFFSET_RESERVED_COUNTS = 8232;
    static constexpr unsigned OFFSET_RESERVED_VECTOR = 8240;
    static constexpr unsigned OFFSET_PARTNER_DOOR_TYPE = 8264;
    static constexpr unsigned RECORD_SIZE = 8272;
    static_assert(OFFSET_STEP_DISTANCE == MoveableDefinition::RECORD_SIZE);
    static_assert(OFFSET_PARTNER_DOOR_TYPE + 8 == RECORD_SIZE);

    BayDoorDefinition(int exactType, int definitionId);

    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void Cleanup(int /*argument*/) override {}
    void WriteRecord(RecordWriter& record) const override;

    // Signed: the second half of a double door slides the other way.
    float stepDistance = 0.0f;
    uint32_t numSteps = 0;
    // Written with the record, read by nothing.
    uint32_t reservedCounts[2] = {0, 0};
    int32_t partnerDoorType = -1;
};

class DoubleDoorDefinition : public MoveableDefinition {
public:
    DoubleDoorDefinition(int exactType, int definitionId) : MoveableDefinition(exactType, definitionId) {}
};

// What the bay asks of its door, whichever kind it is.
class Door : public MoveableThing {
public:
    explicit Door(int classType) : MoveableThing(classType) {}
    Door(int classType, const MoveableInitialState* state) : MoveableThing(classType, state) {}
    Door(const Door& other) = default;
    explicit Door(DataBuffer* buffer) : MoveableThing(buffer) {}

    void GetInitialState(InitialState* state) const override { MoveableThing::GetInitialState(state); }

    virtual void Open() = 0;
    virtual int GetDoorState() const = 0;
    virtual void Close() = 0;
};

class BayDoor : public Door {
public:
    explicit BayDoor(int classType);
    explicit BayDoor(const BayDoorInitialState* state);
    BayDoor(const BayDoor& other) = default;
    explicit BayDoor(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    ~BayDoor() override = default;
    AbstractThing* Clone() const override { return new BayDoor(*this); }
    void Write(DataBuffer* buffer) const override;
    void Sample() override { MoveableThing::Sample(); }
    void ApplyDefinition() override { PhysicalThing::ApplyDefinition(); }
    void Update() override;
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new BayDoor(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new BayDoorInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new BayDoorInitialState; }
    void Open() override;
    int GetDoorState() const override { return doorState; }
    void Close() override;

    int GetDoorStep() const { return doorStep; }
    int GetDoorAxis() const { return doorAxis; }
    const BayDoorDefinition& Definition() const;

private:
    // Moves the panel one step along its axis, outwards or back.
    void Step(bool opening);

    int32_t doorStep;
    int32_t doorState;
    int32_t doorAxis;
    int32_t reserved;
};

class DoubleDoor : public Door {
public:
    explicit DoubleDoor(int classType);
    explicit DoubleDoor(const DoubleDoorInitialState* state);
    // A copy or a read door has its halves among its components again: it
    // finds them there at once, so it opens and closes like the original.
    DoubleDoor(const DoubleDoor& other);
    explicit DoubleDoor(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    ~DoubleDoor() override = default;
    AbstractThing* Clone() const override { return new DoubleDoor(*this); }
    void Write(DataBuffer* buffer) const override;
    void Sample() override { MoveableThing::Sample(); }
    void ApplyDefinition() override { PhysicalThing::ApplyDefinition(); }
    void Update() override { MoveableThing::Update(); }
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new DoubleDoor(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new DoubleDoorInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new DoubleDoorInitialState; }
    void Open() override;
    int GetDoorState() const override;
    void Close() override;

    BayDoor* FirstHalf() const { return firstHalf; }
    BayDoor* SecondHalf() const { return secondHalf; }

private:
    void LinkHalves();

    BayDoor* firstHalf;
    BayDoor* secondHalf;
};
