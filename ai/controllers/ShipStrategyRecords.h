#pragma once
// The creation records the ship pilots and their strategies pass around, and
// the squadrons' patrol routes the patrols ask for.
#include "ai/AIStrategy.h"
#include "ai/AITask.h"
#include "ai/strategies/AIStrategyRecords.h"
#include "ai/strategies/PatrolRoutes.h"
#include "ai/tasks/AITaskRecords.h"
#include "world/InitialState.h"
#include "world/ObjId.h"
#include "world/ObjectTypes.h"
