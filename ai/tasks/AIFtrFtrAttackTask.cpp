/*
 * Keeps a fighter attacking by installing one timed attack behaviour after another, and tells when
 * the target is no longer worth a further one. The class adds no fields of its own: target, stored
 * range and random generator are read from the controller on each call. A changed target therefore
 * counts from the next check on.
 */
#include "ai/tasks/AIFtrFtrAttackTask.h"

#include <cmath>

#include "ai/AIConstants.h"
#include "ai/AIPhysicalController.h"
#include "ai/behaviors/AIBehaviorRecords.h"
#include "ai/tasks/TaskFrame.h"
#include "foundation/AssertAs.h"
#include "objects/Ship.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/LocationThing.h"
#include "world/ObjectTypes.h"

AITask* AIFtrFtrAttackTask::CreateFromData(const AITaskData* data) const {
    auto* record = dynamic_cast<const AIFtrFtrAttackTaskData*>(data);
    ASSERT_AS(record, "dynamic_cast<const AIFtrFtrAttackTaskData*>(data)");
    // A record of another type gives null instead of a task.
    return record ? new AIFtrFtrAttackTask(record) : nullptr;
}

int32_t AIFtrFtrAttackTask::DrawLifetime(AIPhysicalController* controller) {
    RandomNumberGenerator& random = controller->Random();
    const int extra = random.RandomInt(0, 15);
    const double t = random.RandomRange(0.0, aiConstants.fighterBehaviorTimeoutVariation);
    // The sum is cut to whole seconds before scaling, and the extra cycles fill in the part of a
    // second lost: a sum of 15.7 with an extra of 7 gives 7 + 16 * 15 = 247 cycles.
    return extra + 16 * static_cast<int32_t>(std::trunc(t + aiConstants.fighterMinBehaviorTimeout));
}

bool AIFtrFtrAttackTask::SelectBehavior(AIPhysicalController* controller) {
    AIFtr4DOFFtrAttackBehaviorData data(ATTACK_THROTTLE, controller);
    // The lifetime must be in the record before ChangeBehavior receives it.
    data.lifetime = DrawLifetime(controller);
    ChangeBehavior(controller, FTR_FTR_ATTACK_BEHAVIOR_CATEGORY, data);
    return task_frame::Installed(this, controller, FTR_FTR_ATTACK_BEHAVIOR_CATEGORY,
                                 "CurrentBehavior()->GetCategory() == FTR_FTR_ATTACK_BEHAVIOR_CATEGORY");
}

bool AIFtrFtrAttackTask::CompletesWithBehavior(AIPhysicalController* controller) {
    PlayerUniverse& universe = TheCurrentUniverse();
    const ObjId targetId = controller->GetCurrentTarget();
    // The id is checked on every call because the target can vanish while a behaviour runs.
    if (!universe.IsValid(targetId))
        return true;
    LocationThing* otherThing = nullptr;
    if (!universe.GetPointer(targetId, &otherThing) || !otherThing)
        return true;
    ASSERT_AS(dynamic_cast<const Ship*>(controller->GetOwner()), "dynamic_cast<const Ship*>(controller->GetOwner())");
    if (otherThing->GetDefinitionClass() != SHIP_GENERIC_TYPE)
        return true;
    PhysicalController* otherController = otherThing->GetPhysicalController();
    ASSERT_AS(otherController, "otherThing->GetPhysicalController()");
    if (otherThing->GetSpaceRegionId() != controller->GetPhysicalOwner()->GetSpaceRegionId())
        return true;
    if (controller->GetTargetRange() > GIVE_UP_RANGE)
        return true;
    // Two locks let the attack go on, three end it; a target without a controller counts as
    // uncrowded.
    return otherController && otherController->GetTargetLockList().GetCount() >= CROWDING_LOCKS;
}
