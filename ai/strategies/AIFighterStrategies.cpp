/*
 * Turns a ship's standing orders into tasks. Each SelectTask here pushes a task and returns true;
 * the faction attacks, and the capital ship's attack on another, first push a journey when the
 * ship is in a different region from the one ordered. Orders that have a fighter and a capital
 * ship version share their data through small field classes, which read, write and check it. What
 * Write puts in the buffer must match, in order and width, what the buffer constructors take out.
 * RegisterShipStrategies enters one prototype for each strategy type.
 */
#include "ai/strategies/AIFighterStrategies.h"

#include <climits>

#include "ai/AIPhysicalController.h"
#include "ai/AITaskDestinationData.h"
#include "ai/strategies/AIPatrolStrategies.h"
#include "foundation/Trace.h"
#include "objects/Ship.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/LocationThing.h"
#include "world/ObjectDatabase.h"

using namespace strategy_items;

namespace {

// Shared so that every region check in these strategies reports under the same text.
constexpr const char* REGION_CHECK = "destinationRegionId != INVALID_SPACE_REGION";

// Pushes a task and checks that one of the type came on top.
void PushChecked(AIStrategy* strategy, int taskType, const AITaskData& data, const char* typeCheck) {
    strategy->PushTask(taskType, &data);
    ASSERT_AS(strategy->CurrentTask(), "CurrentTask()");
    // Passes when there is no current task, so an empty stack is reported once, by the assertion
    // above, and is not dereferenced here.
    ASSERT_AS(!strategy->CurrentTask() || strategy->CurrentTask()->GetType() == taskType, typeCheck);
}

// Gives a strategy with nothing to fly a task all the same, so that its SelectTask can return true
// with something on the stack.
void PushDoNothing(AIStrategy* strategy) {
    const AIDoNothingTaskData data;
    PushChecked(strategy, DO_NOTHING_TASK, data, "CurrentTask()->GetType() == DO_NOTHING_TASK");
}

// Both bounds are exclusive. PushJourneyToRegion relies on this to ask for a beacon only with a
// number that lies within the regions.
bool IsRegion(int region) { return region > INVALID_SPACE_REGION && region < NUMBER_OF_SPACE_REGIONS; }

// The journey to a region's hyperspace beacon that ends on entering the
// region; false (nothing pushed) when the ship is there already. A region
// that is no region was reported when the strategy was made, and a region
// without a beacon is reported here; after either report nothing is pushed
// either, and the caller plans as it does in the region itself.
bool PushJourneyToRegion(AIStrategy* strategy, AIPhysicalController* controller, int destinationRegionId) {
    const LocationThing* owner = controller->GetPhysicalOwner();
    // A controller without a physical owner also ends here, since there is no current region to
    // compare.
    if (!owner || owner->GetSpaceRegionId() == destinationRegionId || !IsRegion(destinationRegionId))
        return false;
    Trace(TRACE_AI, "Pushing different space region go to task\n");
    const ObjId beaconId = ObjectDatabase::GetRegionBeaconId(destinationRegionId);
    LocationThing* beacon = nullptr;
    // The order matters: the id is tested before the lookup and the pointer after it, so found is
    // true only when beacon can be dereferenced.
    const bool found = beaconId != nullId && TheCurrentUniverse().GetPointer(beaconId, &beacon) && beacon;
    ASSERT_AS(found, "TheCurrentUniverse().GetPointer(beaconId,&beacon)");
    if (!found)
        return false;
    // The beacon's position is paired with the destination region, not with the region the ship is
    // in now.
    AITaskDestinationData data(beacon->GetPosition(), destinationRegionId);
    data.desiredThrottleSetting = 0.7;
    data.stopAtDestination = true;
    // Once the ship is inside the region, the test at the top of this function returns false, so
    // the next SelectTask goes past the journey and plans for the region itself.
    data.completeOnRegionArrival = true;
    PushChecked(strategy, GO_TO_LOCATION_TASK, data, "CurrentTask()->GetType() == GO_TO_LOCATION_TASK");
    return true;
}

} // namespace

// ---- Shared fields. ----

GotoLocationFields::GotoLocationFields(DataBuffer* buffer)
    : destinationLocation(ReadLocation(buffer)), destinationRegionId(ReadWord<int32_t>(buffer)),
      throttle(ReadDouble(buffer)), stopAtDestination(ReadFlag(buffer)) {
    Check();
}

// Keeps the order in which the buffer constructor reads: location, region, throttle, flag. C++
// initialises members in the order of their declaration, so moving them in the class would change
// the reading order as well.
void GotoLocationFields::Write(DataBuffer* buffer) const {
    WriteLocation(buffer, destinationLocation);
    buffer->Write(destinationRegionId, 4);
    WriteDouble(buffer, throttle);
    WriteFlag(buffer, stopAtDestination);
}

void GotoLocationFields::Check() const {
    ASSERT_AS(destinationRegionId != INVALID_SPACE_REGION, REGION_CHECK);
    // The sign is free: -0.5 passes and 1.2 is reported. A throttle that is not a number is
    // reported too, because the comparison is then false.
    ASSERT_AS(std::fabs(throttle) <= 1.0, "fabs(throttle) <= 1.0");
}

AttackFactionFields::AttackFactionFields(DataBuffer* buffer)
    : enemyFaction(ReadWord<int32_t>(buffer)), destinationRegionId(ReadWord<int32_t>(buffer)) {
    Check();
}

// Two four-byte words, faction before region, as the buffer constructor takes them.
void AttackFactionFields::Write(DataBuffer* buffer) const {
    buffer->Write(enemyFaction, 4);
    buffer->Write(destinationRegionId, 4);
}

void AttackFactionFields::Check() const {
    ASSERT_AS(enemyFaction != INVALID_FACTION, "enemyFaction != INVALID_FACTION");
    ASSERT_AS(destinationRegionId != INVALID_SPACE_REGION, REGION_CHECK);
}

EvadeToLocationFields::EvadeToLocationFields(DataBuffer* buffer)
    : destinationLocation(ReadLocation(buffer)), destinationRegionId(ReadWord<int32_t>(buffer)) {}

void EvadeToLocationFields::Write(DataBuffer* buffer) const {
    WriteLocation(buffer, destinationLocation);
    buffer->Write(destinationRegionId, 4);
}

// A separate step, because the buffer constructor above reads the fields without checking them.
void EvadeToLocationFields::CheckRegion() const { ASSERT_AS(destinationRegionId != INVALID_SPACE_REGION, REGION_CHECK); }

// ---- Go to a location. ----

void AIGotoLocationFighterStrategy::Write(DataBuffer* buffer) const {
    WriteBase(buffer);
    GotoLocationFields::Write(buffer);
}

bool AIGotoLocationFighterStrategy::SelectTask(AIPhysicalController* /*controller*/) {
    // The region travels in the task data, so no beacon journey is pushed here as the attack
    // strategies do.
    AITaskDestinationData data(destinationLocation, destinationRegionId);
    data.desiredThrottleSetting = throttle;
    data.stopAtDestination = stopAtDestination;
    PushChecked(this, GO_TO_LOCATION_TASK, data, "CurrentTask()->GetType() == GO_TO_LOCATION_TASK");
    return true;
}

void AIGotoLocationCapShipStrategy::Write(DataBuffer* buffer) const {
    WriteBase(buffer);
    GotoLocationFields::Write(buffer);
}

bool AIGotoLocationCapShipStrategy::SelectTask(AIPhysicalController* /*controller*/) {
    PushDoNothing(this);
    return true;
}

// ---- Attack a faction. ----

void AIAttackFactionFighterStrategy::Write(DataBuffer* buffer) const {
    WriteBase(buffer);
    AttackFactionFields::Write(buffer);
}

bool AIAttackFactionFighterStrategy::SelectTask(AIPhysicalController* controller) {
    // Being in the right region comes first: while the journey is pushed, no target is looked for.
    if (PushJourneyToRegion(this, controller, destinationRegionId))
        return true;
    // Fighters are searched for in both ranges before capital ships are considered, so a distant
    // fighter with no locks is preferred to a capital ship close by.
    if (SelectTarget(FIGHTER_GENERAL_TYPE, controller)) {
        // Room is made only when the stack is full, and then the task on top is given up for the
        // attack.
        if (TaskStackFull())
            PopTask();
        const AIFtrFtrAttackTaskData data;
        PushChecked(this, FTR_FTR_ATTACK_TASK, data, "CurrentTask()->GetType() == FTR_FTR_ATTACK_TASK");
        return true;
    }
    if (SelectTarget(CAPITAL_GENERAL_TYPE, controller)) {
        // No attack on capital ships is planned: the fighter keeps the ship
        // as its target and waits out a do-nothing task. Both checks of this
        // ordinary path always fail, so they are trace lines, not reports.
        Trace(TRACE_AI, "AIAttackFactFtrStr::SelectTask -> false\n");
        if (TaskStackFull())
            PopTask();
        const AIDoNothingTaskData data;
        PushTask(FTR_CAPSHIP_ATTACK_TASK, &data);
        ASSERT_AS(CurrentTask(), "CurrentTask()");
        if (CurrentTask() && CurrentTask()->GetType() != FTR_CAPSHIP_ATTACK_TASK)
            Trace(TRACE_AI, "AIAttackFactFtrStr::SelectTask -> CurrentTask()->GetType() == FTR_CAPSHIP_ATTACK_TASK\n");
        Trace(TRACE_AI, "AIAttackFactFtrStr::SelectTask -> no viable targets found.\n");
        return true;
    }
    // Reached when neither search returned true; the ship waits instead of being left without a
    // task.
    PushDoNothing(this);
    return true;
}

bool AIAttackFactionFighterStrategy::SelectTarget(const int32_t& generalType, AIPhysicalController* controller) {
    // The draw changes nothing but the generator, which every program
    // advances alike.
    controller->SelectionValue();
    AINearbyObjectsInterface& nearby = controller->GetNearbyObjectsInterface();
    // The short-range list is used as its last refresh left it; nothing here rebuilds it.
    if (SelectTargetFromList(nearby.GetAllNearby(), generalType, controller))
        return true;
    // Has no effect if this sweep's pass has already been taken, in which case the list searched
    // next is the one from an earlier sweep.
    nearby.RefreshLongRange(controller);
    return SelectTargetFromList(nearby.GetLongRange(), generalType, controller);
}

bool AIAttackFactionFighterStrategy::SelectTargetFromList(NearbyList& list, const int32_t& generalType,
                                                          AIPhysicalController* controller) {
    // Starts at the largest int so that the first candidate with a lock count below that becomes
    // the best so far.
    int bestCount = INT_MAX;
    ObjId best = nullId;
    for (uint16_t i = list.GetFirst(); i != 0; i = list.GetNext(i)) {
        const ObjId id = list.GetItem(i).id;
        LocationThing* otherThing = nullptr;
        // The long-range list is never weeded, so ids whose object has gone are expected here and
        // passed over.
        if (!TheCurrentUniverse().GetPointer(id, &otherThing) || !otherThing)
            continue;
        ASSERT_AS(dynamic_cast<Ship*>(controller->GetOwner()), "dynamic_cast<const Ship*>(controller->GetOwner())");
        // Only ships of the enemy faction and of the wanted general type go on to the lock count;
        // the lists themselves hold friends, neutrals and other objects.
        if (otherThing->GetDefinitionClass() != SHIP_GENERIC_TYPE || otherThing->GetFaction() != enemyFaction ||
            otherThing->GetGeneralType() != generalType)
            continue;
        PhysicalController* theirs = otherThing->GetPhysicalController();
        ASSERT_AS(theirs, "otherThing->GetPhysicalController()");
        if (!theirs)
            continue;
        // The choice rests on the length of the candidate's own target lock list, which is why a
        // candidate without a controller is skipped.
        const int count = theirs->GetTargetLockList().GetCount();
        // A candidate with no locks cannot be bettered, so the search stops at once. As the lists
        // run nearest first, this is the nearest such ship.
        if (count == 0) {
            SetTarget(id, controller);
            return true;
        }
        // The strict comparison keeps the earlier, nearer ship on a tie: counts of 3, 1 and 1
        // leave the second ship as the best.
        if (count < bestCount) {
            bestCount = count;
            best = id;
        }
    }
    if (best != nullId)
        SetTarget(best, controller);
    return false;
}

void AIAttackFactionCapShipStrategy::Write(DataBuffer* buffer) const {
    WriteBase(buffer);
    AttackFactionFields::Write(buffer);
}

bool AIAttackFactionCapShipStrategy::SelectTask(AIPhysicalController* controller) {
    // Inside the region, or when the journey could not be pushed, the capital ship waits; unlike
    // the fighter version it selects no target.
    if (!PushJourneyToRegion(this, controller, destinationRegionId))
        PushDoNothing(this);
    return true;
}

// ---- Attack a capital ship. ----

AIAttackCapshipFighterStrategy::AIAttackCapshipFighterStrategy(const AIAttackCapshipFighterStrategyData* data)
    : AIShipStrategyOf(data), targetId(data->targetId), destinationRegionId(data->destinationRegionId),
      spareWord(data->spareWord) {
    ASSERT_AS(destinationRegionId != INVALID_SPACE_REGION, REGION_CHECK);
}

AIAttackCapshipFighterStrategy::AIAttackCapshipFighterStrategy(DataBuffer* buffer)
    : AIShipStrategyOf(buffer), targetId(ReadWord<ObjId>(buffer)), destinationRegionId(ReadWord<int32_t>(buffer)),
      spareWord(ReadWord<int32_t>(buffer)) {
    ASSERT_AS(destinationRegionId != INVALID_SPACE_REGION, REGION_CHECK);
}

void AIAttackCapshipFighterStrategy::Write(DataBuffer* buffer) const {
    // The base part has to come first, because C++ constructs the base class from the buffer
    // before the members are read.
    WriteBase(buffer);
    buffer->Write(targetId, 4);
    buffer->Write(destinationRegionId, 4);
    // Takes no part in any decision here, but the buffer constructor reads four bytes for it, so
    // leaving it out would shift whatever is read next.
    buffer->Write(spareWord, 4);
}

bool AIAttackCapshipFighterStrategy::SelectTask(AIPhysicalController* /*controller*/) {
    PushDoNothing(this);
    return true;
}

AIAttackCapshipCapShipStrategy::AIAttackCapshipCapShipStrategy(const AIAttackCapshipCapShipStrategyData* data)
    : AIShipStrategyOf(data), targetId(data->targetId), destinationRegionId(data->destinationRegionId) {
    ASSERT_AS(destinationRegionId != INVALID_SPACE_REGION, REGION_CHECK);
}

AIAttackCapshipCapShipStrategy::AIAttackCapshipCapShipStrategy(DataBuffer* buffer)
    : AIShipStrategyOf(buffer), targetId(ReadWord<ObjId>(buffer)), destinationRegionId(ReadWord<int32_t>(buffer)) {
    ASSERT_AS(destinationRegionId != INVALID_SPACE_REGION, REGION_CHECK);
}

void AIAttackCapshipCapShipStrategy::Write(DataBuffer* buffer) const {
    WriteBase(buffer);
    buffer->Write(targetId, 4);
    // There is no spare word in this version, so its saved form is four bytes shorter than the
    // fighter's and the two cannot be read as each other.
    buffer->Write(destinationRegionId, 4);
}

bool AIAttackCapshipCapShipStrategy::SelectTask(AIPhysicalController* controller) {
    // The plan depends on the region alone; the target id is saved with the strategy but not
    // consulted here.
    if (!PushJourneyToRegion(this, controller, destinationRegionId))
        PushDoNothing(this);
    return true;
}

// ---- Evade to a location. ----

void AIEvadeToLocationFighterStrategy::Write(DataBuffer* buffer) const {
    WriteBase(buffer);
    EvadeToLocationFields::Write(buffer);
}

bool AIEvadeToLocationFighterStrategy::SelectTask(AIPhysicalController* /*controller*/) {
    PushDoNothing(this);
    return true;
}

void AIEvadeToLocationCapShipStrategy::Write(DataBuffer* buffer) const {
    WriteBase(buffer);
    EvadeToLocationFields::Write(buffer);
}

bool AIEvadeToLocationCapShipStrategy::SelectTask(AIPhysicalController* /*controller*/) {
    PushDoNothing(this);
    return true;
}

// ---- Registration. ----

namespace {

// Each pair of strategy and type gets its own instance of this function, and with it its own
// static prototype.
template <class Strategy, int Type>
void Enter() {
    if (ObjectDatabase::HasStrategy(Type))
        return;
    // Static because the registry is handed its address: the object is built on the first call
    // that gets this far and lives until the program ends.
    static Strategy prototype(Type);
    // Asked again after construction, so that a type entered in the meantime is not registered
    // twice.
    if (!ObjectDatabase::HasStrategy(Type))
        RegisterAIStrategy(Type, &prototype);
}

} // namespace

// May be called more than once, since types already entered are skipped. A type that was
// registered earlier by other code keeps that prototype.
void RegisterShipStrategies() {
    Enter<AIGotoLocationFighterStrategy, GOTO_LOCATION_FIGHTER_STRATEGY>();
    Enter<AIPatrolFighterStrategy, PATROL_FIGHTER_STRATEGY>();
    Enter<AIAttackFactionFighterStrategy, ATTACK_FACTION_FIGHTER_STRATEGY>();
    Enter<AIAttackCapshipFighterStrategy, ATTACK_CAPSHIP_FIGHTER_STRATEGY>();
    Enter<AIEvadeToLocationFighterStrategy, EVADE_TO_LOCATION_FIGHTER_STRATEGY>();
    Enter<AIGotoLocationCapShipStrategy, GOTO_LOCATION_CAPSHIP_STRATEGY>();
    Enter<AIPatrolCapShipStrategy, PATROL_CAPSHIP_STRATEGY>();
    Enter<AIAttackFactionCapShipStrategy, ATTACK_FACTION_CAPSHIP_STRATEGY>();
    Enter<AIAttackCapshipCapShipStrategy, ATTACK_CAPSHIP_CAPSHIP_STRATEGY>();
    Enter<AIEvadeToLocationCapShipStrategy, EVADE_TO_LOCATION_CAPSHIP_STRATEGY>();
}
