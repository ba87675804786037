/*
 * Builds a ship's steering vector for one cycle by running ordered lists of steering components,
 * and keeps the helm that is saved and restored with the behaviour. A navigation mode enters
 * through RunMode, which starts the vector and the used length at zero and passes pointers to both
 * down through RunComponents. Some list entries are themselves lists, so the same two values run
 * through every level, and a full budget stops the inner list and then the outer one.
 * AccumulateSteering does the adding and trimming. The hooks and queries at the end are neutral
 * defaults for subclasses to override.
 */
#include "ai/navigation/AIBehaviorBaseNav.h"

#include "ai/AIPhysicalController.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Scalar.h"
#include "objects/Ship.h"

// Leaves myHelm as Helm's own default constructor makes it; the controller's helm comes in only
// with LoadMyHelm.
AIBehaviorBaseNav::AIBehaviorBaseNav(int behaviorType, int objectType, int category)
    : AIBehavior(behaviorType, objectType, category) {}

AIBehaviorBaseNav::AIBehaviorBaseNav(int behaviorType, const AIBehaviorSelection& selection,
                                     const AIBehaviorData* data)
    : AIBehavior(behaviorType, selection, data) {}

// The base constructor has to consume its part of the buffer first, because the helm bytes follow
// it in the order Write puts them there.
AIBehaviorBaseNav::AIBehaviorBaseNav(DataBuffer* buffer) : AIBehavior(buffer) {
    myHelm = Helm::FromBytes(static_cast<const uint8_t*>(buffer->ReadData(Helm::SIZE)));
}

// The order and size here must match the buffer constructor: a field added to one needs the same
// place in the other, or everything read after it shifts.
void AIBehaviorBaseNav::Write(DataBuffer* buffer) const {
    AIBehavior::Write(buffer);
    uint8_t helm[Helm::SIZE];
    myHelm.ToBytes(helm);
    buffer->WriteData(helm, Helm::SIZE);
}

// --- The helm cycle --------------------------------------------------------

void AIBehaviorBaseNav::LoadMyHelm(AIPhysicalController* controller) { myHelm = controller->GetHelm(); }

// Makes no check of its own, so the caller has to ask AllowedToNavigate first, as ZeroMyHelm does.
void AIBehaviorBaseNav::ApplyMyHelm(AIPhysicalController* controller) { controller->SetAIHelm(myHelm); }

bool AIBehaviorBaseNav::ZeroMyHelm(AIPhysicalController* controller) {
    // Tested before the first setter, so a refusal leaves myHelm as it was as well as the
    // controller's helm.
    if (!controller->AllowedToNavigate())
        return false;
    myHelm.SetYaw(0.05);
    myHelm.SetPitch(0.1);
    myHelm.SetRoll(0.2);
    myHelm.SetTrigger(0);
    myHelm.SetVerticalSlide(0);
    myHelm.SetLateralSlide(0);
    myHelm.SetThrottle(0.0);
    myHelm.SetSwitch(false);
    // Comes after the last setter so that the controller gets the finished helm, not a mix of old
    // and new settings.
    ApplyMyHelm(controller);
    return true;
}

// --- The budget ------------------------------------------------------------

double AIBehaviorBaseNav::AccumulateSteering(Vector3d<double>* steering, double* accumulatedLength,
                                             const Vector3d<double>& vectorToAdd) {
    // A negative used length would make remaining larger than 1 and let the total outgrow the unit
    // budget.
    ASSERT_AS(*accumulatedLength >= 0.0, "accumulatedLength >= 0.0");
    // Returns before the length check below, so a contribution that arrives after the budget is
    // spent is not even measured.
    if (*accumulatedLength >= 1.0)
        return *accumulatedLength;
    Vector3d<double> piece = vectorToAdd;
    const double remaining = 1.0 - *accumulatedLength;
    double magnitudeVTA = piece.Length();
    // Components must offer vectors no longer than 1. The tolerance is for unit vectors that
    // rounding has left a hair too long; the cut below then trims them.
    ASSERT_AS(magnitudeVTA <= 1.0 + TINY_DELTA_DOUBLE, "magnitudeVTA <= (1.0+TINY_DELTA_DOUBLE)");
    // With 0.75 used and a vector of length 0.5 offered, remaining is 0.25, so the piece keeps its
    // direction, is shortened to 0.25 and the total becomes 1. A zero vector never gets to
    // SetLength, because remaining is above 0 here.
    if (magnitudeVTA > remaining) {
        piece.SetLength(remaining);
        magnitudeVTA = remaining;
    }
    *steering += piece;
    *accumulatedLength += magnitudeVTA;
    // Two opposite pieces of length 0.5 cancel in the steering vector yet still return 1, which
    // ends the list.
    return *accumulatedLength;
}

double AIBehaviorBaseNav::RunComponents(Vector3d<double>* steering, double* accumulatedLength,
                                        AIPhysicalController* controller,
                                        std::initializer_list<Component> components) {
    // The components are virtual, so calling through the member pointer runs a subclass's override
    // even though the lists name this class. The returned value is stored as the used budget, so a
    // component must return the running total, not just its own share.
    for (Component component : components) {
        *accumulatedLength = (this->*component)(steering, accumulatedLength, controller);
        // Tested after the call, so the first component of a list runs even if the budget was full
        // on entry. Nested lists rely on the outer loop having stopped before that.
        if (*accumulatedLength >= 1.0)
            break;
    }
    return *accumulatedLength;
}

Ship* AIBehaviorBaseNav::OwnerShip(AIPhysicalController* controller) {
    ASSERT_AS(controller != nullptr, "controller");
    Ship* ship = dynamic_cast<Ship*>(controller->GetOwner());
    // The cast gives null for an owner that is not a Ship, so this catches a behaviour attached to
    // the wrong kind of object.
    ASSERT_AS(ship != nullptr, "dynamic_cast<const Ship *>(controller->GetOwner())");
    return ship;
}

Vector3d<double> AIBehaviorBaseNav::RunMode(AIPhysicalController* controller,
                                            std::initializer_list<Component> components) {
    // Called only for its checks, before the controller is used; the ship it returns is not needed
    // here.
    OwnerShip(controller);
    // Must come before the components, since the avoidance ones search the nearby lists and would
    // otherwise work from the previous state.
    controller->UpdateNearbyObjects();
    Vector3d<double> steering(0, 0, 0);
    double accumulatedLength = 0.0;
    RunComponents(&steering, &accumulatedLength, controller, components);
    return steering;
}

// --- Navigation modes ------------------------------------------------------

Vector3d<double> AIBehaviorBaseNav::CombinedSteering(AIPhysicalController* controller) {
    // Avoidance here searches the list of all nearby objects, where the other modes search only
    // the others list. FinalHook, last in each mode, is reached only if some budget is left.
    return RunMode(controller, {&AIBehaviorBaseNav::AvoidNearbyObjects, &AIBehaviorBaseNav::ComposeOrders,
                                &AIBehaviorBaseNav::FinalHook});
}

Vector3d<double> AIBehaviorBaseNav::InterceptSteering(AIPhysicalController* controller) {
    return RunMode(controller, {&AIBehaviorBaseNav::AvoidCollisionsAhead, &AIBehaviorBaseNav::KeepSeparation,
                                &AIBehaviorBaseNav::ComposeTarget, &AIBehaviorBaseNav::FinalHook});
}

Vector3d<double> AIBehaviorBaseNav::EvadeTargetSteering(AIPhysicalController* controller) {
    // EvadeTarget is listed directly, not through TargetComponents, so the target hooks do not run
    // in this mode.
    return RunMode(controller, {&AIBehaviorBaseNav::AvoidCollisionsAhead, &AIBehaviorBaseNav::KeepSeparation,
                                &AIBehaviorBaseNav::EvadeTarget, &AIBehaviorBaseNav::FinalHook});
}

Vector3d<double> AIBehaviorBaseNav::FighterGoalSteering(AIPhysicalController* controller) {
    return RunMode(controller, {&AIBehaviorBaseNav::AvoidCollisionsAhead, &AIBehaviorBaseNav::KeepSeparation,
                                &AIBehaviorBaseNav::ComposeGoal, &AIBehaviorBaseNav::FinalHook});
}

Vector3d<double> AIBehaviorBaseNav::GoalSteering(AIPhysicalController* controller) {
    // Differs from FighterGoalSteering only in its avoidance: AvoidCollisions treats each obstacle
    // as a sphere, while AvoidCollisionsAhead tests polygon models with a ray.
    return RunMode(controller, {&AIBehaviorBaseNav::AvoidCollisions, &AIBehaviorBaseNav::KeepSeparation,
                                &AIBehaviorBaseNav::ComposeGoal, &AIBehaviorBaseNav::FinalHook});
}

Vector3d<double> AIBehaviorBaseNav::FormationSteering(AIPhysicalController* controller) {
    return RunMode(controller, {&AIBehaviorBaseNav::AvoidCollisions, &AIBehaviorBaseNav::ComposeFormationPattern,
                                &AIBehaviorBaseNav::FinalHook});
}

// --- Composites that chain ---------------------------------------------------

double AIBehaviorBaseNav::ComposeOrders(Vector3d<double>* steering, double* accumulatedLength,
                                        AIPhysicalController* controller) {
    // Order is priority: formation first, then target, then goal. If formation uses 0.5 and the
    // target part 0.5, the goal is not asked.
    return RunComponents(steering, accumulatedLength, controller,
                         {&AIBehaviorBaseNav::ComposeFormationPattern, &AIBehaviorBaseNav::TargetComponents,
                          &AIBehaviorBaseNav::GoalComponents});
}

double AIBehaviorBaseNav::ComposeTarget(Vector3d<double>* steering, double* accumulatedLength,
                                        AIPhysicalController* controller) {
    return RunComponents(steering, accumulatedLength, controller, {&AIBehaviorBaseNav::TargetComponents});
}

double AIBehaviorBaseNav::ComposeGoal(Vector3d<double>* steering, double* accumulatedLength,
                                      AIPhysicalController* controller) {
    return RunComponents(steering, accumulatedLength, controller, {&AIBehaviorBaseNav::GoalComponents});
}

double AIBehaviorBaseNav::ComposeTargetThenGoal(Vector3d<double>* steering, double* accumulatedLength,
                                                AIPhysicalController* controller) {
    return RunComponents(steering, accumulatedLength, controller,
                         {&AIBehaviorBaseNav::TargetComponents, &AIBehaviorBaseNav::GoalComponents});
}

double AIBehaviorBaseNav::FormationLeaderSteering(Vector3d<double>* steering, double* accumulatedLength,
                                                  AIPhysicalController* controller) {
    return RunComponents(steering, accumulatedLength, controller,
                         {&AIBehaviorBaseNav::CohereWithSquadron, &AIBehaviorBaseNav::KeepSeparation,
                          &AIBehaviorBaseNav::CruiseForward});
}

double AIBehaviorBaseNav::FormationPatternOneSteering(Vector3d<double>* steering, double* accumulatedLength,
                                                      AIPhysicalController* controller) {
    // The leader's list with AlignWithSquadron put in before CruiseForward, so cruising gets only
    // what matching the squadron leaves.
    return RunComponents(steering, accumulatedLength, controller,
                         {&AIBehaviorBaseNav::CohereWithSquadron, &AIBehaviorBaseNav::KeepSeparation,
                          &AIBehaviorBaseNav::AlignWithSquadron, &AIBehaviorBaseNav::CruiseForward});
}

double AIBehaviorBaseNav::FormationPatternSteering(Vector3d<double>* steering, double* accumulatedLength,
                                                   AIPhysicalController* controller) {
    // Holding the slot takes the place of cohesion at the head of the list and so outranks
    // separation.
    return RunComponents(steering, accumulatedLength, controller,
                         {&AIBehaviorBaseNav::FollowFormationSlot, &AIBehaviorBaseNav::KeepSeparation,
                          &AIBehaviorBaseNav::AlignWithSquadron, &AIBehaviorBaseNav::CruiseForward});
}

double AIBehaviorBaseNav::TargetComponents(Vector3d<double>* steering, double* accumulatedLength,
                                           AIPhysicalController* controller) {
    // An override of PreTargetHook can take budget from the intercept, while PostTargetHook gets
    // only what the intercept leaves.
    return RunComponents(steering, accumulatedLength, controller,
                         {&AIBehaviorBaseNav::PreTargetHook, &AIBehaviorBaseNav::InterceptComponent,
                          &AIBehaviorBaseNav::PostTargetHook});
}

double AIBehaviorBaseNav::InterceptComponent(Vector3d<double>* steering, double* accumulatedLength,
                                             AIPhysicalController* controller) {
    *accumulatedLength = InterceptTarget(steering, accumulatedLength, controller);
    return *accumulatedLength;
}

double AIBehaviorBaseNav::GoalComponents(Vector3d<double>* steering, double* accumulatedLength,
                                         AIPhysicalController* controller) {
    return RunComponents(steering, accumulatedLength, controller,
                         {&AIBehaviorBaseNav::PreGoalHook, &AIBehaviorBaseNav::GoalWithArrival});
}

// --- Hooks and reserved components: they add nothing ---------------------------

double AIBehaviorBaseNav::PreTargetHook(Vector3d<double>*, double* accumulatedLength, AIPhysicalController*) {
    // Hands back the total unchanged. Returning 0 to mean "nothing added" would reset the budget
    // in RunComponents and let later components overspend.
    return *accumulatedLength;
}

double AIBehaviorBaseNav::PostTargetHook(Vector3d<double>*, double* accumulatedLength, AIPhysicalController*) {
    return *accumulatedLength;
}

double AIBehaviorBaseNav::PreGoalHook(Vector3d<double>*, double* accumulatedLength, AIPhysicalController*) {
    return *accumulatedLength;
}

double AIBehaviorBaseNav::FinalHook(Vector3d<double>*, double* accumulatedLength, AIPhysicalController*) {
    return *accumulatedLength;
}

double AIBehaviorBaseNav::ExtraComponentHook(Vector3d<double>*, double* accumulatedLength, AIPhysicalController*) {
    return *accumulatedLength;
}

// Each generated component offers a zero vector, which changes neither the steering nor the used
// length, but it still goes through the virtual AccumulateSteering.
#define RESERVED_COMPONENT(name)                                                                                 \
    double AIBehaviorBaseNav::name(Vector3d<double>* steering, double* accumulatedLength,                       \
                                   AIPhysicalController* controller) {                                          \
        ASSERT_AS(controller != nullptr, "controller");                                                         \
        return AccumulateSteering(steering, accumulatedLength, Vector3d<double>(0, 0, 0));                      \
    }
RESERVED_COMPONENT(ReservedComponent1)
RESERVED_COMPONENT(ReservedComponent2)
RESERVED_COMPONENT(ReservedComponent3)
RESERVED_COMPONENT(ReservedComponent4)
RESERVED_COMPONENT(ReservedComponent5)
RESERVED_COMPONENT(ReservedComponent6)
RESERVED_COMPONENT(ReservedComponent7)
RESERVED_COMPONENT(ReservedComponent8)
#undef RESERVED_COMPONENT

// --- Queries: this class has no parameters -----------------------------------

bool AIBehaviorBaseNav::ReadyToFire(double) { return false; }
bool AIBehaviorBaseNav::ReservedQuery(double) { return false; }
// This and the queries below leave the output untouched when they return false, so a caller must
// test the result before reading it.
bool AIBehaviorBaseNav::Goal(Vector3d<double>*) { return false; }
bool AIBehaviorBaseNav::ArrivalTolerance(double*) { return false; }
bool AIBehaviorBaseNav::ArrivalSwitchDistance(double*) { return false; }
// False means there is no setting, which is not the same as an answer of "do not stop".
bool AIBehaviorBaseNav::StopOnArrival(bool*) { return false; }
bool AIBehaviorBaseNav::DesiredThrottleSetting(double*) { return false; }
bool AIBehaviorBaseNav::SecondaryQuery(void*) { return false; }
bool AIBehaviorBaseNav::PrimaryIntercept(Vector3d<double>*) { return false; }
bool AIBehaviorBaseNav::TargetingError(Vector3d<double>*) { return false; }
// Drops the value silently, in keeping with TargetingError, which reports none.
void AIBehaviorBaseNav::SetTargetingError(const Vector3d<double>&) {}
bool AIBehaviorBaseNav::FormationSlotPosition(Vector3d<double>*) { return false; }

void AIBehaviorBaseNav::SetPrimaryIntercept(const Vector3d<double>&) {
    // Unlike SetTargetingError, a call that lands here counts as a programming error, so a
    // behaviour that is given intercept points must override this.
    ASSERT_AS(false, "Should only be used in attack behaviors\n");
}
