/*
 * Adds to the shared command controller what individual commanders do differently, and registers a
 * prototype of each. Captain and formation drain their directives through one template, which
 * calls SelectStrategy when new goals are announced. The formation then turns its own goal into a
 * fighter goal and posts it for its subordinates. The story controller owns a mission, creates it
 * on the first think that finds none, and feeds it reports before updating it.
 */
#include "ai/AICommandControllers.h"

#include <memory>

#include "command/Commanders.h"
#include "command/Directive.h"
#include "command/Goal.h"
#include "command/Mission.h"
#include "command/Report.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "sim/Action.h"
#include "sim/ActionInfo.h"
#include "sim/CommandActions.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"
#include "world/SuperiorThing.h"

template <class Self>
BaseController* AICommandControllerOf<Self>::CreateFor(AbstractThing* obj) const {
    ASSERT_AS(obj, "obj");
    // The downcast holds because Self derives from the template instantiated with itself. The
    // prototype's queues are copied into the new controller.
    return obj ? new Self(static_cast<const Self&>(*this), obj) : nullptr;
}

template <class Self>
BaseController* AICommandControllerOf<Self>::CreateFor(AbstractThing* obj, DataBuffer* buffer) const {
    ASSERT_AS(obj, "obj");
    // Here the prototype merely selects the class; the new controller's state comes from the
    // buffer and nothing is taken from the prototype.
    return obj ? new Self(obj, buffer) : nullptr;
}

// Both CreateFor bodies are defined in this source file and not in the header, so each controller
// class is instantiated explicitly to provide them to other sources. A new commander class needs
// its own line here.
template class AICommandControllerOf<AIBattleGroupController>;
template class AICommandControllerOf<AIFactionController>;
template class AICommandControllerOf<AITaskGroupController>;
template class AICommandControllerOf<AISquadronController>;
template class AICommandControllerOf<AICaptainController>;
template class AICommandControllerOf<AIFormationController>;
template class AICommandControllerOf<AISingleplayerStoryController>;

namespace {

// The new-goals directive's reading is the class's own; the rest is the base's.
template <class Controller>
void DrainDirectives(Controller& controller) {
    // Written as a template because SelectStrategy is not a virtual method of the base: a
    // controller qualifies by having one of its own.
    while (Directive* directive = controller.PopDirective()) {
        if (directive->GetType() == META_DIRECTIVE_TYPE) {
            ASSERT_AS(dynamic_cast<MetaDirective*>(directive), "dynamic_cast<MetaDirective*>(directive)");
            controller.ProcessMetaDirective(directive);
        } else {
            // A notice carries no goals itself; SelectStrategy looks up the current ones. Two
            // notices in the queue therefore run it twice.
            if (directive->GetType() == NEW_GOALS_DIRECTIVE_TYPE)
                controller.SelectStrategy();
            delete directive;
        }
    }
}

} // namespace

// ---- Captain. ----

void AICaptainController::ProcessDirectives() { DrainDirectives(*this); }

void AICaptainController::ProcessReports() {
    while (Report* report = PopReport()) {
        // The type has to be read before ForwardOrDelete, which takes the report over. The test
        // affects the trace alone; forwarding is decided afterwards for every report.
        if (!report->IsForwardedToSuperior() && report->GetType() == SUBORDINATE_DAMAGED_REPORT_TYPE)
            Trace(TRACE_AI, "AICaptainController::Subordinate damaged report recieved\n");
        ForwardOrDelete(report);
    }
}

// ---- Formation. ----

void AIFormationController::ProcessDirectives() { DrainDirectives(*this); }

void AIFormationController::ProcessReports() {
    // Tested before the loop, which empties the queue, so that the line is traced once per batch
    // and not once per report.
    if (GetNumReports() > 0)
        Trace(TRACE_AI, "AIFormationController::ProcessReport\n");
    while (Report* report = PopReport()) {
        if (!report->IsForwardedToSuperior() && report->GetType() == SUBORDINATE_DAMAGED_REPORT_TYPE)
            Trace(TRACE_AI, "AIFormationController::Subordinate damaged report recieved\n");
        ForwardOrDelete(report);
    }
}

void AIFormationController::SelectStrategy() {
    // The formation's goals are kept by its squadron, in the squadron's
    // entry for the formation.
    int forGoalType = -1;
    // Set together with forGoalType. Without goals, or with a goal of another kind, the type stays
    // -1 and the switch picks a case that never dereferences this pointer.
    const FormationGoal* myGoal = nullptr;
    if (GetCurrentNumGoals() > 0) {
        // Goal 0 is the one that counts; further goals of the formation are not looked at.
        const Goal* goal = GetCurrentGoal(0);
        ASSERT_AS(goal && FORMATION_GOAL_TYPE == goal->GetType(), "FORMATION_GOAL_TYPE == myGoal->GetType()");
        myGoal = dynamic_cast<const FormationGoal*>(goal);
        ASSERT_AS(myGoal, "dynamic_cast<const FormationGoal*>(myGoal)");
        if (myGoal)
            forGoalType = myGoal->GetFormationGoalType();
    }
    const auto send = [this](FighterGoalData& data) {
        // The goal made from the data is temporary. SendGoalToSubordinates duplicates it, so it
        // can be freed when the lambda returns.
        std::unique_ptr<Goal> goal(Goal::CreateFromData(&data));
        if (goal)
            SendGoalToSubordinates(goal.get());
    };
    // Each case builds the matching fighter goal and copies the fields that kind of order sets;
    // fields not assigned keep what the FighterGoalData constructor gave them.
    switch (forGoalType) {
    case -1: Trace(TRACE_AI, "AIForC::SS > invalid goal > sbts: do nothing\n"); break;
    case GOTO_LOCATION_FORMATION_GOAL: {
        Trace(TRACE_AI, "AIForC::SS > goto loc goal > sbts: goto location\n");
        FighterGoalData data(GOTO_LOCATION_FIGHTER_GOAL, FIGHTER_GOAL_TYPE);
        data.location = myGoal->GetLocation();
        data.spaceRegionId = myGoal->GetSpaceRegionId();
        data.throttle = myGoal->GetThrottle();
        send(data);
        break;
    }
    case PATROL_FORMATION_GOAL: {
        Trace(TRACE_AI, "AIForC::SS > patrol goal > sbts: patrol\n");
        FighterGoalData data(PATROL_FIGHTER_GOAL, FIGHTER_GOAL_TYPE);
        data.spaceRegionId = myGoal->GetSpaceRegionId();
        data.throttle = myGoal->GetThrottle();
        // A patrol is passed on by its id, so no location is copied.
        data.patrolId = myGoal->GetPatrolId();
        send(data);
        break;
    }
    case ATTACK_FACTION_FORMATION_GOAL: {
        Trace(TRACE_AI, "AIForC::SS > attack faction goal > sbts: attack fact\n");
        FighterGoalData data(ATTACK_FACTION_FIGHTER_GOAL, FIGHTER_GOAL_TYPE);
        data.targetFaction = myGoal->GetTargetFaction();
        data.spaceRegionId = myGoal->GetSpaceRegionId();
        send(data);
        break;
    }
    case ATTACK_CAPSHIP_FORMATION_GOAL: {
        Trace(TRACE_AI, "AIForC::SS > attack capship goal > sbts: attack cs\n");
        FighterGoalData data(ATTACK_CAPSHIP_FIGHTER_GOAL, FIGHTER_GOAL_TYPE);
        // A single ship is the target here, so its id goes along with its faction; the faction
        // attack above sends no target id.
        data.targetId = myGoal->GetTargetId();
        data.targetFaction = myGoal->GetTargetFaction();
        data.spaceRegionId = myGoal->GetSpaceRegionId();
        send(data);
        break;
    }
    case EVADE_TO_LOCATION_FORMATION_GOAL: {
        Trace(TRACE_AI, "AIForC::SS > evade to location goal > sbts: evade to loc.\n");
        FighterGoalData data(EVADE_TO_LOCATION_FIGHTER_GOAL, FIGHTER_GOAL_TYPE);
        data.location = myGoal->GetLocation();
        data.spaceRegionId = myGoal->GetSpaceRegionId();
        send(data);
        break;
    }
    case DO_NOTHING_FORMATION_GOAL: {
        Trace(TRACE_AI, "AIForC::SS > do nothing goal > sbts: do nothing\n");
        // Unlike the -1 case, this sends a real goal, so the fighters' previous goal is replaced
        // and they are told about it.
        FighterGoalData data(DO_NOTHING_FIGHTER_GOAL, FIGHTER_GOAL_TYPE);
        send(data);
        break;
    }
    // Nothing is posted for an unknown type, so the goals and entries already in place stay as
    // they are.
    default: Trace(TRACE_AI, "AIForCtrlr::SelectStrategy > unknown goal type!\n"); break;
    }
}

void AIFormationController::SendGoalToSubordinates(const Goal* goal) {
    SuperiorThing* owner = GetSuperiorOwner();
    if (!owner || !goal)
        return;
    ReplaceGoalsInfo goalsInfo(owner->GetId());
    // The caller keeps its goal, so the action gets a duplicate. One goal serves all subordinates:
    // every entry below refers to it as index 0. With four fighters this makes one goal action,
    // four entry actions and four notices, nine in all.
    goalsInfo.goals.push_back(Goal::Duplicate(goal));
    const int goalIndex = 0;
    PostAction(ObjectDatabase::CreateAction(REPLACE_GOALS_ACTION_TYPE, goalsInfo));
    for (int i = 0; i < owner->GetNumSubordinates(); ++i) {
        auto* entry = new SubordinateEntry(owner->GetSubordinateId(i));
        entry->AddGoal(goalIndex);
        const UpdateSubordinateEntryInfo info(entry, owner->GetId());
        PostAction(ObjectDatabase::CreateAction(UPDATE_SUBORDINATE_ENTRY_ACTION_TYPE, info));
    }
    // A second pass, so that every entry is posted before the first notice and no subordinate is
    // told of new goals while entries are still to come.
    for (int i = 0; i < owner->GetNumSubordinates(); ++i) {
        NewGoalsDirectiveData data;
        const SendDirectiveInfo info(Directive::CreateFromData(&data), owner->GetSubordinateId(i));
        PostAction(ObjectDatabase::CreateAction(SEND_DIRECTIVE_ACTION_TYPE, info));
    }
}

// ---- Story. ----

AISingleplayerStoryController::AISingleplayerStoryController(const AISingleplayerStoryController& source,
                                                             AbstractThing* owner, CopyTag)
    : AICommandControllerOf(source, owner, COPY),
      currentMission(source.currentMission ? Mission::Duplicate(source.currentMission.get()) : nullptr) {}

AISingleplayerStoryController::AISingleplayerStoryController(AbstractThing* owner, DataBuffer* buffer)
    : AICommandControllerOf(owner, buffer) {
    uint8_t hasMission = 0;
    buffer->Read(hasMission);
    // Write stores 0 or 1, so a larger value means the record is damaged or read at the wrong
    // position. A checked buffer reports this by exception; otherwise the program stops.
    if (hasMission > 1) {
        if (buffer->IsChecked())
            throw DataBufferError("story controller mission flag " + std::to_string(hasMission));
        ReleaseFatal("Corrupt story controller record: mission flag %d", hasMission);
    }
    if (hasMission)
        currentMission.reset(Mission::CreateFromBuffer(buffer));
}

AISingleplayerStoryController::~AISingleplayerStoryController() = default;

void AISingleplayerStoryController::Write(DataBuffer* buffer) const {
    AIAbstractController::Write(buffer);
    // The flag follows the complete base record, and the buffer constructor depends on that order.
    buffer->WriteChar(currentMission ? 1 : 0, 1);
    if (currentMission)
        currentMission->Write(buffer);
}

bool AISingleplayerStoryController::StartMission() {
    // The old mission is destroyed before its successor is built, so the two never exist together.
    currentMission.reset();
    TestMissionData data(TEST_MISSION_TYPE);
    data.stage = 0;
    // Ties the mission to the thing this controller runs.
    data.storyId = GetOwnerId();
    currentMission.reset(Mission::CreateFromData(&data));
    ASSERT_AS(currentMission, "currentMission");
    return true;
}

void AISingleplayerStoryController::Think() {
    // The mission starts first, so reports that arrived before it are handed
    // to it rather than to a mission that does not exist yet.
    if (!currentMission)
        StartMission();
    // The base calls ProcessReports virtually and so reaches the override below, which needs the
    // mission; this is why StartMission has to come first.
    AIAbstractController::Think();
    ASSERT_AS(currentMission != nullptr, "currentMission != NULL");
    if (!currentMission)
        return;
    // The base's pass has already emptied the queue, so this finds just what was added since then,
    // and the mission sees it before its update.
    ProcessReports();
    currentMission->Update();
    // Directives queued since the base's pass, including any added while the mission updated, are
    // handled in this think and not in the next.
    AIAbstractController::ProcessDirectives();
}

void AISingleplayerStoryController::ProcessReports() {
    while (Report* report = PopReport()) {
        // The mission gets a reference and the report is freed at the end of each round, so the
        // mission must copy what it wants to keep. Reports stop here: this override does not
        // forward them.
        std::unique_ptr<Report> owned(report);
        ASSERT_AS(currentMission, "currentMission");
        if (currentMission)
            currentMission->ProcessReport(*owned);
    }
}

// ---- Registration. ----

namespace {

// The prototype is made at the first call (its constructor enters it); a
// later call enters it again where a test took it out.
template <class Controller>
void Enter(int type) {
    if (ObjectDatabase::HasControllerClass(type))
        return;
    // Each controller class has its own static prototype, which lives until the program ends, so
    // the registered pointer stays valid. On the first call its constructor registers it and the
    // test below finds it; after a removal the constructor does not run again, and the explicit
    // registration does the work.
    static Controller prototype(type);
    if (!ObjectDatabase::HasControllerClass(type))
        RegisterBaseControllerClass(type, &prototype);
}

} // namespace

void RegisterCommandControllers() {
    // Missions are entered along with the controllers because the story controller creates them
    // and reads them from saved games.
    RegisterMissions();
    Enter<AIFormationController>(AI_FORMATION_CONTROLLER_CLASS);
    Enter<AISquadronController>(AI_SQUADRON_CONTROLLER_CLASS);
    Enter<AICaptainController>(AI_CAPTAIN_CONTROLLER_CLASS);
    Enter<AITaskGroupController>(AI_TASKGROUP_CONTROLLER_CLASS);
    Enter<AIBattleGroupController>(AI_BATTLEGROUP_CONTROLLER_CLASS);
    Enter<AIFactionController>(AI_FACTION_CONTROLLER_CLASS);
    Enter<AISingleplayerStoryController>(AI_SINGLEPLAYER_STORY_CONTROLLER_CLASS);
}
