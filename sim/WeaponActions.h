#pragma once
// The actions the weapons post: the projectiles of a cannon's shot, a beam
// weapon's emitter with its beam, and the new length of a beam's ray.
//
// The ids of what they make were drawn by the weapon before it sent the
// action; when the firing thing has gone by the time the action runs, those
// ids go back to the universe unused.
#include "sim/Action.h"

class BeamEmitterInitialState;
class ProjectileInitialState;

// One projectile per barrel of the record, or the one barrel of an
// alternating mount.
class CreateProjectilesAction : public InternalAction {
public:
    explicit CreateProjectilesAction(ActionType type) : InternalAction(type) {}
    // Takes a copy of the record; a record whose barrels do not fit is
    // refused here, before anything reads them.
    explicit CreateProjectilesAction(const ProjectileInitialState& state);
    ~CreateProjectilesAction() override;
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override;
    bool Execute(PlayerUniverse* universe) override;
    const ProjectileInitialState* GetInitialState() const { return initialState; }

private:
    ProjectileInitialState* initialState = nullptr;
};

// The emitter on its owner, then its beam.
class CreateEnergyBeamAction : public InternalAction {
public:
    explicit CreateEnergyBeamAction(ActionType type) : InternalAction(type) {}
    explicit CreateEnergyBeamAction(const BeamEmitterInitialState& state);
    ~CreateEnergyBeamAction() override;
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override;
    bool Execute(PlayerUniverse* universe) override;
    const BeamEmitterInitialState* GetInitialState() const { return initialState; }

private:
    BeamEmitterInitialState* initialState = nullptr;
};

// Sets the length of a beam's ray on its emitter, in every universe at the
// same cycle; nothing when the beam has gone.
class SetEnergyBeamLengthAction : public InternalAction {
public:
    explicit SetEnergyBeamLengthAction(ActionType type) : InternalAction(type) {}
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return beamId.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;

private:
    SetEnergyBeamLengthAction(const ObjId& beamId, double length)
        : InternalAction(ActionInfo(SET_ENERGY_BEAM_LENGTH_ACTION_TYPE)), beamId(beamId), length(length) {}

    ObjId beamId = nullId;
    double length = 0.0;
};
