#include "ai/strategies/SimpleStrategies.h"

#include "ai/AIPhysicalController.h"
#include "ai/AITask.h"
#include "ai/strategies/AIStrategyRecords.h"
#include "ai/tasks/AITaskRecords.h"
#include "foundation/AssertAs.h"
#include "objects/Ship.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"

namespace {

// Pushes a task made from the record and checks what is on top.
bool PushChecked(AIStrategy* strategy, int taskType, const AITaskData& record, const char* typeText) {
    strategy->PushTask(taskType, &record);
    ASSERT_AS(strategy->CurrentTask(), "CurrentTask()");
    ASSERT_AS(strategy->CurrentTask() && strategy->CurrentTask()->GetType() == taskType, typeText);
    return true;
}

// The first ship of another squadron than the owner's in the all-nearby
// list, by the list's order; null when there is none. With otherSidesOnly,
// ships of the owner's side are passed over too, and so are people's ships in
// a network game: a shot decides its strike in its own player's universe, so
// a computer ship's hit on another player's ship lands at another point of
// that player's history in each universe, and the programs' copies part.
const ObjId* FirstOfAnotherSquadron(AIPhysicalController* controller, bool* listEmpty, bool otherSidesOnly = false) {
    const NearbyList* all = controller->GetAllNearby();
    *listEmpty = all == nullptr || all->IsEmpty();
    if (*listEmpty)
        return nullptr;
    const auto* owner = dynamic_cast<const Ship*>(controller->GetOwner());
    PlayerUniverse& universe = TheCurrentUniverse();
    for (uint16_t i = all->GetFirst(); i != 0; i = all->GetNext(i)) {
        const NearbyInfo& entry = all->GetItem(i);
        AbstractThing* otherThing = nullptr;
        if (!universe.IsValid(entry.id) || !universe.GetPointer(entry.id, &otherThing) || !otherThing)
            continue;
        ASSERT_AS(owner, "dynamic_cast<const Ship*>(controller->GetOwner())");
        // Stations, gates and shots are on the list too: only ships count.
        const auto* other = dynamic_cast<const Ship*>(otherThing);
        if (!owner || !other)
            continue;
        if (otherSidesOnly && (other->GetRaceType() == owner->GetRaceType()))
            continue;
        if (other->GetSquadronId() != owner->GetSquadronId())
            return &entry.id;
    }
    return nullptr;
}

} // namespace

// ---- Do nothing ----------------------------------------------------------------

AIStrategy* AIDoNothingStrategy::CreateFromData(const AIStrategyData* data) const {
    auto* record = dynamic_cast<const AIDoNothingStrategyData*>(data);
    ASSERT_AS(record, "dynamic_cast<const AIDoNothingStrategyData*>(data)");
    return record ? new AIDoNothingStrategy(record) : nullptr;
}

bool AIDoNothingStrategy::SelectTask(AIPhysicalController*) {
    return PushChecked(this, DO_NOTHING_TASK, AIDoNothingTaskData(), "CurrentTask()->GetType() == DO_NOTHING_TASK");
}

// ---- Test behaviour ----------------------------------------------------------------

AIStrategy* AITestBehaviorStrategy::CreateFromData(const AIStrategyData* data) const {
    auto* record = dynamic_cast<const AITestBehaviorStrategyData*>(data);
    ASSERT_AS(record, "dynamic_cast<const AITestBehaviorStrategyData*>(data)");
    return record ? new AITestBehaviorStrategy(record) : nullptr;
}

int AITestBehaviorStrategy::Execute(AIPhysicalController* controller) {
    ASSERT_AS(controller->Enabled(), "controller->Enabled()");
    return AIStrategy::Execute(controller);
}

bool AITestBehaviorStrategy::SelectTask(AIPhysicalController*) {
    return PushChecked(this, AI_TEST_BEHAVIOR_TASK, AITestBehaviorTaskData(),
                       "CurrentTask()->GetType() == AI_TEST_BEHAVIOR_TASK");
}

bool AITestBehaviorStrategy::SelectPatrolTarget(AIPhysicalController* controller) {
    controller->UpdateNearbyObjects();
    bool empty = true;
    if (const ObjId* found = FirstOfAnotherSquadron(controller, &empty)) {
        SetTarget(*found, controller);
        return true;
    }
    if (!empty)
        ASSERT_AS(false, "AI->No Target!\n");
    return false;
}

// ---- Simple attack ----------------------------------------------------------------

AIStrategy* AIDemoSimpleAttackStrategy::CreateFromData(const AIStrategyData* data) const {
    auto* record = dynamic_cast<const AIDemoSimpleAttackStrategyData*>(data);
    ASSERT_AS(record, "dynamic_cast<const AIDemoSimpleAttackStrategyData*>(data)");
    return record ? new AIDemoSimpleAttackStrategy(record) : nullptr;
}

bool AIDemoSimpleAttackStrategy::SelectAttackTarget(AIPhysicalController* controller) {
    controller->UpdateNearbyObjects();
    bool empty = true;
    // The game's wings give each fighter a squadron number of its own: by
    // squadron alone, wingmates and every friend around would be fair game.
    if (const ObjId* found = FirstOfAnotherSquadron(controller, &empty, true)) {
        SetTarget(*found, controller);
        return true;
    }
    return false;
}

int AIDemoSimpleAttackStrategy::Execute(AIPhysicalController* controller) {
    ASSERT_AS(controller->Enabled(), "controller->Enabled()");
    if (controller->AllowedToTarget()) {
        PlayerUniverse& universe = TheCurrentUniverse();
        const ObjId target = controller->GetCurrentTarget();
        if (universe.IsValid(target)) {
            LocationThing* targetThing = nullptr;
            const bool resolved = universe.GetPointer(target, &targetThing);
            ASSERT_AS(resolved, "TheCurrentUniverse().GetPointer(controller->GetCurrentTarget(),&targetThing)");
        } else {
            if (!target.IsNull())
                ClearTarget(controller);
            SelectAttackTarget(controller);
        }
    }
    return AIStrategy::Execute(controller);
}

bool AIDemoSimpleAttackStrategy::SelectTask(AIPhysicalController* controller) {
    // A pilot beneath a person's controller may not target: the person's.
    if (controller->AllowedToTarget() && !SelectAttackTarget(controller) && !controller->GetCurrentTarget().IsNull())
        ClearTarget(controller);
    return PushChecked(this, DEMO_SIMPLE_ATTACK_TASK, AIDemoSimpleAttackTaskData(),
                       "CurrentTask()->GetType() == DEMO_SIMPLE_ATTACK_TASK");
}

// ---- Registration ----------------------------------------------------------------

namespace {

template <class Strategy, int Type>
void Enter() {
    if (ObjectDatabase::HasStrategy(Type))
        return;
    static Strategy prototype(Type);
    if (!ObjectDatabase::HasStrategy(Type))
        RegisterAIStrategy(Type, &prototype);
}

} // namespace

void RegisterSimpleStrategies() {
    Enter<AIDoNothingStrategy, DO_NOTHING_STRATEGY>();
    Enter<AIDoNothingStrategy, FOLLOW_ID_CAPSHIP_STRATEGY>();
    Enter<AIDoNothingStrategy, DEFEND_VS_FACTION_CAPSHIP_STRATEGY>();
    Enter<AITestBehaviorStrategy, AI_TEST_BEHAVIOR_STRATEGY>();
    Enter<AIDemoSimpleAttackStrategy, DEMO_SIMPLE_ATTACK_STRATEGY>();
}
