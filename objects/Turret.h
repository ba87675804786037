#pragma once
// Gun turrets of capital ships, transports, stations and defence platforms.
// A turret is two moveable components: the Turret, which turns about its own
// y axis (yaw) towards its target, and on it the TurretGuns, which tilt about
// their x axis (pitch) and decide whether to fire. Targets and fire states
// come from the owner's turret operations; the guns' wish to fire reaches
// their weapons as an action, at an action cycle like every change of the
// world. Angles are degrees, rates degrees per cycle.
#include <cstdint>

#include "foundation/QevDoubleMatrix.h"
#include "foundation/Vector3d.h"
#include "sim/TurretFireState.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"

// The mount every turret and gun set is built with; kept in their records.
constexpr uint32_t TURRET_MOUNT_TAG = 4;
// Errors below this many degrees leave a turret still.
constexpr double TURRET_DEAD_ZONE = 0.5;
// Within this many degrees of its target a turret counts as on target.
constexpr double TURRET_ON_TARGET_ANGLE = 3.0;
// A turret without guns names this gun type.
constexpr int32_t NO_TURRET_GUNS = -1;

class TurretGunsDefinition : public MoveableDefinition {
public:
    static constexpr unsigned OFFSET_TURN_RATE = 8216;
    static constexpr unsigned RECORD_SIZE = 8224;
    static_assert(OFFSET_TURN_RATE == MoveableDefinition::RECORD_SIZE);

    TurretGunsDefinition(int exactType, int definitionId);

    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void Cleanup(int /*argument*/) override {}
    void WriteRecord(RecordWriter& record) const override;

    float turnRate = 0; // the largest pitch change a cycle
};

class TurretDefinition : public MoveableDefinition {
public:
    static constexpr unsigned OFFSET_TURN_RATE = 8216;
    static constexpr unsigned OFFSET_SPARE_VECTOR = 8224;
    static constexpr unsigned OFFSET_GUN_OFFSET = 8248;
    static constexpr unsigned OFFSET_GUN_TYPE = 8272;
    static constexpr unsigned RECORD_SIZE = 8280;
    static_assert(OFFSET_TURN_RATE == MoveableDefinition::RECORD_SIZE);
    static_assert(OFFSET_GUN_TYPE + 8 == RECORD_SIZE);

    TurretDefinition(int exactType, int definitionId);

    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void Cleanup(int /*argument*/) override {}
    void WriteRecord(RecordWriter& record) const override;

    float turnRate = 0; // the largest yaw change a cycle
    Vector3d<double> spareVector{0, 0, 0};
    Vector3d<double> gunOffset{0, 0, 0}; // where the guns sit in the turret's frame
    int32_t gunType = NO_TURRET_GUNS;    // the exact type of the guns
};

// A turret's creation record: its limits and those of its guns, taken from
// the owner's gun placement.
class TurretInitialState : public MoveableInitialState {
public:
    TurretInitialState() = default;
    explicit TurretInitialState(const QevDoubleMatrix& ownerTransform) { transform = ownerTransform; }
    TurretInitialState(const TurretInitialState& other) = default;
    explicit TurretInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new TurretInitialState(*this); }

    float maxYaw = 0;
    float minYaw = 0;
    float gunMinPitch = 0;
    float gunMaxPitch = 0;
    float initialYaw = 0;
    float initialPitch = 0;
    uint32_t gunPlacementIndex = 0;
};

class TurretGunsInitialState : public MoveableInitialState {
public:
    TurretGunsInitialState() = default;
    explicit TurretGunsInitialState(const QevDoubleMatrix& turretTransform) { transform = turretTransform; }
    TurretGunsInitialState(const TurretGunsInitialState& other) = default;
    explicit TurretGunsInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new TurretGunsInitialState(*this); }

    float minPitch = 0;
    float maxPitch = 0;
    float initialPitch = 0;
};

class TurretGuns : public MoveableThing {
public:
    explicit TurretGuns(int classType);
    explicit TurretGuns(const TurretGunsInitialState* state);
    TurretGuns(const TurretGuns& other) = default;
    explicit TurretGuns(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    ~TurretGuns() override = default;
    AbstractThing* Clone() const override { return new TurretGuns(*this); }
    void Write(DataBuffer* buffer) const override;
    void Update() override;
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new TurretGuns(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new TurretGunsInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new TurretGunsInitialState; }

    // ---- Its own slot: sends a changed wish to fire as an action. ----
    virtual void UpdateFireState();

    void SetTarget(const ObjId& id) { targetId = id; }
    void ClearTarget() { targetId = nullId; }
    void SetFireState(uint32_t state) { fireState = state; }
    void SetOnTarget(bool on) { onTarget = on; }
    bool IsValidTarget(const ObjId& id);
    bool IsSameRegion(const LocationThing* thing) const { return thing->GetSpaceRegionId() == GetSpaceRegionId(); }
    const TurretGunsDefinition* GetTurretGunsDefinition() const;

    float GetMinPitch() const { return minPitch; }
    float GetMaxPitch() const { return maxPitch; }
    float GetInitialPitch() const { return initialPitch; }
    float GetPitch() const { return pitch; }
    double GetPitchRate() const { return pitchRate; }
    const ObjId& GetTargetId() const { return targetId; }
    uint32_t GetFireState() const { return fireState; }
    bool IsOnTarget() const { return onTarget; }
    bool IsFiring() const { return firing; }
    bool IsFireStateChanged() const { return fireStateChanged; }

private:
    void Aim();
    // Whether the line from the guns along their turret's forward axis is
    // clear of the ship or station they stand on.
    bool HasLineOfFire();

    float minPitch;
    float maxPitch;
    float initialPitch;
    float pitch;
    uint32_t mountTag;
    ObjId targetId;
    uint32_t fireState;
    QevDoubleMatrix mountMatrix;
    bool onTarget;
    double pitchRate;
    bool firing;
    bool fireStateChanged;
};

class Turret : public MoveableThing {
public:
    explicit Turret(int classType);
    explicit Turret(const TurretInitialState* state);
    Turret(const Turret& other) = default;
    explicit Turret(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    ~Turret() override = default;
    AbstractThing* Clone() const override { return new Turret(*this); }
    void Write(DataBuffer* buffer) const override;
    void Update() override;
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new Turret(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new TurretInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new TurretInitialState; }

    // ---- Its own slot: the guns send their changed wish to fire. ----
    virtual void UpdateFireState();

    void SetTarget(const ObjId& id);
    void ClearTarget();
    void SetFireState(const TurretFireState& state);
    bool IsValidTarget(const ObjId& id);
    bool IsSameRegion(const LocationThing* thing) const { return thing->GetSpaceRegionId() == GetSpaceRegionId(); }
    const TurretDefinition* GetTurretDefinition() const;
    // The guns on the turret, or null for a turret without guns.
    TurretGuns* GetGuns() const;

    float GetMaxYaw() const { return maxYaw; }
    float GetMinYaw() const { return minYaw; }
    float GetInitialYaw() const { return initialYaw; }
    float GetYaw() const { return yaw; }
    double GetYawRate() const { return yawRate; }
    const ObjId& GetTargetId() const { return targetId; }
    uint32_t GetFireState() const { return fireState; }
    uint32_t GetGunPlacementIndex() const { return gunPlacementIndex; }

private:
    void Aim();
    // The yaw of the parent's forward axis in the mount's frame (traced only).
    double ComputeYaw();

    float maxYaw;
    float minYaw;
    float initialYaw;
    float yaw;
    uint32_t mountTag;
    ObjId targetId;
    uint32_t fireState;
    QevDoubleMatrix mountMatrix;
    uint32_t gunPlacementIndex;
    double yawRate;
};
