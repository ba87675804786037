#pragma once
// The patrol routes wired into the program for each squadron. Patrols are
// not planned: a patrolling ship asks for the task of its squadron whenever
// its strategy has none, and gets a patrol loop around its squadron's route,
// or a do-nothing task for the two idle squadrons (0 and 1). Every program
// of a network game hands the same route to the same squadron.
#include <cstdint>

#include "world/ObjId.h"

class AITaskData;

// The number a squadron goes by in the route table: its id's stored word.
inline int32_t SquadronNumber(const ObjId& squadronId) { return static_cast<int32_t>(squadronId.Word()); }

// Sets the task type and a new record (the caller deletes it after pushing)
// for the squadron's route, and answers true. The region plays no part in
// the choice; it is stored with a route. A squadron without an entry is
// reported, answers false and leaves both outputs as they were.
bool AssignHardwiredPatrolData(int32_t squadronId, int32_t spaceRegionId, int& myTaskType, AITaskData** myTaskData);

// The table, for tests and tools: the entries in squadron order.
struct PatrolRouteEntry {
    int32_t squadronId;
    int numberOfWaypoints; // 0 for a do-nothing entry
};
int PatrolRouteCount();
PatrolRouteEntry PatrolRouteAt(int index);
