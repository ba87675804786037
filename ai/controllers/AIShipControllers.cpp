/*
 * Gives the ship pilots their ways of picking a strategy and enters their prototypes under their
 * class types. The fighter test pilot drains its directives and reports before the base Think; a
 * new-goals directive makes SelectStrategy turn the current goal into a strategy record and, where
 * the goal names a region, steer for that region's beacon. The do-nothing and null pilots install
 * the do-nothing strategy without looking at goals. The plain fighter pilot adds a ship control
 * record that is saved and restored with it.
 */
#include "ai/controllers/AIShipControllers.h"

#include <cstring>
#include <memory>

#include "ai/controllers/CapitalShipControllers.h"
#include "ai/controllers/ShipStrategyRecords.h"
#include "ai/strategies/AIFighterStrategies.h"
#include "ai/strategies/SimpleStrategies.h"
#include "ai/tasks/ShipTaskPrototypes.h"
#include "command/Directive.h"
#include "command/Formation.h"
#include "command/Goal.h"
#include "command/Report.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/LocationThing.h"
#include "world/ObjectDatabase.h"
#include "world/SuperiorThing.h"

// ---- The do-nothing pilot. ----

bool AIDoNothingController::SelectStrategy() {
    Dump("AIDoNothingController::SelectStrategy -> Do nothing controller attached\n");
    const AIDoNothingStrategyData data;
    ChangeStrategy(DO_NOTHING_STRATEGY, &data);
    ASSERT_AS(CurrentStrategy(), "CurrentStrategy()");
    // ASSERT_AS only reports here, so the null test still has to guard the calls below.
    if (!CurrentStrategy())
        return false;
    ASSERT_AS(CurrentStrategy()->GetType() == DO_NOTHING_STRATEGY, "CurrentStrategy()->GetType() == DO_NOTHING_STRATEGY");
    ASSERT_AS(CurrentStrategy()->IsValid(this), "CurrentStrategy()->IsValid(this)");
    return CurrentStrategy()->IsValid(this);
}

// ---- The fighter pilot that never thinks. ----

AIFighterController::AIFighterController(int classType)
    : AIShipControllerOf(classType), shipControl(nullId, Helm()) {}

// A pilot made from the prototype starts with a fresh helm and its new owner's id. The owner is
// dereferenced, so it must not be null; CreateFor checks that first.
AIFighterController::AIFighterController(const AIFighterController& prototype, AbstractThing* owner)
    : AIShipControllerOf(prototype, owner), shipControl(owner->GetId(), Helm()) {}

// A copy keeps the source's helm and reserved word but takes the new owner's id, so its ship
// control names the ship it now belongs to.
AIFighterController::AIFighterController(const AIFighterController& source, AbstractThing* owner, CopyTag)
    : AIShipControllerOf(source, owner, COPY), shipControl(owner->GetId(), source.shipControl.helm),
      reservedWord(source.reservedWord) {}

// Reads what Write puts out, in the same order: the base part, the ship control item, then the
// reserved word. Within the item the type is at byte 4, the ship id at byte 8 and the helm from
// byte 12; bytes 0 to 3 are skipped. The ship id comes from the buffer, not from the owner.
AIFighterController::AIFighterController(AbstractThing* owner, DataBuffer* buffer)
    : AIShipControllerOf(owner, buffer), shipControl(nullId, Helm()) {
    const auto* item = static_cast<const uint8_t*>(buffer->ReadData(SHIP_CONTROL_SIZE));
    int32_t type = 0;
    std::memcpy(&type, item + 4, 4);
    shipControl.type = type;
    std::memcpy(&shipControl.shipId, item + 8, 4);
    shipControl.helm = Helm::FromBytes(item + 12);
    buffer->Read(reservedWord);
}

// Must stay in step with the buffer constructor, since a shift in either misplaces everything read
// afterwards. The item starts zeroed, so the four bytes in front of the type are written as zeros
// rather than as stray memory.
void AIFighterController::Write(DataBuffer* buffer) const {
    AIPhysicalController::Write(buffer);
    uint8_t item[SHIP_CONTROL_SIZE] = {};
    const int32_t type = shipControl.type;
    std::memcpy(item + 4, &type, 4);
    std::memcpy(item + 8, &shipControl.shipId, 4);
    shipControl.helm.ToBytes(item + 12);
    buffer->WriteData(item, SHIP_CONTROL_SIZE);
    buffer->Write(reservedWord, 4);
}

// ---- The goal-driven fighter pilot. ----

namespace {

// The formation the owner flies in, or null (a superior of another kind is
// reported and answers as no formation).
const Formation* FormationOf(AbstractThing* owner) {
    // A null owner, a superior id that does not resolve and a superior that is no formation all
    // give null; only the last is reported.
    const AbstractThing* leaderThing = nullptr;
    if (!owner || !TheCurrentUniverse().GetConstPointer(owner->GetSuperiorId(), &leaderThing) || !leaderThing)
        return nullptr;
    const auto* formation = dynamic_cast<const Formation*>(leaderThing);
    ASSERT_AS(formation, "dynamic_cast<const Formation*>(leaderThing)");
    return formation;
}

} // namespace

void AIFighterTestController::Think() {
    // Directives come first so that a strategy chosen for new goals is already in force when the
    // base Think runs in the same call.
    ProcessDirectives();
    ProcessReports();
    AIPhysicalController::Think();
}

// Returns false and leaves the output untouched when the owner has no formation. The id is handed
// on without a check that it still names a living object; GetFormationLeader does that lookup.
bool AIFighterTestController::GetFormationLeaderId(ObjId* leaderId) {
    const Formation* formation = FormationOf(GetOwner());
    if (!formation)
        return false;
    *leaderId = formation->GetFlightLeaderId();
    return true;
}

bool AIFighterTestController::GetFormationLeader(LocationThing** leader) {
    const Formation* formation = FormationOf(GetOwner());
    if (!formation)
        return false;
    return TheCurrentUniverse().GetTypedPointer(formation->GetFlightLeaderId(), leader);
}

// A fighter without a formation is not a leader, so a goto-location goal leaves it doing nothing.
bool AIFighterTestController::IsFormationLeader() {
    ObjId leaderId = nullId;
    return GetFormationLeaderId(&leaderId) && leaderId == GetOwnerId();
}

bool AIFighterTestController::GetFormationType(int* patternType) {
    const Formation* formation = FormationOf(GetOwner());
    if (!formation)
        return false;
    *patternType = formation->GetFormationType();
    return true;
}

void AIFighterTestController::ProcessDirectives() {
    while (Directive* directive = NextDirective()) {
        // The directive belongs to this loop once NextDirective returns it, and the unique_ptr
        // deletes it at the end of each pass. Types other than new goals are therefore dropped
        // unread, and two new-goals directives in one cycle select twice.
        std::unique_ptr<Directive> owned(directive);
        if (owned->GetType() == NEW_GOALS_DIRECTIVE_TYPE)
            SelectStrategy();
    }
}

void AIFighterTestController::ProcessReports() {
    while (Report* report = NextReport()) {
        Trace(TRACE_AI, "FtrTestCont->Ftr processing report\n");
        DebugTrace("AIFighterTestController -> Fighter processing report.  Who from?\n");
        Dump("AIFighterTestController -> Fighter processing report.  Who from?\n");
        // The report is handed over here and must not be used afterwards.
        ForwardOrDelete(report);
    }
}

// Maps the current goal to a strategy and answers whether the strategy then in force is valid.
// With no goal, or one that is not a fighter goal, the subtype stays INVALID_FIGHTER_GOAL and the
// pilot does nothing. More than one goal is reported, and only goal 0 counts.
bool AIFighterTestController::SelectStrategy() {
    const FighterGoal* goal = nullptr;
    int subType = INVALID_FIGHTER_GOAL;
    const int numGoals = GetCurrentNumGoals();
    if (numGoals > 0) {
        ASSERT_AS(numGoals == 1, "GetCurrentNumGoals() == 1");
        const Goal* myGoal = GetCurrentGoal(0);
        ASSERT_AS(myGoal && FIGHTER_GOAL_TYPE == myGoal->GetType(), "FIGHTER_GOAL_TYPE == myGoal->GetType()");
        goal = dynamic_cast<const FighterGoal*>(myGoal);
        ASSERT_AS(goal, "dynamic_cast<const FighterGoal*>(myGoal)");
        // The subtype leaves its invalid value only when the goal is non-null, which is why the
        // cases below may dereference it through installFromGoal.
        if (goal)
            subType = goal->GetFighterGoalType();
    }

    // Installs a strategy and checks it took; the record goes with the call.
    const auto install = [this](int type, const AIStrategyData& data, const char* check) {
        ChangeStrategy(type, &data);
        ASSERT_AS(CurrentStrategy(), "CurrentStrategy()");
        ASSERT_AS(CurrentStrategy() && CurrentStrategy()->GetType() == type, check);
    };
    // The region's hyperspace beacon becomes the one to steer for. Region 0
    // keeps the beacon in force; an id no region has names no beacon.
    const auto steerForRegion = [this](const FighterGoal* g) {
        // Accepts 1 to NUMBER_OF_SPACE_REGIONS - 1. Outside that range it returns before either
        // call, so the navigation mode stays as it was along with the beacon.
        const int region = g->GetSpaceRegionId();
        if (region <= 0 || region >= NUMBER_OF_SPACE_REGIONS)
            return;
        PhysicalController::SetCurrentBeacon(ObjectDatabase::GetRegionBeaconId(region));
        PhysicalController::SetNavigationMode(2);
    };
    // A goal's own strategy: its record filled from the goal, then the
    // goal's region to steer for.
    const auto installFromGoal = [&](auto data, int type, const char* check) {
        FillFromFighterGoal(*goal, &data);
        install(type, data, check);
        steerForRegion(goal);
    };
    const auto doNothing = [&install] {
        const AIDoNothingStrategyData data;
        install(DO_NOTHING_STRATEGY, data, "CurrentStrategy()->GetType() == DO_NOTHING_STRATEGY");
    };

    switch (subType) {
    case INVALID_FIGHTER_GOAL:
        // Traces only when a strategy is being replaced, so a pilot's first selection without a
        // goal stays quiet.
        if (CurrentStrategy())
            Trace(TRACE_AI, "AIFtrTestCtrlr::SelectStrategy -> invalid goal -> do nothing strategy\n");
        doNothing();
        break;
    case GOTO_LOCATION_FIGHTER_GOAL:
        Trace(TRACE_AI, "AIFtrTestC::SS > goto location goal");
        // Only the flight leader flies to the location; the other fighters, and one outside a
        // formation, get the do-nothing strategy.
        if (IsFormationLeader()) {
            installFromGoal(AIGotoLocationFighterStrategyData{}, GOTO_LOCATION_FIGHTER_STRATEGY,
                            "CurrentStrategy()->GetType() == GOTO_LOCATION_FIGHTER_STRATEGY");
        } else {
            doNothing();
        }
        break;
    case PATROL_FIGHTER_GOAL: {
        Trace(TRACE_AI, "AIFtrTestC::SS > patrol goal");
        installFromGoal(AIPatrolFighterStrategyData{}, PATROL_FIGHTER_STRATEGY,
                        "CurrentStrategy()->GetType() == PATROL_FIGHTER_STRATEGY");
        break;
    }
    case FORMATION_FLIGHT_FIGHTER_GOAL:
        Trace(TRACE_AI, "AIFtrTestC::SS > formation flight goal > do nothing str\n");
        doNothing();
        break;
    case ATTACK_FACTION_FIGHTER_GOAL: {
        Trace(TRACE_AI, "AIFtrTestC::SS > attack faction goal");
        installFromGoal(AIAttackFactionFighterStrategyData{}, ATTACK_FACTION_FIGHTER_STRATEGY,
                        "CurrentStrategy()->GetType() == ATTACK_FACTION_FIGHTER_STRATEGY");
        break;
    }
    case ATTACK_CAPSHIP_FIGHTER_GOAL: {
        Trace(TRACE_AI, "AIFtrTestC::SS > attack id goal");
        installFromGoal(AIAttackCapshipFighterStrategyData{}, ATTACK_CAPSHIP_FIGHTER_STRATEGY,
                        "CurrentStrategy()->GetType() == ATTACK_CAPSHIP_FIGHTER_STRATEGY");
        break;
    }
    case EVADE_TO_LOCATION_FIGHTER_GOAL: {
        Trace(TRACE_AI, "AIFtrTestC::SS > evade to location goal");
        installFromGoal(AIEvadeToLocationFighterStrategyData{}, EVADE_TO_LOCATION_FIGHTER_STRATEGY,
                        "CurrentStrategy()->GetType() == EVADE_TO_LOCATION_FIGHTER_STRATEGY");
        break;
    }
    case DO_NOTHING_FIGHTER_GOAL: doNothing(); break;
    // An unknown goal installs nothing, so an earlier strategy stays in force and the result below
    // is about that one.
    default: Trace(TRACE_AI, "AIFtrTestCtrlr::SelectStrategy > unknown goal type!\n"); break;
    }

    // With an unknown goal and nothing installed there is nothing to run.
    if (!CurrentStrategy())
        return false;
    ASSERT_AS(CurrentStrategy()->IsValid(this), "CurrentStrategy()->IsValid(this)");
    return CurrentStrategy()->IsValid(this);
}

// ---- The remote player's ship. ----

void AINullController::Enable() {
    ForbidTargeting();
    ForbidNavigation();
    // The computer pilot beneath (the ship type's own) must not fly the
    // person's ship here either: in the person's program their controller
    // forbids it the same, and the programs' copies of the ship stay alike.
    ForbidInnerNavigation();
    ForbidInnerTargeting();
}

AINullController::~AINullController() {
    // Without an owner there is no ship to let go, and without a universe there are no player
    // records to reach; TheCurrentUniverse is asked for only after this test.
    if (GetOwnerId() == nullId || !TheCurrentUniversePtr())
        return;
    // The player's record forgets the ship here as the person's own
    // controller makes it forget at home (the record is in the world
    // checksum). A copy of the controller shares the owner's id: only the
    // ship the player flies is let go.
    ObjId flown;
    PlayerUniverse& universe = TheCurrentUniverse();
    const int owner = GetOwnerId().GetPlayerNum();
    // The range test must come first, because the player number taken from the id indexes the
    // players. If player 2's record names ship A, destroying a controller owned by ship B of the
    // same player leaves the record alone.
    if (owner >= 0 && owner < universe.GetPlayerCount() && universe.GetPlayer(owner).GetPlayerShipId(&flown) &&
        flown == GetOwnerId())
        universe.RemovePlayerShip(GetOwnerId());
}

void AINullController::UpdateData() {
    PhysicalController* data = GetDataController();
    // When the data controller is this object, passing the call on would recurse without end.
    if (data != this)
        data->UpdateData();
}

// No user input is expected here: a call is reported and the event ignored.
void AINullController::ProcessUserInput(const GenericInputEvent* /*input*/) { ASSERT_AS(false, "false"); }

// Goals are never consulted: every selection puts the do-nothing strategy in force, and the result
// is false if none took or it is not valid.
bool AINullController::SelectStrategy() {
    Dump("AINullController::SelectStrategy -> Null controller attached\n");
    const AIDoNothingStrategyData data;
    ChangeStrategy(DO_NOTHING_STRATEGY, &data);
    ASSERT_AS(CurrentStrategy(), "CurrentStrategy()");
    if (!CurrentStrategy())
        return false;
    ASSERT_AS(CurrentStrategy()->GetType() == DO_NOTHING_STRATEGY, "CurrentStrategy()->GetType() == DO_NOTHING_STRATEGY");
    ASSERT_AS(CurrentStrategy()->IsValid(this), "CurrentStrategy()->IsValid(this)");
    return CurrentStrategy()->IsValid(this);
}

// ---- Registration. ----

namespace {

// The prototype is made at the first call (its constructor enters it); a
// later call enters it again where a test took it out. Each class type has
// a prototype object of its own.
template <class Controller, int Type>
void Enter() {
    if (ObjectDatabase::HasControllerClass(Type))
        return;
    // The static belongs to one pair of controller and type, so the do-nothing controller entered
    // under two types has two prototypes. It is built once, which is why a later call has to
    // register it by hand.
    static Controller prototype(Type);
    if (!ObjectDatabase::HasControllerClass(Type))
        RegisterBaseControllerClass(Type, &prototype);
}

} // namespace

// Tasks and strategies go in ahead of the controllers, whose SelectStrategy asks for strategies by
// type number. Calling this again is harmless to the entries made through Enter, which skips a
// type already present.
void RegisterShipControllers() {
    RegisterShipTasks();
    RegisterSimpleStrategies();
    RegisterShipStrategies();
    Enter<AIDoNothingController, AI_DO_NOTHING_CONTROLLER_CLASS>();
    Enter<AIFighterController, AI_FIGHTER_CONTROLLER_CLASS>();
    Enter<AITransportController, AI_TRANSPORT_CONTROLLER_CLASS>();
    // Missiles get the do-nothing pilot under a class type of their own.
    Enter<AIDoNothingController, AI_MISSILE_CONTROLLER_CLASS>();
    Enter<AIFighterTestController, AI_FIGHTER_TEST_CONTROLLER_CLASS>();
    Enter<AINullController, REMOTE_FIGHTER_CONTROLLER_CLASS>();
    Enter<AINullController, REMOTE_CAPITAL_CONTROLLER_CLASS>();
    RegisterCapitalShipControllers();
}
