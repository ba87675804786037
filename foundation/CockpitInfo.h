#pragma once
// The cockpit record of every frame packet: what the player's instruments
// show of the ship the local player flies. The simulation fills it from the
// ship; the interface reads it byte for byte (48 bytes, little-endian).
#include <cstddef>
#include <cstdint>

struct CockpitInfo {
    double hullFraction = 0.0;   // damage points left over the type's, never below 0
    double throttle = 0.0;       // the throttle setting, -1..1
    double forwardSpeed = 0.0;   // velocity along the ship's own Z over its maximum speed, -1..1
    double weaponCharge = 0.0;   // the current primary weapon's charge, 0..1
    uint8_t inertialFlight = 0;  // 1 while the ship flies without flight assistance
    uint8_t lockWarning = 0;     // 1 while some ship holds a target lock on it
    uint8_t padding[2] = {0, 0};
    int32_t targetType = -1;     // exact type of the current target, -1 for none
    double targetDistance = 0.0; // range of the current target
};
static_assert(sizeof(CockpitInfo) == 48);
static_assert(offsetof(CockpitInfo, inertialFlight) == 32);
static_assert(offsetof(CockpitInfo, targetType) == 36);
static_assert(offsetof(CockpitInfo, targetDistance) == 40);
