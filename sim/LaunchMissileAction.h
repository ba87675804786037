#pragma once
// Builds a missile from its creation record on every universe, next to the
// thing that launches it. The missile's id is in the record already (the
// launcher drew it before posting); an action whose launcher is gone by the
// time it runs builds nothing and gives the id back.
#include "sim/Action.h"

class MissileInitialState;

class LaunchMissileAction : public InternalAction {
public:
    explicit LaunchMissileAction(ActionType type) : InternalAction(type) {}
    explicit LaunchMissileAction(const MissileInitialState& state);
    ~LaunchMissileAction() override;
    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override;
    bool Execute(PlayerUniverse* universe) override;
    const MissileInitialState* GetInitialState() const { return initialState; }

private:
    MissileInitialState* initialState = nullptr;
};
