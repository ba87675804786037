/*
 * Runs one ship's AI: seeds its random generator, owns its strategy, carries both through copies
 * and saved records, and answers questions about targets and lockers. Think is the centre: it
 * drains directives and reports, then executes the current strategy through RunStrategy, whose
 * result in strategyStatus decides whether SelectStrategy is asked for another. Concrete classes
 * supply SelectStrategy and can install their choice with ChangeStrategy. The generator's state is
 * copied and saved with the rest, so a copied or reloaded controller continues the same sequence
 * of draws.
 */
#include "ai/AIPhysicalController.h"

#include <cstring>
#include <string>

#include "ai/AIRecordCheck.h"
#include "command/Directive.h"
#include "command/Report.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "net/Messenger.h"
#include "objects/Ship.h"
#include "sim/ActionInfo.h"
#include "sim/CommandActions.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"

namespace {

// The seed of an owner's generator: its object index and universe.
RandomNumberGenerator SeededFor(const AbstractThing* owner) {
    // Index 5 in universe 2 gives the seeds 5, 5 x 3 = 15 and 10. The p + 1 keeps universe 0 from
    // multiplying the index by zero. The arithmetic is unsigned, so a large index wraps instead of
    // overflowing.
    const ObjId id = owner ? owner->GetId() : nullId;
    const unsigned i = unsigned(id.Value());
    const unsigned p = unsigned(id.GetPlayerNum());
    return RandomNumberGenerator(i, i * (p + 1), i * 2);
}

int OwnerFaction(const AbstractThing* owner) { return owner ? owner->GetFaction() : INVALID_FACTION_TYPE; }

} // namespace

// ---- Construction and record. ----

AIPhysicalController::AIPhysicalController(int classType)
    : AIPhysicalDataController(classType), random(0, 0, 0), emotionalState(INVALID_FACTION_TYPE) {}

AIPhysicalController::AIPhysicalController(const AIPhysicalController& prototype, AbstractThing* owner)
    : AIPhysicalDataController(prototype, owner), random(SeededFor(owner)), faction(int8_t(OwnerFaction(owner))),
      emotionalState(OwnerFaction(owner)) {
    // INVALID_FACTION_TYPE is allowed here because OwnerFaction returns it when there is no owner;
    // the copying constructor below does not accept it.
    ASSERT_AS(faction >= INVALID_FACTION_TYPE && faction < NUMBER_OF_FACTION_TYPES,
              "(faction >= INVALID_FACTION_TYPE) && (faction < NUMBER_OF_FACTION_TYPES)");
}

AIPhysicalController::AIPhysicalController(const AIPhysicalController& source, AbstractThing* owner, CopyTag)
    : AIPhysicalDataController(source, owner, COPY), random(source.random), skillLevel(source.skillLevel),
      faction(source.faction), emotionalState(source.emotionalState), procedure(source.procedure),
      responseFlag(source.responseFlag), strategyStatus(source.strategyStatus),
      currentStrategy(source.currentStrategy ? source.currentStrategy->Clone() : nullptr) {
    // Whether it may steer and target goes with the copy too.
    if (source.AllowedToNavigate())
        AllowNavigation();
    else
        ForbidNavigation();
    if (source.AllowedToTarget())
        AllowTargeting();
    else
        ForbidTargeting();
    ASSERT_AS(faction > INVALID_FACTION_TYPE && faction < NUMBER_OF_FACTION_TYPES,
              "(faction > INVALID_FACTION_TYPE) && (faction < NUMBER_OF_FACTION_TYPES)");
}

AIPhysicalController::AIPhysicalController(AbstractThing* owner, DataBuffer* buffer)
    : AIPhysicalDataController(owner, buffer), random(0, 0, 0), emotionalState(INVALID_FACTION_TYPE) {
    // The base constructor has already consumed what WriteData wrote, so reading resumes at the
    // generator state. From here each read must match Write in order and width, or everything
    // after it shifts.
    uint16_t state[3];
    std::memcpy(state, buffer->ReadData(sizeof state), sizeof state);
    random.SetState(state);
    buffer->Read(skillLevel);
    buffer->Read(faction);
    // The byte can hold up to 255, but skills end at 100.
    if (skillLevel > MAX_SKILL_LEVEL)
        RefuseAIRecord(buffer, "a pilot of skill " + std::to_string(skillLevel));
    if (faction < INVALID_FACTION_TYPE || faction >= NUMBER_OF_FACTION_TYPES)
        RefuseAIRecord(buffer, "a pilot of faction " + std::to_string(faction));
    emotionalState = AIEmotionalState::FromImage(
        static_cast<const unsigned char*>(buffer->ReadData(AIEmotionalState::IMAGE_SIZE)));
    procedure = AIStdOppProcedure::FromImage(
        static_cast<const unsigned char*>(buffer->ReadData(AIStdOppProcedure::IMAGE_SIZE)));
    // Both images are converted first and judged together here; a NaN is refused too, since no
    // comparison holds for it.
    if (!emotionalState.IsInRange() || !procedure.IsInRange())
        RefuseAIRecord(buffer, "a pilot's moods or procedure out of range");
    // Read as a byte rather than a bool, so that a value such as 2 can still be recognised and
    // refused below.
    uint8_t response = 0;
    buffer->Read(response);
    responseFlag = response != 0;
    buffer->Read(strategyStatus);
    uint8_t hasStrategy = 0;
    buffer->Read(hasStrategy);
    if (hasStrategy > 1 || response > 1)
        RefuseAIRecord(buffer, "a pilot record's flags");
    if (!hasStrategy)
        return;
    // Peek looks at the type without consuming it, so ReadStrategy still gets the strategy's
    // record from its first field.
    const int32_t strategyType = buffer->Peek<int32_t>();
    if (!ObjectDatabase::HasStrategy(strategyType))
        RefuseAIRecord(buffer, "a strategy of type " + std::to_string(strategyType) + " without a prototype");
    currentStrategy.reset(ObjectDatabase::ReadStrategy(strategyType, buffer));
}

AIPhysicalController::~AIPhysicalController() = default;

// After the base record come 86 bytes of values: 6 of generator state, 1 each for skill and
// faction, images of 48 and 24, the response flag, 4 of status and the strategy flag. A change
// here needs the same change in the reading constructor.
void AIPhysicalController::Write(DataBuffer* buffer) const {
    WriteData(buffer);
    uint16_t state[3];
    random.GetState(state);
    buffer->WriteData(state, sizeof state);
    buffer->WriteChar(char(skillLevel), 1);
    buffer->WriteChar(char(faction), 1);
    const AIEmotionalState::Image moods = emotionalState.ToImage();
    buffer->WriteData(moods.data(), unsigned(moods.size()));
    const AIStdOppProcedure::Image sop = procedure.ToImage();
    buffer->WriteData(sop.data(), unsigned(sop.size()));
    buffer->WriteChar(responseFlag ? 1 : 0, 1);
    buffer->Write(strategyStatus, 4);
    // Tells the reader whether a strategy record follows.
    buffer->WriteChar(currentStrategy ? 1 : 0, 1);
    if (currentStrategy)
        currentStrategy->Write(buffer);
}

// ---- Operations of every controller. ----

void AIPhysicalController::Enable() {
    AllowTargeting();
    AllowNavigation();
    SetEnabled(true);
}

void AIPhysicalController::ProcessUserInput(const GenericInputEvent* /*input*/) { ASSERT_AS(false, "false"); }

void AIPhysicalController::BeginUserInput() { ASSERT_AS(false, "false"); }

void AIPhysicalController::EndUserInput() { ASSERT_AS(false, "false"); }

void AIPhysicalController::PostAction(Action* action) { TheMessenger().SendAction(action); }

// ---- The think step. ----

void AIPhysicalController::RunStrategy() { strategyStatus = currentStrategy->Execute(this); }

// One call makes at most one selection and runs at most two strategies: the old one, and its
// successor if the old one has finished. A successor that completes at once is not followed by a
// third, which bounds the work of a cycle.
void AIPhysicalController::Think() {
    ThinkInner();
    // Asked only after ThinkInner, which runs even for a disabled controller; the queues and the
    // strategy are then left alone.
    if (!Enabled())
        return;
    // Both queues are drained before the strategy runs, so an override can act on the news before
    // this cycle's decisions.
    ProcessDirectives();
    ProcessReports();
    if (currentStrategy) {
        RunStrategy();
        if (strategyStatus == STRATEGY_RUNNING)
            return;
        if (strategyStatus != STRATEGY_COMPLETE)
            ASSERT_AS(false, "!\"AI strategy return invalid\\n\"");
        // The strategy the selection installs runs in this same cycle.
        if (SelectStrategy() && currentStrategy)
            RunStrategy();
        return;
    }
    // Reached when there is no strategy yet. A true result alone is not enough, since RunStrategy
    // dereferences the pointer.
    if (!SelectStrategy() || !currentStrategy)
        return;
    RunStrategy();
    ASSERT_AS(strategyStatus == STRATEGY_RUNNING || strategyStatus == STRATEGY_COMPLETE,
              "(strategyStatus == STRATEGY_RUNNING) || (strategyStatus == STRATEGY_COMPLETE)");
}

void AIPhysicalController::ChangeStrategy(int newType, const AIStrategyData* data) {
    ASSERT_AS(newType > INVALID_AI_STRATEGY_TYPE && newType < NUMBER_OF_AI_STRATEGY_TYPES,
              "newType>INVALID_AI_STRATEGY_TYPE && newType<NUMBER_OF_AI_STRATEGY_TYPES");
    if (newType <= INVALID_AI_STRATEGY_TYPE || newType >= NUMBER_OF_AI_STRATEGY_TYPES)
        return;
    // The old strategy is destroyed before the new one is made, so the two never exist together,
    // and a pointer obtained earlier from CurrentStrategy is dead from here on. strategyStatus
    // keeps its old value until the next RunStrategy.
    currentStrategy.reset();
    currentStrategy.reset(ObjectDatabase::CreateStrategy(newType, data));
    ASSERT_AS(currentStrategy, "currentStrategy");
}

void AIPhysicalController::ProcessDirectives() {
    // The caller owns what NextDirective returns, so each directive is deleted here; null ends the
    // queue.
    while (Directive* directive = NextDirective())
        delete directive;
}

void AIPhysicalController::ProcessReports() {
    while (Report* report = NextReport())
        ForwardOrDelete(report);
}

void AIPhysicalController::ForwardOrDelete(Report* report) {
    // The report is given away in this call and must not be touched afterwards; a null action
    // means there is nothing to post.
    if (Action* action = ReportToSuperiorAction(report, GetOwner()))
        PostAction(action);
}

// ---- Formation queries. ----

bool AIPhysicalController::GetFormationLeader(LocationThing** /*leader*/) { return false; }

bool AIPhysicalController::GetFormationLeaderId(ObjId* /*leaderId*/) { return false; }

bool AIPhysicalController::IsFormationLeader() { return false; }

bool AIPhysicalController::GetFormationSlot(int* /*slot*/) { return false; }

bool AIPhysicalController::GetFormationType(int* /*patternType*/) { return false; }

// ---- Target. ----

void AIPhysicalController::SetTarget(AIStrategy* pStrategy, const ObjId& target, double distance) {
    // The pointer serves only as proof of identity: a strategy that has since been replaced fails
    // the comparison. The qualified call below goes straight to the base version.
    ASSERT_AS(currentStrategy.get() == pStrategy, "currentStrategy == pStrategy");
    ASSERT_AS(AllowedToTarget(), "AllowedToTarget()");
    PhysicalController::SetTarget(target, distance);
}

void AIPhysicalController::ClearTarget(AIStrategy* pStrategy) {
    ASSERT_AS(currentStrategy.get() == pStrategy, "currentStrategy == pStrategy");
    ASSERT_AS(AllowedToTarget(), "AllowedToTarget()");
    PhysicalController::ClearTarget();
}

namespace {

// The walk of the lockers' list: the first ship within range, its id and
// distance to its extent from the owner.
bool FirstLockerWithin(Table<ObjId>& lockers, const Vector3d<double>& from, double range, ObjId* id,
                       double* distance) {
    // Index 0 marks the end of the table, so it is never a valid entry.
    for (uint16_t i = lockers.GetFirst(); i != 0; i = lockers.GetNext(i)) {
        LocationThing* other = nullptr;
        // An id that no longer leads to an object is skipped; the search goes on with the next
        // locker.
        if (!TheCurrentUniverse().GetPointer(lockers.GetItem(i), &other) || !other)
            continue;
        ASSERT_AS(dynamic_cast<Ship*>(other), "dynamic_cast<const Ship*>(otherThing)");
        const double d = other->DistanceToExtent(from);
        // The limit itself is outside. With a range of 500 and lockers at 800, 500, 300 and 100 in
        // list order, the one at 300 is taken, though 100 is nearer. The outputs are written only
        // on a hit.
        if (d < range) {
            *id = lockers.GetItem(i);
            *distance = d;
            return true;
        }
    }
    return false;
}

} // namespace

bool AIPhysicalController::TargetLockerWithin(double range) {
    ObjId locker;
    double distance = 0.0;
    if (!FirstLockerWithin(GetTargetLockList(), GetPhysicalOwner()->GetPosition(), range, &locker, &distance))
        return false;
    // The target changes only once a locker is found, so a miss leaves the old one in place. The
    // base versions are called directly, without the check for a calling strategy.
    PhysicalController::ClearTarget();
    PhysicalController::SetTarget(locker, distance);
    return true;
}

// The same search as TargetLockerWithin, but the target stays as it is. The owner's position is
// read without a null test, so the controller must have an owner.
bool AIPhysicalController::FindLockerWithin(double range, ObjId* lockerId) {
    double distance = 0.0;
    return FirstLockerWithin(GetTargetLockList(), GetPhysicalOwner()->GetPosition(), range, lockerId, &distance);
}

bool AIPhysicalController::CurrentTargetHasLock() {
    const ObjId target = GetCurrentTarget();
    Table<ObjId>& lockers = GetTargetLockList();
    // Only ids are compared, so neither distance nor whether the locker still exists plays a part.
    for (uint16_t i = lockers.GetFirst(); i != 0; i = lockers.GetNext(i))
        if (lockers.GetItem(i) == target)
            return true;
    return false;
}

// ---- What tasks and behaviours ask. ----

int AIPhysicalController::SelectionValue() { return random.RandomInt(1, MAX_SKILL_LEVEL); }

void AIPhysicalController::SetAIHelm(const Helm& helm) {
    // Steering needs the navigation permission, which Enable grants and the copying constructor
    // carries over.
    ASSERT_AS(AllowedToNavigate(), "AllowedToNavigate()");
    PhysicalController::SetHelm(helm);
}

// The nearby lists stay as the last refresh left them, so a caller that needs current neighbours
// calls this first.
void AIPhysicalController::UpdateNearbyObjects() { nearby.Refresh(this); }
