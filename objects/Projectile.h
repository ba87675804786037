#pragma once
// The shot of the plasma cannons: a moving thing that leaves one barrel
// (offset) of a weapon mount, turned by the offset's aim angles, gets an
// exponential boost for its first eight cycles, keeps the nearest hit the
// collision pass reports in a cycle, and at its next sample hands the thing
// it struck the damage and destroys itself; or dies of age.
//
// ProjectileInitialState is the record a cannon fills for its mount and the
// create-projectiles action turns into one projectile per firing offset.
#include <cfloat>
#include <cstdint>
#include <memory>

#include "foundation/Qev3dAngle.h"
#include "objects/Weapon.h"
#include "sim/CollisionInfo.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"

class PhysicalThing;

class ProjectileInitialState : public MoveableInitialState {
public:
    // The record's image as the 32-bit program laid it out: the moveable
    // part, then the fields below.
    static constexpr unsigned OFFSET_NUM_OFFSETS = 336;
    static constexpr unsigned OFFSET_CUR_OFFSET = 340;
    static constexpr unsigned OFFSET_OWNER_ID = 344;
    static constexpr unsigned OFFSET_PLACEMENT_NUMBER = 348;
    static constexpr unsigned OFFSET_ALTERNATE_FIRE = 352;
    static constexpr unsigned OFFSET_OFFSET_IDS = 356;
    static constexpr unsigned OFFSET_OFFSET_ANGLES = 376;
    static constexpr unsigned IMAGE_SIZE = 472;
    static_assert(OFFSET_NUM_OFFSETS == MoveableInitialState::IMAGE_SIZE);
    static_assert(OFFSET_OFFSET_ANGLES + MAX_WEAPON_OFFSETS * 24 == IMAGE_SIZE);

    ProjectileInitialState();
    // The record of a mount of the owner: its offsets and firing mode, in
    // the owner's region, all aim angles zero.
    ProjectileInitialState(int exactType, int placementNumber, PhysicalThing* owner);
    ProjectileInitialState(const ProjectileInitialState& other);
    // Reads the whole record (the moveable part, then the fields below).
    explicit ProjectileInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new ProjectileInitialState(*this); }

    void WriteImage(RecordWriter& image) const;
    // Takes a record from its image. The image comes from a saved weapon:
    // false (and a trace) when its offsets or mount do not fit the arrays
    // they index; the record is then left as it was.
    bool ReadImage(const RecordReader& image);
    // The offsets, the firing offset and the mount fit their arrays.
    bool IsValid() const;

    int32_t numOffsets;
    int32_t curOffset;
    ObjId ownerId;
    int32_t placementNumber;
    bool alternateFire;
    ObjId offsetIds[MAX_WEAPON_OFFSETS];
    Qev3dAngle offsetAngles[MAX_WEAPON_OFFSETS];
};

class ProjectileDefinition : public MoveableDefinition {
public:
    static constexpr unsigned OFFSET_SPEED = 8216;
    static constexpr unsigned OFFSET_LIFETIME = 8224;
    static constexpr unsigned OFFSET_LAUNCH_ACCELERATION = 8232;
    static constexpr unsigned OFFSET_IMPACT_STRENGTH = 8240;
    static constexpr unsigned OFFSET_RESERVED = 8248;
    static constexpr unsigned OFFSET_DAMAGE = 8252;
    static constexpr unsigned OFFSET_SPECIAL_GENERAL_TYPE = 8256;
    static constexpr unsigned OFFSET_SPECIAL_DAMAGE = 8260;
    static constexpr unsigned OFFSET_SPARE = 8264;
    static constexpr unsigned OFFSET_PLASMA_LAYERS = 8272;
    static constexpr unsigned OFFSET_TRAVEL_DISTANCE = 8352;
    static constexpr unsigned RECORD_SIZE = 8424;
    static constexpr int NUM_PLASMA_LAYERS = 2;
    static constexpr int BOOST_CYCLES = 8;
    static_assert(OFFSET_SPEED == MoveableDefinition::RECORD_SIZE);
    static_assert(OFFSET_TRAVEL_DISTANCE + (BOOST_CYCLES + 1) * 8 == RECORD_SIZE);

    // One layer of the plasma ball the renderer draws; 40 bytes.
    struct PlasmaLayer {
        static constexpr unsigned RECORD_SIZE = 40;
        Vector3d<double> colour{0, 0, 0};
        double size = 0.0;
        int32_t style = 0;
    };

    ProjectileDefinition(int exactType, int definitionId) : MoveableDefinition(exactType, definitionId) {}
    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    // The launch boost and how far it carries a shot after each of its cycles.
    void Prepare() override;
    void WriteRecord(RecordWriter& record) const override;

    double speed = 0.0;  // muzzle speed, per cycle
    int32_t lifetime = 0; // cycles
    double launchAcceleration = 0.0;
    double impactStrength = 0.0;
    int32_t damage = 5;
    int32_t specialGeneralType = -1; // things of this general type take the special damage
    int32_t specialDamage = -1;
    int32_t spare = 0;
    PlasmaLayer plasmaLayers[NUM_PLASMA_LAYERS];
    double travelDistance[BOOST_CYCLES + 1] = {};
};

class Projectile : public MoveableThing {
public:
    // The scale of the fire an impact leaves on the thing struck.
    static constexpr double IMPACT_FIRE_SCALE = 300.0;
    // A strike is heard where it lands: the first of the explosion sounds
    // (the positional sound type 4), as a beam's hit is.
    static constexpr int HIT_SOUND = 4;

    explicit Projectile(int classType);
    // A projectile for the record's firing offset of its owner's mount; null
    // owner: one that is not launched from anything.
    Projectile(const ProjectileInitialState* state, PhysicalThing* owner);
    Projectile(const Projectile& other);
    explicit Projectile(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    AbstractThing* Clone() const override { return new Projectile(*this); }
    void Write(DataBuffer* buffer) const override;
    void GetInitialState(InitialState* state) const override;
    void Sample() override;
    void Update() override;
    AbstractThing* CreateFromInitialState(const InitialState* state) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new Projectile(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new ProjectileInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new ProjectileInitialState; }
    void WriteUpdate(DataBuffer* buffer) override { PhysicalThing::WriteUpdate(buffer); }
    Vector3d<double> GetExtents() const override;
    Vector3d<double> GetDisplacement() override;
    void Destroy() override;
    void CheckCollision(LocationThing* obj, CollisionInfo& record) override;
    void HandleCollision(CollisionInfo& record) override;
    bool CanCollideWith(LocationThing* obj) override;
    bool TestSegment(LocationThing* other, CollisionInfo& record) override;
    void Move() override;
    // Projectiles do not turn.
    void ApplyAngularVelocity() override {}

    const ProjectileDefinition& Definition() const;
    const ObjId& GetOwnerId() const { return ownerId; }
    int GetBirthCycle() const { return birthCycle; }
    bool IsLaunched() const { return launched; }
    bool IsTracking() const { return tracking; }
    const Vector3d<double>& GetLaunchVector() const { return launchVector; }
    const Qev3dAngle& GetAimAngles() const { return aimAngles; }
    const CollisionInfo* GetNearestHit() const { return nearestHit.get(); }
    double GetNearestHitDistanceSq() const { return nearestHitDistanceSq; }

private:
    void Launch();
    void Strike();

    Vector3d<double> launchVector{0, 0, 0};
    int32_t birthCycle = 0;
    ObjId ownerId = nullId;
    bool launched = false;
    bool tracking = false;
    Qev3dAngle aimAngles;
    std::unique_ptr<CollisionInfo> nearestHit;
    double nearestHitDistanceSq = DBL_MAX;
};
