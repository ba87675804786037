/*
 * Registers each strategy or task prototype under its type during construction.
 */
#include "ai/AIStrategy.h"
#include "ai/AITask.h"
#include "world/ObjectDatabase.h"

AIStrategy::AIStrategy(int type) { RegisterAIStrategy(type, this); }

AITask::AITask(int type) { RegisterAITask(type, this); }
