#pragma once
// What a ship asks of the turrets on its gun placements: a fire state and a
// target. The turret class answers it; the ship finds its turrets among its
// components by the ids of its gun placement list.
#include "sim/TurretFireState.h"
#include "world/ObjId.h"

class TurretControls {
public:
    virtual void SetFireState(const TurretFireState& state) = 0;
    virtual void SetTarget(const ObjId& targetId) = 0;
    virtual void ClearTarget() = 0;

protected:
    ~TurretControls() = default;
};
