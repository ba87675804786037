#pragma once
// Energy beams: a straight ray of fixed greatest length that a beam weapon
// projects from a point of a ship while it fires. Two things make it:
//
// - BeamEmitter, a component of the thing that carries the weapon, placed at
//   the weapon and pointing along its own Z axis. It holds the ray's length,
//   keeps the nearest hit of a cycle, applies it, and once a cycle decides
//   the length the ray is to have next (1.1 times the nearest hit, or the
//   full length after a cycle without one). The length travels by an action
//   so that every universe applies it at the same cycle.
// - EnergyBeam, a located thing of its own in the region's sorted lists,
//   without a place of its own: it takes its emitter's, reaches from there to
//   the far end of the ray, and hands every collision found for it to the
//   emitter.
#include <cstdint>

#include "sim/CollisionInfo.h"
#include "world/InitialState.h"
#include "world/LocationDefinition.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"

class BeamEmitter;

constexpr int ENERGY_BEAM_EXACT_TYPE = 11;

// The information of SET_ENERGY_BEAM_LENGTH_ACTION_TYPE.
class BeamLengthInfo : public ActionInfo {
public:
    BeamLengthInfo(const ObjId& beamId, double length)
        : ActionInfo(SET_ENERGY_BEAM_LENGTH_ACTION_TYPE), beamId(beamId), length(length) {}

    ObjId beamId;
    double length;
};

class BeamEmitterInitialState : public MoveableInitialState {
public:
    // The race type the emitters of beam weapons carry.
    static constexpr int32_t EMITTER_RACE_TYPE = 8;

    BeamEmitterInitialState() = default;
    BeamEmitterInitialState(const BeamEmitterInitialState& other) = default;
    // The emitter of a beam weapon at weapon place `placement` of its owner
    // (which must have a single muzzle there), placed at that muzzle. The
    // emitter's own id and the beam's are the caller's to draw.
    BeamEmitterInitialState(int exactType, int placement, const PhysicalThing& owner);
    explicit BeamEmitterInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new BeamEmitterInitialState(*this); }

    // Turns the owner-relative transform about its own X, Y and Z axes, in
    // that order, by angles in degrees.
    void Rotate(double x, double y, double z);

    ObjId ownerId = nullId;  // the thing that carries the weapon
    // Its root object, the key of the object array (the emitter's own id is
    // the base's objectId).
    ObjId rootObjectId = nullId;
    ObjId beamId = nullId;   // the id the beam gets
};

class EnergyBeamInitialState : public LocationInitialState {
public:
    EnergyBeamInitialState() = default;
    // The beam of an emitter: its place, owner and emitter, under the id
    // the emitter's state names for it.
    explicit EnergyBeamInitialState(const BeamEmitterInitialState& emitter);
    EnergyBeamInitialState(const EnergyBeamInitialState& other) = default;
    explicit EnergyBeamInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new EnergyBeamInitialState(*this); }

    ObjId ownerId = nullId;
    ObjId emitterId = nullId;
};

class BeamEmitterDefinition : public MoveableDefinition {
public:
    static constexpr unsigned OFFSET_RESERVED_1 = 8216;
    static constexpr unsigned OFFSET_FIRE_SOUND = 8220;
    static constexpr unsigned OFFSET_RESERVED_2 = 8224;
    static constexpr unsigned OFFSET_HIT_SOUND = 8228;
    static constexpr unsigned OFFSET_HIT_STRENGTH = 8232;
    static constexpr unsigned OFFSET_FULL_BEAM_LENGTH = 8240;
    static constexpr unsigned RECORD_SIZE = 8248;
    static_assert(OFFSET_RESERVED_1 == MoveableDefinition::RECORD_SIZE);
    static_assert(OFFSET_FULL_BEAM_LENGTH + 8 == RECORD_SIZE);

    BeamEmitterDefinition(int exactType, int definitionId) : MoveableDefinition(exactType, definitionId) {}

    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void WriteRecord(RecordWriter& record) const override;

    int32_t reserved1 = -1;
    int32_t fireSound = -1;
    int32_t reserved2 = -1;
    int32_t hitSound = -1;
    double hitStrength = 0.0;
    double fullBeamLength = 0.0;
};

class EnergyBeamDefinition : public LocationDefinition {
public:
    EnergyBeamDefinition(int exactType, int definitionId) : LocationDefinition(exactType, definitionId) {}
    unsigned GetSize() const override { return LocationDefinition::RECORD_SIZE; }
};

class BeamEmitter : public MoveableThing {
public:
    // The countdown's value when nothing is to be sent.
    static constexpr int32_t NO_REFRESH = 2147483647;

    explicit BeamEmitter(int classType);
    explicit BeamEmitter(const BeamEmitterInitialState* state);
    BeamEmitter(const BeamEmitter& other);
    explicit BeamEmitter(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    AbstractThing* Clone() const override { return new BeamEmitter(*this); }
    void Write(DataBuffer* buffer) const override;
    void Sample() override;
    void ApplyDefinition() override;
    AbstractThing* CreateFromInitialState(const InitialState* state) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new BeamEmitter(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new BeamEmitterInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new BeamEmitterInitialState; }
    void Destroy() override;
    void CheckCollision(LocationThing* obj, CollisionInfo& record) override;
    void HandleCollision(CollisionInfo& record) override;
    void SetSpaceRegionId(int id) override;
    void SetScale(double s) override;
    bool GetAttachment() const override { return beamResizing; }

    void Rotate(double x, double y, double z);
    double GetFullBeamLength() const;
    void SetBeamLength(double newLength);
    // Stretches the emitter's model to twice the length, in place.
    void ApplyBeamLength(double length);
    // Applies the hit kept in this cycle, if its thing is still there.
    void ProcessHit();

    const ObjId& GetBeamId() const { return beamId; }
    double GetBeamLength() const { return beamLength; }
    double GetPendingLength() const { return pendingLength; }
    bool IsLengthChanged() const { return lengthChanged; }
    int32_t GetLengthRefreshCountdown() const { return lengthRefreshCountdown; }
    const ObjId& GetHitObjectId() const { return hitObjectId; }
    const CollisionInfo& GetCollisionInfo() const { return collisionInfo; }

private:
    const BeamEmitterDefinition& Definition() const;

    ObjId beamId;
    double beamLength;
    uint16_t beamSound;
    CollisionInfo collisionInfo;
    ObjId hitObjectId;
    double pendingLength;
    bool lengthChanged;
    int32_t lengthRefreshCountdown;

    // Set only while ApplyBeamLength runs.
    static bool beamResizing;
};

class EnergyBeam : public LocationThing {
public:
    explicit EnergyBeam(int classType);
    explicit EnergyBeam(const EnergyBeamInitialState* state);
    EnergyBeam(const EnergyBeam& other);
    explicit EnergyBeam(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    ~EnergyBeam() override;
    AbstractThing* Clone() const override { return new EnergyBeam(*this); }
    void Write(DataBuffer* buffer) const override;
    // A beam has no controllers to sample.
    void Sample() override {}
    bool RemoveController(BaseController* /*controller*/) override { return false; }
    AbstractThing* CreateFromInitialState(const InitialState* state) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new EnergyBeam(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new EnergyBeamInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new EnergyBeamInitialState; }
    const Vector3d<double>& GetPosition() override;
    QevDoubleMatrix& GetTransform() override;
    QevDoubleMatrix& GetInverseTransform() override;
    // The ray is drawn from its emitter's record, on the carrier it rides on;
    // the beam itself is only the collision pass's reach and writes nothing.
    void WriteUpdate(DataBuffer* /*buffer*/) override {}
    double GetScale() const override;
    Vector3d<double> GetExtents() const override;
    Vector3d<double> GetDisplacement() override;
    double GetRadius() const override;
    void CheckCollision(LocationThing* other, CollisionInfo& record) override;
    void HandleCollision(CollisionInfo& record) override;
    bool CanCollideWith(LocationThing* other) override;
    bool TestSegment(LocationThing* other, CollisionInfo& record) override;
    void Move() override;
    void SetPosition(const Vector3d<double>& /*position*/) override {}

    BeamEmitter* GetBeamEmitter() const;
    const ObjId& GetOwnerId() const { return ownerId; }
    const ObjId& GetEmitterId() const { return emitterId; }

private:
    ObjId ownerId;
    ObjId emitterId;
    mutable BeamEmitter* emitter = nullptr; // not owned
};
