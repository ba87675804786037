// The command controllers: their queues and records, the meta-directive
// handed down one level, reports passed up, the formation turning its goal
// into its fighters' goal, and the story's controller running the mission.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/AICommandControllers.h"
#include "command/Commanders.h"
#include "command/Directive.h"
#include "command/Formation.h"
#include "command/Goal.h"
#include "command/Mission.h"
#include "command/Report.h"
#include "command/TestMission.h"
#include "foundation/DataBuffer.h"
#include "sim/Action.h"
#include "sim/CommandActions.h"
#include "tests/ai/CommandAI.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/GeneratedIdentity.h"
#include "tests/fakes/TestWorld.h"
#include "world/InitialState.h"
#include "world/ObjectDatabase.h"

namespace {

// Serialises a controller into a fresh buffer and returns the raw bytes. Two controllers count as
// equal in these tests when their records match byte for byte, so state that Write leaves out is
// not compared.
std::vector<unsigned char> RecordOf(const BaseController& controller) {
    DataBuffer out;
    controller.Write(&out);
    return {out.Data(), out.Data() + out.StoredDataSize()};
}

// Builds a mission directive carrying the given number of captain goals, with sub-types 0, 1, 2
// and so on. The caller owns the result, and either wraps it in a unique_ptr or passes it on to
// Chain.
Directive* Link(int superiorType, const ObjId& subordinate, int goals = 0) {
    MissionDirectiveData data(MISSION_DIRECTIVE_TYPE);
    data.superiorType = superiorType;
    data.subordinateId = subordinate;
    for (int i = 0; i < goals; ++i) {
        CaptainGoalData goal(i, CAPTAIN_GOAL_TYPE);
        data.goals.push_back(Goal::CreateFromData(&goal));
    }
    return Directive::CreateFromData(&data);
}

// Puts the links into a meta-directive in the order given, and the order matters: the first link
// is meant for the commander that receives the chain, the later ones for the levels below. The
// chain takes the links over, so only the chain itself has to be freed.
MetaDirective* Chain(std::vector<Directive*> links) {
    MetaDirectiveData data;
    auto* meta = static_cast<MetaDirective*>(Directive::CreateFromData(&data));
    for (Directive* link : links)
        meta->AddDirective(link);
    return meta;
}

class CommandControllers : public testing::Test {
protected:
    // Steps universe 0 forward until its cycle is at least 0; a universe that already starts there
    // is left alone.
    CommandControllers() {
        world.SetCurrent(0);
        while (world.Universe(0).GameCycle() < 0)
            world.Universe(0).IncrementGameCycle();
    }

    // A commander made as the create action makes it, with its controller.
    SuperiorThing* Make(int exactType, uint16_t key = 0, uint16_t superiorKey = 0) {
        // The state record is only needed while the object is being built, so it is freed when
        // Make returns.
        std::unique_ptr<InitialState> state(ObjectDatabase::CreateInitialState(exactType));
        state->exactType = exactType;
        state->objectId = world.Universe(0).GetExternalId();
        state->addToUniverse = 1;
        // A commander joins its superior by key: a captain made with superiorKey 11601 ends up
        // under the task group made with key 11601. The tests therefore make the superior first.
        state->objectKey = key;
        state->superiorKey = superiorKey;
        auto* made = dynamic_cast<SuperiorThing*>(
            ObjectDatabase::CreateClassInstance(ObjectDef(exactType)->objectClass, state.get()));
        // Runs whatever the creation filed before the commander is handed out. This also leaves
        // the pending list empty, so the action lists checked later hold only what the test itself
        // caused.
        RunPending();
        return made;
    }
    template <class C>
    static C& ControllerOf(SuperiorThing* thing) {
        auto* controller = dynamic_cast<C*>(thing->GetBaseController());
        EXPECT_NE(nullptr, controller);
        return *controller;
    }
    // The types of the actions filed, in order.
    std::vector<int> PendingTypes() {
        std::vector<int> types;
        for (Action* action : world.Pending())
            types.push_back(action->GetType());
        return types;
    }
    void RunPending() {
        // Works on a copy of the list, because an action may file further actions while it
        // executes. Those newcomers are not run in this pass.
        const std::vector<Action*> pending = world.Pending();
        for (Action* action : pending)
            action->Execute(&world.Universe(0));
        world.ClearPending();
    }

    // Members are built in this order and destroyed in reverse, so the identity and the registered
    // command AI are in place before the world exists and outlast it.
    GeneratedIdentity identity;
    CommandAIRegistered commandAI;
    TestWorld world{1, 0, true};
};

} // namespace

// Fills a queue, pops one entry and compares the rest after a write and read, and after a clone.
// Empty queues answer a pop with nullptr instead of asserting.
TEST_F(CommandControllers, QueuesAreFirstInFirstOutAndSurviveARecord) {
    SuperiorThing* group = Make(BATTLE_GROUP_EXACT_TYPE);
    auto& controller = ControllerOf<AIBattleGroupController>(group);
    EXPECT_EQ(nullptr, controller.PopDirective());
    EXPECT_EQ(nullptr, controller.PopReport());
    for (int i = 1; i <= 3; ++i) {
        // The directive dies at the end of each pass, yet it is popped further down, so
        // ReceiveDirective has to keep a copy of its own.
        std::unique_ptr<Directive> sent(Link(TASK_GROUP_EXACT_TYPE, ObjId(100 + i)));
        controller.ReceiveDirective(sent.get());
    } // the sender frees its own
    std::unique_ptr<Directive> first(controller.PopDirective());
    EXPECT_EQ(ObjId(101), dynamic_cast<MissionDirective&>(*first).GetSubordinateId());

    // Written with two directives and no report, read back the same.
    DataBuffer record;
    controller.Write(&record);
    std::unique_ptr<BaseController> back(ObjectDatabase::ReadController(AI_BATTLEGROUP_CONTROLLER_CLASS, group, &record));
    // The reader must consume exactly what the writer produced; leftover bytes would shift
    // everything stored after this controller in a larger record.
    EXPECT_TRUE(record.IsReadDone());
    auto& read = dynamic_cast<AIBattleGroupController&>(*back);
    EXPECT_EQ(RecordOf(controller), RecordOf(read));
    EXPECT_EQ(0, read.GetNumReports());
    for (int i = 2; i <= 3; ++i) {
        std::unique_ptr<Directive> next(read.PopDirective());
        EXPECT_EQ(ObjId(100 + i), dynamic_cast<MissionDirective&>(*next).GetSubordinateId());
    }
    EXPECT_EQ(nullptr, read.PopDirective());

    // The pops above emptied only the controller that was read back. The original still holds
    // directives 102 and 103, so the clone is compared with a queue that has something in it.
    std::unique_ptr<BaseController> copy(controller.Clone(group));
    EXPECT_EQ(RecordOf(controller), RecordOf(*copy));
    EXPECT_TRUE(copy->IsAI());
    EXPECT_EQ(SAMPLE_EVERY_2_CYCLES, copy->GetSampleFrequency());
    EXPECT_ASSERTION(controller.CreateFor(nullptr), "obj");
}

// Feeds directives to a task group and checks which actions one Think files, and in what order.
// Only a chain has an effect; a bare mission or new-goals directive is taken off the queue without
// any action.
TEST_F(CommandControllers, AMetaDirectiveIsHandedDownOneLevel) {
    SuperiorThing* taskGroup = Make(TASK_GROUP_EXACT_TYPE, 11601);
    SuperiorThing* captain = Make(CAPTAIN_EXACT_TYPE, 11501, 11601);
    ASSERT_EQ(1, taskGroup->GetNumSubordinates());
    auto& controller = ControllerOf<AITaskGroupController>(taskGroup);
    const ObjId to = captain->GetId();
    // Each row gives the directive to send and the action types expected from it. The directives
    // are raw pointers here and pass to a unique_ptr in the loop.
    const struct {
        const char* what;
        Directive* directive;
        std::vector<int> actions;
    } cases[] = {
        {"a mission directive alone is dropped", Link(TASK_GROUP_EXACT_TYPE, to, 1), {}},
        {"so is a new-goals directive", Directive::CreateFromData(std::make_unique<NewGoalsDirectiveData>().get()), {}},
        {"one link: goals, entry, new goals", Chain({Link(TASK_GROUP_EXACT_TYPE, to, 2)}),
         {REPLACE_GOALS_ACTION_TYPE, UPDATE_SUBORDINATE_ENTRY_ACTION_TYPE, SEND_DIRECTIVE_ACTION_TYPE}},
        {"three links: the rest goes on",
         Chain({Link(TASK_GROUP_EXACT_TYPE, to, 1), Link(CAPTAIN_EXACT_TYPE, ObjId(5)), Link(SQUADRON_EXACT_TYPE, ObjId(6))}),
         {REPLACE_GOALS_ACTION_TYPE, UPDATE_SUBORDINATE_ENTRY_ACTION_TYPE, SEND_DIRECTIVE_ACTION_TYPE,
          SEND_DIRECTIVE_ACTION_TYPE}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Directive> sent(c.directive);
        controller.ReceiveDirective(sent.get());
        controller.Think();
        EXPECT_EQ(c.actions, PendingTypes()) << c.what;
        EXPECT_EQ(0, controller.GetNumDirectives());
        // The three-link chain is the only row with four actions. The task group uses up its own
        // link, so the last action carries a chain of 3 - 1 = 2 links to the captain.
        if (c.actions.size() == 4) {
            const auto* rest = dynamic_cast<SendDirectiveAction*>(world.Pending()[3]);
            ASSERT_NE(nullptr, rest);
            EXPECT_EQ(to, rest->toId);
            EXPECT_EQ(2, dynamic_cast<MetaDirective&>(*rest->directive).GetNumDirectives());
        }
        // Only the one-link row is executed. Its two goals then appear both in the task group's
        // own table and in its entry for subordinate 0, and the captain has one directive waiting
        // because it has not thought yet.
        if (c.actions.size() == 3) {
            RunPending();
            EXPECT_EQ(2, taskGroup->GetNumGoals());
            EXPECT_EQ(2, taskGroup->GetSubordinateNumGoals(0));
            EXPECT_EQ(1, ControllerOf<AICaptainController>(captain).GetNumDirectives()) << "its new goals";
        }
        // Drops the actions of rows that were not executed, so that the next row starts from an
        // empty list.
        world.ClearPending();
    }
}

// Checks the two conditions a link must meet before it is acted on: it names the receiver's own
// type as superior, and it has fewer than MAX_BLENDABLE_GOALS goals. Four goals are too many,
// while the two used in the test above pass.
TEST_F(CommandControllers, ALinkForAnotherLevelOrWithFourGoalsStops) {
    SuperiorThing* taskGroup = Make(TASK_GROUP_EXACT_TYPE, 11601);
    SuperiorThing* captain = Make(CAPTAIN_EXACT_TYPE, 11501, 11601);
    auto& controller = ControllerOf<AITaskGroupController>(taskGroup);
    // The chain is delivered to the task group, but its first link names a captain as superior.
    std::unique_ptr<Directive> elsewhere(Chain({Link(CAPTAIN_EXACT_TYPE, captain->GetId())}));
    controller.ReceiveDirective(elsewhere.get());
    EXPECT_ASSERTION(controller.Think(), "missionDirective->GetSuperiorType() == GetOwner()->GetExactType()");
    std::unique_ptr<Directive> four(Chain({Link(TASK_GROUP_EXACT_TYPE, captain->GetId(), 4)}));
    controller.ReceiveDirective(four.get());
    // This expects the goal-count message, not the level message again, so the first directive
    // must already be off the queue when its assertion fires.
    EXPECT_ASSERTION(controller.Think(), "numGoals < MAX_BLENDABLE_GOALS");
    // Both assertions come before any action is filed, so a rejected link leaves no half-done
    // change behind.
    EXPECT_TRUE(PendingTypes().empty());
}

TEST_F(CommandControllers, ReportsGoUpWhenTheyAskAndThereIsASuperior) {
    SuperiorThing* taskGroup = Make(TASK_GROUP_EXACT_TYPE, 11601);
    SuperiorThing* captain = Make(CAPTAIN_EXACT_TYPE, 11501, 11601);
    // A report travels up only if it asks to and the receiver has a superior. The captain covers
    // both values of the flag; the task group has nobody above it, so even a forwarded report ends
    // there.
    const struct {
        bool forward;
        SuperiorThing* at;
        bool sent;
    } cases[] = {{false, captain, false}, {true, captain, true}, {true, taskGroup, false}};
    for (const auto& c : cases) {
        DeathReportData data(DEATH_REPORT_TYPE);
        data.fromId = ObjId(77);
        data.deadObj = ObjId(77);
        data.deadObjExactType = 34;
        data.forwardToSuperior = c.forward;
        const DeathReport report(data);
        // Fetched through the common base class, since the rows use both captain and task group
        // controllers.
        auto* controller = dynamic_cast<AIAbstractController*>(c.at->GetBaseController());
        ASSERT_NE(nullptr, controller);
        controller->ReceiveReport(const_cast<DeathReport*>(&report));
        controller->Think();
        // The report leaves the queue in all three rows, whether or not it was passed on.
        EXPECT_EQ(0, controller->GetNumReports());
        const std::vector<Action*> pending = world.Pending();
        ASSERT_EQ(c.sent ? 1u : 0u, pending.size()) << c.forward;
        if (c.sent) {
            EXPECT_EQ(taskGroup->GetId(), dynamic_cast<SendReportAction&>(*pending[0]).toId);
        }
        world.ClearPending();
    }
}

// A controller's own report goes to its owner's superior as an action that
// hands it over there; an owner without a superior has no one to report to.
TEST_F(CommandControllers, SendReportPostsTheReportToTheOwnersSuperior) {
    SuperiorThing* taskGroup = Make(TASK_GROUP_EXACT_TYPE, 11601);
    SuperiorThing* captain = Make(CAPTAIN_EXACT_TYPE, 11501, 11601);
    DeathReportData data(DEATH_REPORT_TYPE);
    data.fromId = captain->GetId();
    data.deadObj = ObjId(77);
    data.deadObjExactType = 34;
    // The report is allocated here and not freed here, because SendReport takes it over.
    ControllerOf<AICaptainController>(captain).SendReport(new DeathReport(data));
    const std::vector<Action*> pending = world.Pending();
    ASSERT_EQ(std::vector<int>{SEND_REPORT_ACTION_TYPE}, PendingTypes());
    EXPECT_EQ(taskGroup->GetId(), dynamic_cast<SendReportAction&>(*pending[0]).toId);
    RunPending();
    auto& above = ControllerOf<AITaskGroupController>(taskGroup);
    // Executing the action queues the report with the task group. It stays there because the task
    // group does not think in this test, so it can be popped and inspected.
    ASSERT_EQ(1, above.GetNumReports());
    std::unique_ptr<Report> arrived(above.PopReport());
    EXPECT_EQ(DEATH_REPORT_TYPE, arrived->GetType());

    // A local object will do here, since the assertion fires before the report is taken over.
    DeathReport unsent(data);
    EXPECT_ASSERTION(ControllerOf<AITaskGroupController>(taskGroup).SendReport(&unsent),
                     "GetOwner()->GetSuperiorId() != nullId");
    EXPECT_TRUE(PendingTypes().empty());
}

// Sends a patrol order to a squadron and follows it down to the formation, which must store it as
// a goal its fighters could fly.
TEST_F(CommandControllers, AFormationTurnsItsGoalIntoItsFightersGoal) {
    SuperiorThing* squadron = Make(SQUADRON_EXACT_TYPE, 11301);
    SuperiorThing* formation = Make(FORMATION_EXACT_TYPE, 11201, 11301);
    auto& formationController = ControllerOf<AIFormationController>(formation);

    // New goals without a goal: traced, nothing sent.
    std::unique_ptr<Directive> bare(Directive::CreateFromData(std::make_unique<NewGoalsDirectiveData>().get()));
    formationController.ReceiveDirective(bare.get());
    formationController.Think();
    EXPECT_TRUE(PendingTypes().empty());

    FormationGoalData patrol(PATROL_FORMATION_GOAL, FORMATION_GOAL_TYPE);
    patrol.spaceRegionId = 8;
    patrol.throttle = 0.66;
    patrol.patrolId = 0;
    MissionDirectiveData link(MISSION_DIRECTIVE_TYPE);
    link.superiorType = SQUADRON_EXACT_TYPE;
    link.subordinateId = formation->GetId();
    link.goals.push_back(Goal::CreateFromData(&patrol));
    // The link names the squadron as superior and the formation as subordinate, so the squadron's
    // controller has to receive it, not the formation's.
    std::unique_ptr<Directive> order(Chain({Directive::CreateFromData(&link)}));
    ControllerOf<AISquadronController>(squadron).ReceiveDirective(order.get());
    ControllerOf<AISquadronController>(squadron).Think();
    // Carries out the squadron's actions. Without this step the formation would have neither the
    // goal nor the new-goals directive that makes it look for one.
    RunPending();
    ASSERT_EQ(1, formationController.GetNumDirectives());
    formationController.Think();
    // No fighters: the formation's own goal table and nothing else.
    EXPECT_EQ(std::vector<int>{REPLACE_GOALS_ACTION_TYPE}, PendingTypes());
    RunPending();
    ASSERT_EQ(1, formation->GetNumGoals());
    // The stored goal has changed class: a PATROL_FORMATION_GOAL went in and a PATROL_FIGHTER_GOAL
    // comes out, with throttle 0.66, region 8 and patrol 0 carried across.
    const auto& goal = dynamic_cast<const FighterGoal&>(*formation->GetGoal(0));
    EXPECT_EQ(PATROL_FIGHTER_GOAL, goal.GetFighterGoalType());
    EXPECT_DOUBLE_EQ(0.66, goal.GetThrottle());
    EXPECT_EQ(8, goal.GetSpaceRegionId());
    EXPECT_EQ(0, goal.GetPatrolId());
    // The patrol order never set a location, and the translation must keep it unset instead of
    // inventing a point to fly to.
    EXPECT_EQ(UnsetGoalLocation(), goal.GetLocation());
}

// Follows the mission's life: absent after creation, made by the first Think, then carried through
// a record and a clone.
TEST_F(CommandControllers, TheStoryStartsItsMissionAtItsFirstThinkAndKeepsItInItsRecord) {
    SuperiorThing* story = Make(STORY_EXACT_TYPE, 9999);
    auto& controller = ControllerOf<AISingleplayerStoryController>(story);
    EXPECT_EQ(nullptr, controller.GetMission());
    // Before the first think: the flag 0, and a fresh mission once read back.
    DataBuffer early;
    controller.Write(&early);
    std::unique_ptr<BaseController> fresh(ObjectDatabase::ReadController(AI_SINGLEPLAYER_STORY_CONTROLLER_CLASS, story, &early));
    // Reading an early record must not create a mission on its own; the pointer stays null until
    // the controller read back has thought.
    EXPECT_EQ(nullptr, dynamic_cast<AISingleplayerStoryController&>(*fresh).GetMission());

    // A report before the first think goes to the mission, which now exists.
    DeathReportData data(DEATH_REPORT_TYPE);
    data.fromId = ObjId(77);
    data.deadObj = ObjId(77);
    data.deadObjExactType = 34;
    const DeathReport report(data);
    controller.ReceiveReport(const_cast<DeathReport*>(&report));
    // This single Think does two jobs: it creates the mission and empties the report queue.
    controller.Think();
    ASSERT_NE(nullptr, controller.GetMission());
    EXPECT_EQ(TEST_MISSION_TYPE, controller.GetMission()->GetType());
    EXPECT_EQ(story->GetId(), controller.GetMission()->GetStoryId());
    EXPECT_EQ(0, controller.GetMission()->GetStage()) << "the table's objects are not there";
    EXPECT_EQ(0, controller.GetNumReports());

    DataBuffer saved;
    controller.Write(&saved);
    std::unique_ptr<BaseController> back(ObjectDatabase::ReadController(AI_SINGLEPLAYER_STORY_CONTROLLER_CLASS, story, &saved));
    EXPECT_TRUE(saved.IsReadDone());
    // By now the record includes the mission, so equal bytes show that its state survived the
    // reading as well.
    EXPECT_EQ(RecordOf(controller), RecordOf(*back));
    std::unique_ptr<BaseController> copy(controller.Clone(story));
    EXPECT_EQ(RecordOf(controller), RecordOf(*copy)) << "a copy carries the mission on";
}
