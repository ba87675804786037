#pragma once
// Fighters, the small ships players and computer pilots fly, and the two
// pieces a fighter becomes when its pilot ejects: the pod and the base
// piece. A fighter is built with the plain components its definition lists;
// a piece remembers its partner, ignores collisions with it for its first
// lifetime and, when its definition says so, destroys itself then.
#include <cstdint>

#include "objects/Ship.h"
#include "objects/ShipDefinition.h"

class FighterDefinition : public ShipDefinition {
public:
    static constexpr unsigned OFFSET_EJECT_FLAG = 12832;
    static constexpr unsigned OFFSET_POD_OFFSET = 12840;
    static constexpr unsigned OFFSET_BASE_OFFSET = 12864;
    static constexpr unsigned OFFSET_POD_TYPE = 12888;
    static constexpr unsigned OFFSET_BASE_TYPE = 12892;
    static constexpr unsigned OFFSET_THIRD_VECTOR = 12896;
    static constexpr unsigned RECORD_SIZE = 12920;
    static_assert(OFFSET_EJECT_FLAG == ShipDefinition::RECORD_SIZE);
    static_assert(OFFSET_THIRD_VECTOR + 24 == RECORD_SIZE);
    static constexpr int DEFAULT_POD_TYPE = 35;
    static constexpr int DEFAULT_BASE_TYPE = 36;

    FighterDefinition(int exactType, int definitionId) : ShipDefinition(exactType, definitionId) {}

    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void WriteRecord(RecordWriter& record) const override;

    uint8_t ejectFlag = 0;                 // non-zero: the pilot can eject
    Vector3d<double> podOffset{0, 0, 0};   // in the fighter's frame
    Vector3d<double> baseOffset{0, 0, 0};  // in the fighter's frame
    int32_t podType = DEFAULT_POD_TYPE;
    int32_t baseType = DEFAULT_BASE_TYPE;
    Vector3d<double> thirdVector{0, 0, 0}; // carried only
};

class FighterPieceDefinition : public FighterDefinition {
public:
    static constexpr unsigned OFFSET_LIFETIME = 12920;
    static constexpr unsigned OFFSET_SELF_DESTRUCT = 12924;
    static constexpr unsigned RECORD_SIZE = 12928;
    static_assert(OFFSET_LIFETIME == FighterDefinition::RECORD_SIZE);

    FighterPieceDefinition(int exactType, int definitionId) : FighterDefinition(exactType, definitionId) {}

    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void WriteRecord(RecordWriter& record) const override;

    int32_t lifetime = 0;      // cycles
    uint8_t selfDestruct = 0;  // non-zero: destroyed once the lifetime is over
};

class FighterInitialState : public ShipInitialState {
public:
    FighterInitialState() = default;
    FighterInitialState(const FighterInitialState& other) = default;
    explicit FighterInitialState(DataBuffer* buffer) : ShipInitialState(buffer) {}
    InitialState* Clone() const override { return new FighterInitialState(*this); }
};

class FighterPieceInitialState : public FighterInitialState {
public:
    FighterPieceInitialState() = default;
    FighterPieceInitialState(const FighterPieceInitialState& other) = default;
    // The fighter's record, then the partner (4 bytes).
    explicit FighterPieceInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new FighterPieceInitialState(*this); }

    ObjId partnerId = nullId;
};

class Fighter : public Ship {
public:
    explicit Fighter(int classType) : Ship(classType) {}
    explicit Fighter(const FighterInitialState* state) : Ship(INVALID_CLASS_TYPE, state) {}
    Fighter(const Fighter& other) = default;
    explicit Fighter(DataBuffer* buffer) : Ship(buffer) {}

    // ---- Overrides, in slot order. ----
    ~Fighter() override = default;
    AbstractThing* Clone() const override { return new Fighter(*this); }
    void Write(DataBuffer* buffer) const override;
    void GetInitialState(InitialState* state) const override { MoveableThing::GetInitialState(state); }
    // Builds the fighter with the plain components of its definition, and
    // enters it into the current universe when the record asks for it.
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new Fighter(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new FighterInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new FighterInitialState; }
    int GetShipClassType() const override { return GetExactType(); }

    const FighterDefinition& GetFighterDefinition() const;
    // Takes over the state of the fighter an ejection leaves: its damage,
    // motion and squadron.
    void ApplyEjectState(Ship& oldFighter);
};

class FighterPiece : public Fighter {
public:
    explicit FighterPiece(int classType) : Fighter(classType), partnerId(nullId), age(0) {}
    explicit FighterPiece(const FighterPieceInitialState* state);
    FighterPiece(const FighterPiece& other) = default;
    // The fighter's record, then the partner and the age.
    explicit FighterPiece(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    ~FighterPiece() override = default;
    AbstractThing* Clone() const override { return new FighterPiece(*this); }
    void Write(DataBuffer* buffer) const override;
    void GetInitialState(InitialState* state) const override;
    // Posts the piece's destruction once its lifetime is over (when it is to
    // destroy itself), then samples as a fighter.
    void Sample() override;
    // The age starts again.
    void ApplyDefinition() override;
    void Update() override;
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new FighterPiece(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new FighterPieceInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new FighterPieceInitialState; }
    // The partner only once the piece's lifetime is over; anything else at once.
    bool CanCollideWith(LocationThing* other) override;

    const FighterPieceDefinition& GetPieceDefinition() const;
    const ObjId& GetPartnerId() const { return partnerId; }
    int32_t GetAge() const { return age; }

private:
    ObjId partnerId;
    int32_t age;
};
