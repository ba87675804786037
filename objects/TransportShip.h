/*
 * Gives transports and utility ships separate types over the shared ship code, so that a record, a
 * definition or a ship of one kind can be told from the other by its class. None of these classes
 * adds a field, so their contents, record size and stream layout are those of their ship bases.
 * The Create overrides work as factories: a prototype makes the matching record or ship, and
 * CreateFromInitialState then accepts just its own kind of record.
 */
#pragma once
// Transports, shuttles, pods and the like, and the small work craft
// (loaders, forklifts, maintenance bots, survey craft). Both fly as plain
// ships; a transport is built with the turrets and plain components its
// definition lists (the turrets as plain components: nothing commands them
// as gun placements), a utility ship with nothing, whatever its definition
// lists.
#include "objects/Ship.h"
#include "objects/ShipDefinition.h"

class TransportShipDefinition : public ShipDefinition {
public:
    TransportShipDefinition(int exactType, int definitionId) : ShipDefinition(exactType, definitionId) {}
    // The size is inherited from ShipDefinition because this class adds no fields. A new field
    // would need a larger size here and a read in CopyFrom.
    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
};

class UtilityShipDefinition : public ShipDefinition {
public:
    UtilityShipDefinition(int exactType, int definitionId) : ShipDefinition(exactType, definitionId) {}
    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
};

class TransportShipInitialState : public ShipInitialState {
public:
    TransportShipInitialState() = default;
    TransportShipInitialState(const TransportShipInitialState& other) = default;
    explicit TransportShipInitialState(DataBuffer* buffer) : ShipInitialState(buffer) {}
    // Copies as the derived type: a copy made as a plain ShipInitialState would fail the cast in
    // TransportShip::CreateFromInitialState.
    InitialState* Clone() const override { return new TransportShipInitialState(*this); }
};

class UtilityShipInitialState : public ShipInitialState {
public:
    UtilityShipInitialState() = default;
    UtilityShipInitialState(const UtilityShipInitialState& other) = default;
    explicit UtilityShipInitialState(DataBuffer* buffer) : ShipInitialState(buffer) {}
    InitialState* Clone() const override { return new UtilityShipInitialState(*this); }
};

class TransportShip : public Ship {
public:
    // For the prototype, which carries the real class type. Ships built from a record pass
    // INVALID_CLASS_TYPE instead, through the next constructor.
    explicit TransportShip(int classType) : Ship(classType) {}
    explicit TransportShip(const TransportShipInitialState* state) : Ship(INVALID_CLASS_TYPE, state) {}
    TransportShip(const TransportShip& other) = default;
    explicit TransportShip(DataBuffer* buffer) : Ship(buffer) {}

    // ---- Overrides, in slot order. ----
    ~TransportShip() override = default;
    AbstractThing* Clone() const override { return new TransportShip(*this); }
    void Write(DataBuffer* buffer) const override;
    // Calls the MoveableThing version by name, which passes over any version in Ship.
    void GetInitialState(InitialState* state) const override { MoveableThing::GetInitialState(state); }
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new TransportShip(buffer); }
    // The record read here has the class CreateFromInitialState expects, so a ship's creation can
    // be sent through a buffer and carried out on the other side.
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new TransportShipInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new TransportShipInitialState; }
};

// Has the same shape as TransportShip; the two differ in CreateFromInitialState, which here builds
// no mounts.
class UtilityShip : public Ship {
public:
    explicit UtilityShip(int classType) : Ship(classType) {}
    explicit UtilityShip(const UtilityShipInitialState* state) : Ship(INVALID_CLASS_TYPE, state) {}
    UtilityShip(const UtilityShip& other) = default;
    explicit UtilityShip(DataBuffer* buffer) : Ship(buffer) {}

    // ---- Overrides, in slot order. ----
    ~UtilityShip() override = default;
    AbstractThing* Clone() const override { return new UtilityShip(*this); }
    void Write(DataBuffer* buffer) const override;
    void GetInitialState(InitialState* state) const override { MoveableThing::GetInitialState(state); }
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new UtilityShip(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new UtilityShipInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new UtilityShipInitialState; }
};
