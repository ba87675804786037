#pragma once
// The controller records embedded in every physical thing: docking,
// navigation and targeting.
//
// Stand-in: the least the physical thing's header members need (empty
// records, and the targeting record's current target and its range). The AI
// issue completes them.
#include "world/ObjId.h"

struct ControllerDockData {
    ObjId dockTarget;
};

struct ControllerNavigationData {
    ObjId navigationTarget;
};

struct ControllerTargetingData {
    ObjId currentTarget;
    double currentTargetRange = 0.0;
};
