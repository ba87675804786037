/*
 * Runs the actions that carry directives, reports, goals, subordinate entries and game events to
 * objects in a universe, and checks what the receiver ends up with. The fixture puts a faction
 * with one captain into a one-universe world; each test builds an info record, makes an action
 * from it and calls Execute. Execute answers true when the message was delivered and false when
 * its target was not found. Bad records are refused earlier, by an assertion in the action's
 * constructor.
 */
#include <gtest/gtest.h>

#include <memory>

#include "command/Directive.h"
#include "command/Goal.h"
#include "command/Report.h"
#include "sim/CommandActions.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/TestWorld.h"
#include "tests/world/TestThings.h"
#include "world/ObjectDefinition.h"

namespace {

constexpr int CAPTAIN_TYPE = 120;
constexpr int FACTION_TYPE = 121;

// A captain that keeps what it was last handed.
class Listener : public TestThing {
public:
    using TestThing::TestThing;
    // Keeps the bare pointer, which lets a test compare addresses. It owns nothing, so the pointer
    // is good only as long as the message lives.
    void ReceiveDirective(Directive* d) override { directive = d; }
    void ReceiveReport(Report* r) override { report = r; }

    Directive* directive = nullptr;
    Report* report = nullptr;
};

// The sub type serves as a label: it survives duplication, so a test can recognise a goal whose
// address has changed.
Goal* MakeGoal(int subType) {
    SquadronGoalData data(subType, SQUADRON_GOAL_TYPE);
    return Goal::CreateFromData(&data);
}

// The cast is unchecked and holds only for squadron goals, such as those from MakeGoal.
int SubTypeOf(const Goal* goal) { return static_cast<const SquadronGoal*>(goal)->GetSubType(); }

// Member order matters: members are destroyed in reverse, so the world goes before the definitions
// and the sandbox declared above it.
class CommandActionsTest : public testing::Test {
protected:
    CommandActionsTest() {
        // The definitions are completed before the first object of their types is created.
        captainDef.objectClass = CAPTAIN_CLASS;
        factionDef.subordinateClass = CAPTAIN_CLASS;
        PlayerUniverse& universe = world.Universe(0);
        universe.CreateRegions();
        faction = Add(new TestCommander(INVALID_CLASS_TYPE, State(FACTION_TYPE)));
        captain = Add(new Listener(INVALID_CLASS_TYPE, State(CAPTAIN_TYPE)));
        faction->AddSubordinate(captain->GetId());
    }

    // Returns the one shared state member, overwritten by each call, so the result must be used
    // before State is called again. Each call also draws a new external id.
    const NonLocationInitialState* State(int exactType) {
        state.exactType = exactType;
        state.objectId = world.Universe(0).GetExternalId();
        return &state;
    }
    template <class T>
    T* Add(T* thing) {
        world.Universe(0).AddNonLocationObject(thing);
        return thing;
    }
    PlayerUniverse* Universe() { return &world.Universe(0); }

    ObjectDatabaseSandbox sandbox;
    SuperiorDefinition captainDef{CAPTAIN_TYPE, 1};
    SuperiorDefinition factionDef{FACTION_TYPE, 2};
    TestWorld world{1};
    NonLocationInitialState state;
    TestCommander* faction = nullptr;
    Listener* captain = nullptr;
};

} // namespace

TEST_F(CommandActionsTest, DirectivesAndReportsReachTheirReceiverAndDieWithTheAction) {
    NewGoalsDirectiveData data;
    Directive* directive = Directive::CreateFromData(&data);
    auto send = std::make_unique<SendDirectiveAction>(SendDirectiveInfo(directive, captain->GetId()));
    EXPECT_EQ(SEND_DIRECTIVE_ACTION_TYPE, send->GetType());
    EXPECT_TRUE(send->Execute(Universe()));
    // The same address arrives, so the directive was handed over and not copied. The action stays
    // alive up to this check.
    EXPECT_EQ(directive, captain->directive);

    DeathReportData reportData(DEATH_REPORT_TYPE);
    reportData.fromId = reportData.deadObj = captain->GetId();
    reportData.deadObjExactType = CAPTAIN_TYPE;
    Report* report = Report::CreateFromData(&reportData);
    auto up = std::make_unique<SendReportAction>(SendReportInfo(report, captain->GetId()));
    EXPECT_TRUE(up->Execute(Universe()));
    EXPECT_EQ(report, captain->report);

    // Both arguments are bad here, and the missing receiver is the one reported.
    EXPECT_ASSERTION(SendDirectiveAction(SendDirectiveInfo(nullptr, nullId)), "toId != nullId");
    EXPECT_ASSERTION(SendReportAction(SendReportInfo(nullptr, captain->GetId())), "report != NULL");
}

TEST_F(CommandActionsTest, AMessageForAReceiverThatIsGoneIsDropped) {
    const ObjId gone(999);
    NewGoalsDirectiveData data;
    SendDirectiveAction send(SendDirectiveInfo(Directive::CreateFromData(&data), gone));
    EXPECT_FALSE(send.Execute(Universe()));
    ReplaceGoalsInfo goals(gone);
    EXPECT_FALSE(ReplaceGoalsAction(goals).Execute(Universe()));
    // This superior exists; it is the subordinate named in the entry that is gone.
    UpdateSubordinateEntryAction entry(UpdateSubordinateEntryInfo(new SubordinateEntry(gone), faction->GetId()));
    EXPECT_FALSE(entry.Execute(Universe()));

    GameEventActionInfo info(INTERNAL_GAME_EVENT_ACTION_TYPE, captain->GetId(), gone, new TargetLockEvent(true));
    InternalGameEventAction event(info);
    // The action holds its own copy of the event, not the record's.
    EXPECT_NE(info.event, event.gameEvent);
    EXPECT_FALSE(event.Execute(Universe()));
    // A commander has no place: an event for it finds no target either.
    GameEventActionInfo toCommander(INTERNAL_GAME_EVENT_ACTION_TYPE, captain->GetId(), faction->GetId(),
                                    new NotifyGameEvent(3));
    EXPECT_FALSE(InternalGameEventAction(toCommander).Execute(Universe()));
    GameEventActionInfo travelling(INTERNAL_GAME_EVENT_ACTION_TYPE, captain->GetId(), gone,
                                   new TargetChangeEvent(gone, true));
    // TargetChangeEvent is no InternalGameEvent, so the cast gives null. The braces matter: with
    // parentheses, the same text as a statement would declare a variable named travelling.
    EXPECT_ASSERTION(InternalGameEventAction{travelling}, "dynamic_cast<InternalGameEvent*>(info.event)");
}

TEST_F(CommandActionsTest, ReplacingGoalsGivesTheCommanderDuplicatesInOrder) {
    // This goal must disappear: the count afterwards is 3, not 4.
    faction->AddGoal(MakeGoal(9));
    ReplaceGoalsInfo info(faction->GetId());
    for (int i = 0; i < 3; ++i)
        info.goals.push_back(MakeGoal(i));
    auto action = std::make_unique<ReplaceGoalsAction>(info);
    EXPECT_EQ(faction->GetId().GetPlayerNum(), action->GetPlayerNum());
    EXPECT_TRUE(action->Execute(Universe()));
    ASSERT_EQ(3, faction->GetNumGoals());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(info.goals[i], faction->GetGoal(i));
        EXPECT_EQ(i, SubTypeOf(faction->GetGoal(i)));
    }
    action.reset(); // deletes the action's own goals only
    EXPECT_EQ(2, SubTypeOf(faction->GetGoal(2)));

    SubordinateEntry* entry = new SubordinateEntry(captain->GetId());
    // The entry refers to a goal by its index in the commander's list, so index 1 finds the goal
    // with sub type 1 set above.
    entry->AddGoal(1);
    EXPECT_TRUE(UpdateSubordinateEntryAction(UpdateSubordinateEntryInfo(entry, faction->GetId())).Execute(Universe()));
    EXPECT_EQ(1, SubTypeOf(faction->GetSubordinateGoal(0, 0)));

    // An empty list is valid and clears the goals.
    EXPECT_TRUE(ReplaceGoalsAction(ReplaceGoalsInfo(faction->GetId())).Execute(Universe()));
    EXPECT_EQ(0, faction->GetNumGoals());
    EXPECT_ASSERTION(ReplaceGoalsAction{ReplaceGoalsInfo()}, "superiorId != nullId");
}
