#pragma once
// The base of every ship: fighters, capital ships, transports and utility
// ships. A ship belongs to a squadron, fires through the turrets on its gun
// placements, is flown by the controllers its pilot calls for, tells every
// universe each cycle where it believes it is, and when it is killed burns,
// lets its player die and be resurrected, scores the kill and reports its
// death to its commander.
//
// Pilots: every ship carries its computer pilot (the definition's AI
// controller); a player's ship carries the player's controller on top of it,
// the human one in the player's own universe of the player's own program and
// the remote one everywhere else. What a kill does for players depends on
// that (pilot 1) and never on which of the two controllers a universe holds,
// so every program's universes agree.
#include <cstdint>

#include "foundation/Table.h"
#include "objects/ShipDefinition.h"
#include "sim/TurretFireState.h"
#include "world/InitialState.h"
#include "world/MoveableThing.h"

struct CockpitInfo;

// Who flies a ship.
enum ShipPilot : uint32_t {
    INVALID_PILOT = 0, // refused
    HUMAN_PILOT = 1,
    COMPUTER_PILOT = 2,
};

class ShipInitialState : public MoveableInitialState {
public:
    ShipInitialState() = default;
    ShipInitialState(const ShipInitialState& other) = default;
    // The moveable record, then the pilot and the squadron id (4 bytes each).
    explicit ShipInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new ShipInitialState(*this); }

    uint32_t pilot = INVALID_PILOT;
    ObjId squadronId = nullId;
};

class Ship : public MoveableThing {
public:
    // The word every ship carries after its squadron; nothing reads it.
    static constexpr uint32_t RESERVED_WORD = 10000;
    static constexpr int MAX_GUN_PLACEMENTS = ShipDefinition::MAX_GUN_PLACEMENTS;
    static constexpr int EXPLOSION_EXACT_TYPE = 75;

    explicit Ship(int classType);
    // Asserts a pilot, then creates the pilot's controllers.
    Ship(int classType, const ShipInitialState* state);
    // A ship with no pilot and so no controllers: for ship classes that give
    // their own (or none, like a carrier's passengers in a test world).
    Ship(int classType, const MoveableInitialState* state, ObjId squadron);
    // The copy's component chain holds the turrets under their ids, so it
    // keeps the gun placement list as it is.
    Ship(const Ship& other);
    // The moveable record, then the squadron, the reserved word and the gun
    // placements: a u16 count (at most 24: a record that lists more is
    // refused with DataBufferError) and that many ids.
    explicit Ship(DataBuffer* buffer);
    Ship& operator=(const Ship&) = delete;

    // ---- Overrides, in slot order. ----
    ~Ship() override;
    void Write(DataBuffer* buffer) const override;
    // Posts the cycle's verification of the ship, then samples.
    void Sample() override;
    // Extents from the scaled size, the helm enabled, then the definition.
    void ApplyDefinition() override;
    void Update() override;
    // The explosion, the player's death and resurrection, the kill score and
    // the death report; `how` is the killer's id word.
    void Kill(int how) override;

    // ---- Its own slots. ----
    // The class type of the ship's definition; fighters answer their exact type.
    virtual int GetShipClassType() const;
    virtual uint16_t GetNumGunPlacements() const { return gunPlacementList.GetSize(); }
    virtual void TurretsTrackAndFire();
    virtual void TurretsTrackOnly();
    virtual void TurretsStandDown();
    // Hands the fire state to every turret; a ship without gun placements
    // must not be commanded.
    virtual void SetTurretsFireState(const TurretFireState& state);
    virtual void SetTurretsTarget(const ObjId& newTargetId);
    // Clears every turret's target and stands it down, dropping placements
    // whose turret is gone; false for a ship without placements.
    virtual bool ResetTurrets();
    virtual Table<ObjId>& GetGunPlacementList() { return gunPlacementList; }

    // The commanders' names of the fire states 0, 1 and 2.
    void TurretsHoldFire() { TurretsTrackAndFire(); }
    void TurretsFireAtWill() { TurretsTrackOnly(); }
    void TurretsFireAtTarget() { TurretsStandDown(); }

    // Attaches a turret and appends its id to the gun placements.
    void AddGunPlacement(MoveableThing* object);
    ObjId GetSquadronId() const { return squadronId; }
    void SetSquadronId(const ObjId& id) { squadronId = id; }
    uint32_t GetReservedWord() const { return reservedWord; }
    // The physical controller's current target; false without a controller.
    bool GetControllerTarget(ObjId* out);
    bool GetControllerTarget(ObjId* out) const;
    void EnableHelm() { SetHelmEnabled(true); }

    const ShipDefinition& GetShipDefinition() const;
    // Whether a player flies the ship: its chain holds the controller of a
    // person (the human or the remote one of its definition).
    bool IsFlownByPlayer() const;

    // ---- The cockpit of the local player's ship. ----
    // Damage points left over the type's damage points, at least 0.
    double GetCockpitHullValue() const;
    // The throttle setting the cockpit shows.
    double GetCockpitSecondValue() const { return GetThrottle(); }
    void FillCockpitInfo(CockpitInfo* info);

protected:
    // The gun placements' turrets in list order; asserts that each id names
    // a turret among the components.
    template <class Action>
    void ForEachTurret(Action action);

private:
    // Clears the target and selection marks of the person flying the ship.
    void ReleasePersonsMarks();

    void CreateControllers(uint32_t pilot);
    void SendExplosion();
    void SendDeathReport();

    ObjId squadronId;
    uint32_t reservedWord;
    Table<ObjId> gunPlacementList;
};

// The plain component of a ship: a moveable part that turns steadily by the
// spin of its definition.
class ShipComponentInitialState : public MoveableInitialState {
public:
    ShipComponentInitialState() = default;
    ShipComponentInitialState(const ShipComponentInitialState& other) = default;
    // A state whose transform is the owner's.
    explicit ShipComponentInitialState(const QevDoubleMatrix& ownerTransform) { transform = ownerTransform; }
    explicit ShipComponentInitialState(DataBuffer* buffer) : MoveableInitialState(buffer) {}
    InitialState* Clone() const override { return new ShipComponentInitialState(*this); }
};

class ShipComponent : public MoveableThing {
public:
    explicit ShipComponent(int classType) : MoveableThing(classType) {}
    explicit ShipComponent(const ShipComponentInitialState* state) : MoveableThing(INVALID_CLASS_TYPE, state) {}
    ShipComponent(const ShipComponent& other) = default;
    explicit ShipComponent(DataBuffer* buffer) : MoveableThing(buffer) {}

    // ---- Overrides, in slot order. ----
    ~ShipComponent() override = default;
    AbstractThing* Clone() const override { return new ShipComponent(*this); }
    void Write(DataBuffer* buffer) const override;
    // The physical definition, then the definition's spin as the angular
    // velocity (each component limited to 22.5 degrees a cycle).
    void ApplyDefinition() override;
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new ShipComponent(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new ShipComponentInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new ShipComponentInitialState; }
};
