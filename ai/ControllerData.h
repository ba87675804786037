#pragma once
// The controller records: docking, navigation and targeting. Every physical
// thing embeds one of each, the data controller at the bottom of a ship's
// controller chain keeps its steering and targeting in them, and the human
// controllers collect a cycle's input in records of their own.
//
// A record admits one writer per game cycle: the first write of a cycle
// records the cycle and the writer (the setter), a later write in the same
// cycle only succeeds for the same setter. So two controllers of one chain
// cannot both steer a ship in one cycle.
//
// Stand-in for the AI issue's records: the fields the controllers read and
// write; the AI's own fields come with it.
#include <climits>

#include "foundation/Table.h"
#include "sim/Helm.h"
#include "world/ObjId.h"

class ControllerDataBase {
public:
    ControllerDataBase() = default;
    ControllerDataBase(const ControllerDataBase&) = default;
    ControllerDataBase& operator=(const ControllerDataBase&) = default;
    virtual ~ControllerDataBase() = default;

    // Records the write of a setter in the current game cycle; false (and the
    // assertion "false") when another setter wrote the record in this cycle.
    bool CheckModified(const void* setter);
    // Whether the record was written in the current game cycle.
    bool ModifiedThisCycle() const;
    int GetModifiedCycle() const { return modifiedCycle; }

private:
    int modifiedCycle = INT_MIN;
    const void* lastSetter = nullptr;
};

struct ControllerDockData : ControllerDataBase {
    ObjId dockTarget;
};

enum NavigationMode {
    NAVIGATION_FREE = 0,
    NAVIGATION_TO_BEACON = 2,
};

struct ControllerNavigationData : ControllerDataBase {
    ObjId navigationTarget;
    int navigationMode = NAVIGATION_FREE;
    ObjId currentBeaconId;
    Helm helm;
};

struct ControllerTargetingData : ControllerDataBase {
    ObjId currentTarget;
    ObjId lockedTarget;
    double currentTargetRange = 0.0;
    Table<ObjId> selectionList;
};
