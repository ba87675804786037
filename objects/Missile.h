#pragma once
// Missiles. A missile is built with the missile rack weapon that carries it,
// as a component of the ship, and waits there motionless until the rack
// launches it: Fire records its owner and target and frees its motion, the
// rack's detach action takes it off the ship, and its first free update
// places it in the world at its place on the ship, with the ship's velocity
// and an eight-cycle boost along its nose. It then homes on its target. The
// first thing it strikes takes its damage at once and the missile destroys
// itself; one that outlives its lifetime kills itself.
#include <cstdint>
#include <string>

#include "foundation/RecordImage.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"

// The cycles of the launch boost.
constexpr int MISSILE_LAUNCH_CYCLES = 8;
// A weapon placement number names one of the 20 placements of a definition.
constexpr int MISSILE_PLACEMENT_COUNT = 20;

class MissileInitialState : public MoveableInitialState {
public:
    // The record's image as the missile weapons carry it: the moveable
    // part, then the missile's own fields.
    static constexpr unsigned OFFSET_OWNER_ID = MoveableInitialState::IMAGE_SIZE;
    static constexpr unsigned OFFSET_TARGET_ID = 340;
    static constexpr unsigned OFFSET_PLACEMENT_NUMBER = 344;
    static constexpr unsigned OFFSET_SPARE_VECTOR = 352;
    static constexpr unsigned OFFSET_PILOT = 376;
    static constexpr unsigned IMAGE_SIZE = 384;

    MissileInitialState();
    MissileInitialState(const ObjId& ownerId, int placementNumber);
    MissileInitialState(const MissileInitialState& other) = default;
    explicit MissileInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new MissileInitialState(*this); }

    void PutImage(RecordWriter& record) const;
    // The record an image holds. The image comes from a saved or exchanged
    // record: a placement number outside the placements, a space region
    // outside the regions or an exact type outside the types is refused
    // (false, with the reason).
    static bool FromImage(const RecordReader& record, MissileInitialState* state, std::string* reason);

    ObjId ownerId;
    ObjId targetId;
    int32_t placementNumber;
    Vector3d<double> spareVector;
    int32_t pilot;
};

class MissileDefinition : public MoveableDefinition {
public:
    static constexpr unsigned OFFSET_RESERVED = 8216;
    static constexpr unsigned OFFSET_DAMAGE = 8220;
    static constexpr unsigned OFFSET_IMPACT_STRENGTH = 8224;
    static constexpr unsigned OFFSET_LIFETIME = 8232;
    static constexpr unsigned OFFSET_LAUNCH_ACCELERATION = 8240;
    static constexpr unsigned OFFSET_HYPERSPACE_LAUNCH_ACCELERATION = 8248;
    static constexpr unsigned RECORD_SIZE = 8256;
    static_assert(OFFSET_RESERVED == MoveableDefinition::RECORD_SIZE);
    static_assert(OFFSET_HYPERSPACE_LAUNCH_ACCELERATION + 8 == RECORD_SIZE);

    MissileDefinition(int exactType, int definitionId) : MoveableDefinition(exactType, definitionId) {}

    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    // The launch boost: the first cycle's push of an eight-cycle boost that
    // grows by it each cycle (140 is the sum of k squared for k from 0 to 7),
    // from the motion limit of hyperspace and of the other regions.
    void Prepare() override;
    void WriteRecord(RecordWriter& record) const override;

    // The launch boost in a space region (region 0 is hyperspace).
    double GetLaunchAcceleration(int spaceRegionId) const {
        return spaceRegionId == 0 ? hyperspaceLaunchAcceleration : launchAcceleration;
    }

    int32_t reserved = -1;
    int32_t damage = -1;
    double impactStrength = 0.0;
    int32_t lifetime = 0;
    double launchAcceleration = 0.0;
    double hyperspaceLaunchAcceleration = 0.0;
};

class Missile : public MoveableThing {
public:
    explicit Missile(int classType);
    explicit Missile(const MissileInitialState* state);
    Missile(const Missile& other);
    explicit Missile(DataBuffer* buffer);
    Missile& operator=(const Missile&) = delete;

    // ---- Overrides, in slot order. ----
    ~Missile() override = default;
    AbstractThing* Clone() const override { return new Missile(*this); }
    void Write(DataBuffer* buffer) const override;
    void Sample() override;
    void Update() override;
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new Missile(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new MissileInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new MissileInitialState; }
    Vector3d<double> GetExtents() const override;
    Vector3d<double> GetDisplacement() override;
    void CheckCollision(LocationThing* obj, CollisionInfo& info) override;
    void HandleCollision(CollisionInfo& info) override;
    bool CanCollideWith(LocationThing* obj) override;
    void Move() override;
    double GetSpeed() override { return fired ? 1.0 : 0.0; }

    // The launch, while the missile is still a component of its ship.
    void Fire(const ObjId& newOwnerId, const ObjId& newTargetId);

    const MissileDefinition* GetMissileDefinition() const;
    const ObjId& GetOwnerId() const { return ownerId; }
    const ObjId& GetTargetId() const { return targetId; }
    int32_t GetLaunchCycle() const { return launchCycle; }
    bool IsFired() const { return fired; }
    bool IsExpired() const { return expired; }
    bool IsLaunchApplied() const { return launchApplied; }
    const Vector3d<double>& GetLaunchVector() const { return launchVector; }

private:
    void ApplyLaunch();
    void HomeOnTarget();

    ObjId ownerId;
    int32_t launchCycle;
    bool expired;
    ObjId targetId;
    bool fired;
    bool launchApplied;
    Vector3d<double> launchVector;
};
