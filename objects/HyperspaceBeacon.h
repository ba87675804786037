#pragma once
// A hyperspace beacon: the mark, in hyperspace, of the way into one normal
// space region. It never moves and never collides; the object database keeps
// it as its region's beacon, which ships in hyperspace navigate to before
// they ask the region's jump gate to open.
#include <cstdint>

#include "foundation/Vector3d.h"
#include "objects/controllers/JumpGateAccess.h"
#include "world/InitialState.h"
#include "world/PhysicalDefinition.h"
#include "world/PhysicalThing.h"

constexpr int HYPERSPACE_BEACON_EXACT_TYPE = 118;
constexpr int HYPERSPACE_BEACON_DEFINITION_ID = 990001;

class HyperspaceBeaconInitialState : public PhysicalInitialState {
public:
    HyperspaceBeaconInitialState() = default;
    HyperspaceBeaconInitialState(const HyperspaceBeaconInitialState& other) = default;
    // The physical record, the vector and the region: a beacon's creation
    // record reads back as it was written.
    explicit HyperspaceBeaconInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new HyperspaceBeaconInitialState(*this); }

    Vector3d<double> vector{0, 0, 0}; // carried, not used by the beacon
    int32_t region = -1;
};

class HSpaceBeaconDefinition : public PhysicalDefinition {
public:
    HSpaceBeaconDefinition(int exactType, int definitionId) : PhysicalDefinition(exactType, definitionId) {}
};

class HyperspaceBeacon : public PhysicalThing, public HyperspaceBeaconAccess {
public:
    explicit HyperspaceBeacon(int classType);
    explicit HyperspaceBeacon(const HyperspaceBeaconInitialState* state);
    HyperspaceBeacon(const HyperspaceBeacon& other) = default;
    explicit HyperspaceBeacon(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    ~HyperspaceBeacon() override = default;
    AbstractThing* Clone() const override { return new HyperspaceBeacon(*this); }
    void Write(DataBuffer* buffer) const override;
    void ApplyDefinition() override;
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override;
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new HyperspaceBeaconInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new HyperspaceBeaconInitialState; }
    Vector3d<double> GetDisplacement() override { return Vector3d<double>(0, 0, 0); }
    void CheckCollision(LocationThing* /*other*/, CollisionInfo& /*record*/) override {}
    bool CanCollideWith(LocationThing* /*other*/) override { return false; }

    // The normal space region whose beacon this is.
    int GetRegionValue() const override { return region; }

private:
    int32_t region;
};
