#pragma once
// The planet of a space region. One exact type serves for every planet: its
// size, orientation and steady spin come from its region's record, so each
// region's planet looks its own. Things marked to pass through planets
// never collide with one.
#include "foundation/Vector3d.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"

constexpr int PLANET_EXACT_TYPE = 74;
constexpr int PLANET_DEFINITION_ID = 992000;

// Planet records do not travel: the record writes nothing and reads nothing.
class PlanetInitialState : public MoveableInitialState {
public:
    PlanetInitialState() = default;
    PlanetInitialState(const PlanetInitialState& other) = default;
    void Write(DataBuffer* /*buffer*/) const override {}
    InitialState* Clone() const override { return new PlanetInitialState(*this); }
};

class PlanetDefinition : public MoveableDefinition {
public:
    static constexpr unsigned OFFSET_VECTOR = 8216;
    static constexpr unsigned RECORD_SIZE = 8240;
    static_assert(OFFSET_VECTOR == MoveableDefinition::RECORD_SIZE);
    static_assert(OFFSET_VECTOR + 24 == RECORD_SIZE);

    PlanetDefinition(int exactType, int definitionId) : MoveableDefinition(exactType, definitionId) {}

    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void Cleanup(int /*argument*/) override {}
    void WriteRecord(RecordWriter& record) const override;

    // Carried with the record; nothing of the planet reads it.
    Vector3d<double> vector{0, 0, 0};
};

class Planet : public MoveableThing {
public:
    explicit Planet(int classType) : MoveableThing(classType) {}
    explicit Planet(const PlanetInitialState* state) : MoveableThing(INVALID_CLASS_TYPE, state) {}
    Planet(const Planet& other) = default;
    explicit Planet(DataBuffer* buffer) : MoveableThing(buffer) {}

    // ---- Overrides, in slot order. ----
    ~Planet() override = default;
    AbstractThing* Clone() const override { return new Planet(*this); }
    void Write(DataBuffer* buffer) const override;
    void GetInitialState(InitialState* state) const override { MoveableThing::GetInitialState(state); }
    void ApplyDefinition() override;
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new Planet(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* /*buffer*/) const override {
        return new PlanetInitialState;
    }
    InitialState* CreateInitialState() const override { return new PlanetInitialState; }
    bool CanCollideWith(LocationThing* thing) override { return !thing->GetDefinitionFlag83(); }
};
