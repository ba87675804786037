#pragma once
// The fire state of a turret and its guns. The capital ships' AI gives the
// first three by their tracking names, other callers by their firing names:
// both name the same numbers.
#include <cstdint>

enum TurretFireState : uint32_t {
    TURRET_TRACK_AND_FIRE = 0, // aim at a valid target, may fire
    TURRET_TRACK_ONLY = 1,     // aim at a valid target, never fire
    TURRET_STAND_DOWN = 2,     // neither aim nor fire
    TURRET_IDLE = 3,           // the state at creation

    TURRET_HOLD_FIRE = TURRET_TRACK_AND_FIRE,
    TURRET_FIRE_AT_WILL = TURRET_TRACK_ONLY,
    TURRET_FIRE_AT_TARGET = TURRET_STAND_DOWN,
};
