#pragma once
// What a controller reads of a jump gate and of a hyperspace beacon when it
// asks the region's gate to open. The gate and beacon classes implement these
// (a thing that implements neither is no gate, or no beacon, to a
// controller).
enum JumpGateStatus {
    JUMPGATE_READY = 0,
    JUMPGATE_RECHARGING = 1,
    JUMPGATE_OPENING = 2,
    JUMPGATE_OPEN = 3,
};

class JumpGateAccess {
public:
    virtual ~JumpGateAccess() = default;
    // A JumpGateStatus; other values read as recharging.
    virtual int GetStatus() const = 0;
};

class HyperspaceBeaconAccess {
public:
    virtual ~HyperspaceBeaconAccess() = default;
    // The space region the beacon stands for.
    virtual int GetRegionValue() const = 0;
};
