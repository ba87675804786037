#pragma once
// Defensive platforms: fixed armed structures. A platform carries a turret on
// each gun placement of its definition and is flown by the computer's
// controller of its definition; a platform whose creation record asks for it
// also takes a player's controller (the local or the remote one).
#include <cstdint>

#include "objects/ShipDefinition.h"
#include "world/InitialState.h"
#include "world/PhysicalDefinition.h"
#include "world/PhysicalThing.h"

class DefensivePlatformInitialState : public PhysicalInitialState {
public:
    // The control mode that gives a platform its player's controller; other
    // values, which the scenario data uses too, add nothing.
    static constexpr uint32_t PLAYER_CONTROL = 1;

    DefensivePlatformInitialState() = default;
    DefensivePlatformInitialState(const DefensivePlatformInitialState& other) = default;
    // The physical record, then the control mode.
    explicit DefensivePlatformInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new DefensivePlatformInitialState(*this); }

    uint32_t controlMode = 0;
};

class DefensivePlatformDefinition : public PhysicalDefinition {
public:
    static constexpr int MAX_GUN_PLACEMENTS = 24;
    static constexpr unsigned OFFSET_GUN_PLACEMENTS = 7576;
    static constexpr unsigned OFFSET_NUM_GUN_PLACEMENTS = 11992;
    static constexpr unsigned RECORD_SIZE = 12000;
    static_assert(OFFSET_GUN_PLACEMENTS == PhysicalDefinition::RECORD_SIZE);
    static_assert(OFFSET_GUN_PLACEMENTS + MAX_GUN_PLACEMENTS * GunPlacement::RECORD_SIZE == OFFSET_NUM_GUN_PLACEMENTS);
    // The count, then the filler that keeps the record a whole number of doubles.
    static_assert(OFFSET_NUM_GUN_PLACEMENTS + 8 == RECORD_SIZE);

    DefensivePlatformDefinition(int exactType, int definitionId) : PhysicalDefinition(exactType, definitionId) {}

    unsigned GetSize() const override { return RECORD_SIZE; }
    // Copies every placement, whatever the count says; a count outside the
    // table stops the start, naming the type.
    void CopyFrom(const RecordReader& data) override;
    void Cleanup(int /*argument*/) override {}
    void WriteRecord(RecordWriter& record) const override;

    GunPlacement gunPlacements[MAX_GUN_PLACEMENTS];
    int32_t numGunPlacements = 0;
};

class DefensivePlatform : public PhysicalThing {
public:
    // The type whose extent reaches half again beyond its size.
    static constexpr int WIDE_EXTENT_TYPE = 88;

    explicit DefensivePlatform(int classType) : PhysicalThing(classType) {}
    // Builds the platform with its controllers; the turrets come with
    // CreateFromInitialState.
    explicit DefensivePlatform(const DefensivePlatformInitialState* state);
    DefensivePlatform(const DefensivePlatform& other) = default;
    explicit DefensivePlatform(DataBuffer* buffer) : PhysicalThing(buffer) {}
    DefensivePlatform& operator=(const DefensivePlatform&) = delete;

    // ---- Overrides, in slot order. ----
    ~DefensivePlatform() override = default;
    AbstractThing* Clone() const override { return new DefensivePlatform(*this); }
    void Write(DataBuffer* buffer) const override;
    void GetInitialState(InitialState* state) const override { PhysicalThing::GetInitialState(state); }
    void Sample() override { PhysicalThing::Sample(); }
    // The extent is a cube about the position, of half-edge the scaled size
    // (half again for the wide type).
    void ApplyDefinition() override;
    // Builds the platform, a turret on each of its definition's placements,
    // and (when the record asks) enters it into the universe.
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new DefensivePlatform(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new DefensivePlatformInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new DefensivePlatformInitialState; }

    const DefensivePlatformDefinition& GetPlatformDefinition() const;

private:
    void CreateControllers(uint32_t controlMode);
};
