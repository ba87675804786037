/*
 * Writes goals, directives and reports into a DataBuffer, tagged and untagged, reads them back and
 * checks that nothing changed. The helpers turn a message into bytes and bytes into a message, and
 * most comparisons are made on those bytes instead of field by field. A broken rule shows up in
 * two ways: a message built from a data record in code fails an assertion, while bad bytes read
 * with checking on throw DataBufferError. Several tests patch bytes at fixed offsets or assemble
 * them by hand, so they depend on the order and width of the untagged fields.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "command/Directive.h"
#include "command/Goal.h"
#include "command/Report.h"
#include "foundation/DataBuffer.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

using Bytes = std::vector<unsigned char>;

template <class Message>
Bytes Written(const Message& message, bool untagged) {
    // A new buffer is tagged by default, which adds 4 bytes to each item. The mode has to be
    // chosen before the message is written, and the reader must use the same one.
    DataBuffer out;
    if (untagged)
        out.SetUntagged();
    message.Write(&out);
    return {out.Data(), out.Data() + out.StoredDataSize()};
}

// Reads bytes as a saved state is read: checked.
template <class Read>
auto ReadChecked(const Bytes& bytes, bool untagged, Read read) {
    DataBuffer in(bytes.data(), unsigned(bytes.size()));
    if (untagged)
        in.SetUntagged();
    // Checking must be switched on before the read, since it is what makes bad content throw
    // instead of being accepted or asserted.
    in.SetChecked(true);
    auto made = read(&in);
    // Bytes left over mean that writer and reader disagree about the layout, even if the message
    // itself looks right.
    EXPECT_TRUE(in.IsReadDone());
    // The pointee type is deduced from what the reader returns, so one helper serves goals,
    // directives and reports and hands each back with an owner.
    return std::unique_ptr<std::remove_pointer_t<decltype(made)>>(made);
}

// These three readers share one shape, a buffer in and an owned raw pointer out, so they fit both
// ReadChecked and the table of refused states at the end.
Goal* ReadGoal(DataBuffer* b) { return Goal::CreateFromBuffer(b); }
Directive* ReadDirective(DataBuffer* b) { return Directive::CreateFromBuffer(b); }
Report* ReadReport(DataBuffer* b) { return Report::CreateFromBuffer(b); }

// Fills in every field whatever the sub-type is, so an accessor that asserts later does so because
// of the sub-type and not because a value is missing.
Goal* MakeFighterGoal(int subType, double throttle = 0.5) {
    FighterGoalData data(subType, FIGHTER_GOAL_TYPE);
    data.targetId = ObjId(21);
    data.targetFaction = 3;
    data.location = Vector3d<double>(1.5, -2.0, 300.0);
    data.spaceRegionId = 5;
    data.throttle = throttle;
    data.patrolId = 7;
    return Goal::CreateFromData(&data);
}

// One goal of each kind, with every field away from its default.
std::vector<std::unique_ptr<Goal>> EveryGoal() {
    // The order of this list is not the order of the type numbers: the squadron goal sits at index
    // 3 although its type is 2. Look sizes up by GetType(), not by position.
    std::vector<std::unique_ptr<Goal>> goals;
    goals.emplace_back(MakeFighterGoal(PATROL_FIGHTER_GOAL));
    FormationGoalData formation(PATROL_FORMATION_GOAL, FORMATION_GOAL_TYPE);
    formation.location = Vector3d<double>(4, 5, 6);
    formation.throttle = -1.0;
    formation.patrolId = 12;
    goals.emplace_back(Goal::CreateFromData(&formation));
    CapShipGoalData capShip(ATTACK_FACTION_CAPSHIP_GOAL, CAPSHIP_GOAL_TYPE);
    capShip.targetFaction = 2;
    capShip.throttle = 1.0;
    goals.emplace_back(Goal::CreateFromData(&capShip));
    const int commanderTypes[] = {SQUADRON_GOAL_TYPE, CAPTAIN_GOAL_TYPE, TASKGROUP_GOAL_TYPE, BATTLEGROUP_GOAL_TYPE,
                                  FACTION_GOAL_TYPE};
    for (int type : commanderTypes) {
        std::unique_ptr<CommanderGoalData> data;
        switch (type) {
        case SQUADRON_GOAL_TYPE: data = std::make_unique<SquadronGoalData>(3, type); break;
        case CAPTAIN_GOAL_TYPE: data = std::make_unique<CaptainGoalData>(3, type); break;
        case TASKGROUP_GOAL_TYPE: data = std::make_unique<TaskGroupGoalData>(3, type); break;
        case BATTLEGROUP_GOAL_TYPE: data = std::make_unique<BattleGroupGoalData>(3, type); break;
        default: data = std::make_unique<FactionGoalData>(3, type); break;
        }
        // Gives each commander goal a different id derived from its type; the squadron goal, type
        // 2, gets 42.
        data->goalObjectId = ObjId(40 + type);
        goals.emplace_back(Goal::CreateFromData(data.get()));
    }
    return goals;
}

} // namespace

TEST(CommandMessagesTest, GoalsOfEveryKindRoundTripInBothBufferModes) {
    const auto goals = EveryGoal();
    // Three goals made singly and five from the loop give eight. A new goal type fails here until
    // it is added to EveryGoal and to the two size tables.
    ASSERT_EQ(size_t(NUMBER_OF_GOAL_TYPES), goals.size());
    // Items and their widths, by type: fighter and formation 11 items (59
    // bytes), capital ship 9 (57), the two-field goals 3 (12).
    const unsigned items[] = {11, 11, 3, 9, 3, 3, 3, 3};
    const unsigned bytes[] = {59, 59, 12, 57, 12, 12, 12, 12};
    for (const auto& goal : goals) {
        const int type = goal->GetType();
        for (bool untagged : {false, true}) {
            const Bytes written = Written(*goal, untagged);
            // Tags add 4 bytes per item. A fighter goal takes 59 bytes untagged and 59 + 4 * 11 =
            // 103 tagged; a squadron goal takes 12 and 12 + 4 * 3 = 24.
            EXPECT_EQ(bytes[type] + (untagged ? 0 : 4 * items[type]), written.size()) << type;
            auto back = ReadChecked(written, untagged, ReadGoal);
            EXPECT_EQ(type, back->GetType());
            EXPECT_EQ(written, Written(*back, untagged)) << type;
            // Duplicates the goal that was read back, not the original, so a field lost in either
            // step changes the bytes.
            std::unique_ptr<Goal> copy(Goal::Duplicate(back.get()));
            EXPECT_EQ(written, Written(*copy, untagged)) << type;
        }
    }
    ASSERT_EQ(SQUADRON_GOAL_TYPE, goals[3]->GetType());
    EXPECT_EQ(ObjId(42), dynamic_cast<const SquadronGoal&>(*goals[3]).GetGoalObjectId());
}

TEST(CommandMessagesTest, FighterGoalFieldsAndDefaultsSurviveTheWire) {
    // This sub-type is one whose location, region and throttle may all be asked for; an attack
    // goal would assert on some of them.
    FighterGoalData defaults(GOTO_LOCATION_FIGHTER_GOAL, FIGHTER_GOAL_TYPE);
    std::unique_ptr<Goal> goal(Goal::CreateFromData(&defaults));
    auto back = ReadChecked(Written(*goal, false), false, ReadGoal);
    const auto& fighter = dynamic_cast<const FighterGoal&>(*back);
    EXPECT_EQ(0.0, fighter.GetLocation().x);
    // An unset location is marked by y alone, at -DBL_MAX, while x and z stay 0. The marker has to
    // survive the buffer exactly, or an unset location would turn into a real one.
    EXPECT_EQ(-DBL_MAX, fighter.GetLocation().y);
    EXPECT_EQ(0.0, fighter.GetLocation().z);
    EXPECT_EQ(-1, fighter.GetSpaceRegionId());
    EXPECT_EQ(0.0, fighter.GetThrottle());

    // The patrol id is checked on a patrol goal as built, with no buffer in between.
    std::unique_ptr<Goal> patrol(MakeFighterGoal(PATROL_FIGHTER_GOAL));
    const auto& p = dynamic_cast<const FighterGoal&>(*patrol);
    EXPECT_EQ(7, p.GetPatrolId());
    EXPECT_EQ(300.0, p.GetLocation().z);
    EXPECT_EQ(5, p.GetSpaceRegionId());
}

// Accessors refuse fields that mean nothing for the goal's sub-type. The expected strings are the
// text of the asserted conditions, so rewording a condition in the goal classes breaks this test
// even if its logic stays the same.
TEST(CommandMessagesTest, GoalAccessorsAssertTheirSubType) {
    std::unique_ptr<Goal> faction(MakeFighterGoal(ATTACK_FACTION_FIGHTER_GOAL));
    const auto& f = dynamic_cast<const FighterGoal&>(*faction);
    EXPECT_ASSERTION(f.GetTargetId(), "ftrGoalType == ATTACK_CAPSHIP_FIGHTER_GOAL");
    EXPECT_EQ(3, f.GetTargetFaction());
    EXPECT_ASSERTION(f.GetLocation(),
                     "(ftrGoalType != ATTACK_FACTION_FIGHTER_GOAL) && (ftrGoalType != ATTACK_CAPSHIP_FIGHTER_GOAL)");
    EXPECT_ASSERTION(f.GetThrottle(), "(ftrGoalType == GOTO_LOCATION_FIGHTER_GOAL) || (ftrGoalType == "
                                      "PATROL_FIGHTER_GOAL) || (ftrGoalType == FORMATION_FLIGHT_FIGHTER_GOAL)");
    std::unique_ptr<Goal> attackId(MakeFighterGoal(ATTACK_CAPSHIP_FIGHTER_GOAL));
    EXPECT_EQ(ObjId(21), dynamic_cast<const FighterGoal&>(*attackId).GetTargetId());

    // A go-to goal has neither a patrol nor a target, so both accessors must assert.
    FormationGoalData goTo(GOTO_LOCATION_FORMATION_GOAL, FORMATION_GOAL_TYPE);
    FormationGoal formation(goTo);
    EXPECT_ASSERTION(formation.GetPatrolId(), "forGoalType == PATROL_FORMATION_GOAL");
    EXPECT_ASSERTION(formation.GetTargetFaction(),
                     "(forGoalType == ATTACK_FACTION_FORMATION_GOAL) || (forGoalType == ATTACK_CAPSHIP_FORMATION_GOAL)");
    CapShipGoalData patrol(PATROL_CAPSHIP_GOAL, CAPSHIP_GOAL_TYPE);
    EXPECT_ASSERTION(CapShipGoal(patrol).GetTargetFaction(), "csGoalType == ATTACK_FACTION_CAPSHIP_GOAL");
}

TEST(CommandMessagesTest, ThrottlesBeyondOneAreAssertedAndRefusedFromSavedStates) {
    for (double throttle : {1.0, -1.0})
        std::unique_ptr<Goal>(MakeFighterGoal(GOTO_LOCATION_FIGHTER_GOAL, throttle));
    EXPECT_ASSERTION(std::unique_ptr<Goal>(MakeFighterGoal(GOTO_LOCATION_FIGHTER_GOAL, 1.0000001)),
                     "fabs(throttle) <= 1.0");

    // The same goal in a saved state is refused, not handed to the helm.
    std::unique_ptr<Goal> goal(MakeFighterGoal(GOTO_LOCATION_FIGHTER_GOAL, 1.0));
    Bytes bytes = Written(*goal, true);
    const double tooFast = 2.0;
    // The throttle starts at 4 + 4 + 4 + 4 + 24 + 4 = 44: four 4-byte items, the three doubles of
    // the location and one more 4-byte item come first. The offset holds only for untagged bytes
    // and moves if a field before it is added or resized.
    std::memcpy(&bytes[4 + 4 + 4 + 4 + 24 + 4], &tooFast, 8);
    EXPECT_THROW(ReadChecked(bytes, true, ReadGoal), DataBufferError);
}

TEST(CommandMessagesTest, MissionDirectivesOwnTheirGoalsAndCopyThem) {
    MissionDirectiveData data(MISSION_DIRECTIVE_TYPE);
    data.superiorType = 133;
    data.subordinateId = ObjId(77);
    data.goals.push_back(MakeFighterGoal(PATROL_FIGHTER_GOAL));
    data.goals.push_back(MakeFighterGoal(GOTO_LOCATION_FIGHTER_GOAL));
    // Keeps the original pointers, to show that the directive takes over these very objects and
    // does not copy them.
    const std::vector<Goal*> handed = data.goals;
    auto directive = std::make_unique<MissionDirective>(data);
    // The directive owns the goals now, so the record must let go of its pointers. Clearing a
    // vector of raw pointers frees nothing.
    data.goals.clear();
    ASSERT_EQ(2, directive->GetNumGoals());
    EXPECT_EQ(handed[0], directive->GetGoal(0));
    EXPECT_EQ(handed[1], directive->GetGoal(1));

    std::unique_ptr<Directive> copy(Directive::Duplicate(directive.get()));
    const auto& c = dynamic_cast<const MissionDirective&>(*copy);
    // A duplicate is deep: its goal is a different object with the same bytes, so original and
    // copy can be freed independently.
    EXPECT_NE(handed[0], c.GetGoal(0));
    EXPECT_EQ(Written(*handed[0], false), Written(*c.GetGoal(0), false));
    EXPECT_EQ(133, c.GetSuperiorType());
    EXPECT_EQ(ObjId(77), c.GetSubordinateId());

    // A fresh record has no valid superior type, and the constructor rejects it until one is set.
    MissionDirectiveData unaddressed(MISSION_DIRECTIVE_TYPE);
    EXPECT_ASSERTION(MissionDirective{unaddressed}, "superiorType != INVALID_EXACT_TYPE");
}

// Checks that links come out first in, first out after a round trip, because each level of command
// takes the head and passes on the rest.
TEST(CommandMessagesTest, AThreeLinkMetaDirectivePopsInOrderAfterEitherBufferMode) {
    const int superiors[] = {138, 139, 140};
    MetaDirective meta{MetaDirectiveData()};
    for (int superior : superiors) {
        MissionDirectiveData data(MISSION_DIRECTIVE_TYPE);
        data.superiorType = superior;
        data.subordinateId = ObjId(superior);
        data.goals.push_back(MakeFighterGoal(PATROL_FIGHTER_GOAL));
        // The chain takes the new directive over, which is why nothing here deletes it.
        meta.AddDirective(new MissionDirective(data));
    }
    for (bool untagged : {false, true}) {
        // The same chain is written once per mode, so writing must leave its links in place.
        const Bytes written = Written(meta, untagged);
        auto back = ReadChecked(written, untagged, ReadDirective);
        auto& m = dynamic_cast<MetaDirective&>(*back);
        // Has to come before the pops below, which empty the chain that was read back.
        EXPECT_EQ(written, Written(m, untagged));
        for (int superior : superiors) {
            std::unique_ptr<Directive> head(m.PopDirective());
            ASSERT_TRUE(head);
            const auto& mission = dynamic_cast<const MissionDirective&>(*head);
            EXPECT_EQ(superior, mission.GetSuperiorType());
            EXPECT_EQ(1, mission.GetNumGoals());
        }
        EXPECT_EQ(nullptr, m.PopDirective());
        EXPECT_EQ(0, m.GetNumDirectives());
    }
    NewGoalsDirective newGoals{NewGoalsDirectiveData()};
    // A new-goals directive carries nothing but its type: 4 bytes for the type and 4 for its tag.
    EXPECT_EQ(8u, Written(newGoals, false).size());
}

TEST(CommandMessagesTest, ReportsRoundTripAndCheckTheirFields) {
    DeathReportData death(DEATH_REPORT_TYPE);
    death.fromId = death.deadObj = ObjId(9);
    death.deadObjExactType = 34;
    death.forwardToSuperior = true;
    CreationReportData creation(CREATION_REPORT_TYPE);
    creation.fromId = creation.newObj = ObjId(10);
    creation.newObjExactType = 132;
    JumpReportData jump(JUMP_REPORT_TYPE);
    jump.fromId = jump.jumpObj = ObjId(11);
    jump.jumpObjExactType = 141;
    jump.toSpaceRegionId = 5;
    jump.fromSpaceRegionId = 0;
    const ReportData* records[] = {&death, &creation, &jump};
    const size_t taggedSizes[] = {37, 37, 53}; // five items; five; seven
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<Report> report(Report::CreateFromData(records[i]));
        for (bool untagged : {false, true}) {
            const Bytes written = Written(*report, untagged);
            // Removing the tags takes off 4 bytes per item: 37 - 5 * 4 = 17 for the death and
            // creation reports, and 53 - 7 * 4 = 25 for the jump, whose two regions account for
            // the extra 8.
            EXPECT_EQ(untagged ? taggedSizes[i] - (i == 2 ? 28 : 20) : taggedSizes[i], written.size());
            auto back = ReadChecked(written, untagged, ReadReport);
            EXPECT_EQ(written, Written(*back, untagged));
            EXPECT_EQ(records[i]->forwardToSuperior, back->IsForwardedToSuperior());
        }
    }

    // Type 141 passes and 142 fails, so 141 is the highest valid exact type. Region 0 is
    // hyperspace and must be one end of a jump, in either direction, so 5 to 0 is fine and 3 to 5
    // is not. In the last two rows the other end is 0, which leaves the invalid region -1 as the
    // only fault.
    struct Case {
        int type, to, from;
        const char* failed; // nullptr: passes
    } cases[] = {
        {141, 5, 0, nullptr},
        {141, 0, 5, nullptr},
        {142, 5, 0, "jumpObjExactType < NUMBER_OF_EXACT_TYPES"},
        {141, 5, 3, "(HYPER_SPACE_REGION == toSpaceRegionId) || (HYPER_SPACE_REGION == fromSpaceRegionId)"},
        {141, -1, 0, "toSpaceRegionId != INVALID_SPACE_REGION"},
        {141, 0, -1, "fromSpaceRegionId != INVALID_SPACE_REGION"},
    };
    for (const Case& c : cases) {
        JumpReportData data(JUMP_REPORT_TYPE);
        data.fromId = data.jumpObj = ObjId(11);
        data.jumpObjExactType = c.type;
        data.toSpaceRegionId = c.to;
        data.fromSpaceRegionId = c.from;
        if (c.failed)
            EXPECT_ASSERTION(JumpReport{data}, c.failed);
        else
            JumpReport{data};
    }
}

// The sender is checked when a report is made from a data record, but not when it is read, so a
// saved report with a null sender still loads even with checking on.
TEST(CommandMessagesTest, AReportReadWithoutASenderIsAccepted) {
    DeathReportData death(DEATH_REPORT_TYPE);
    death.fromId = death.deadObj = ObjId(9);
    death.deadObjExactType = 34;
    Bytes bytes = Written(DeathReport(death), true);
    std::memset(&bytes[4], 0, 4); // the sender becomes nullId
    auto back = ReadChecked(bytes, true, ReadReport);
    EXPECT_EQ(nullId, back->GetFromId());
    DeathReportData anonymous(DEATH_REPORT_TYPE);
    EXPECT_ASSERTION(Report::CreateFromData(&anonymous), "fromId != nullId");
}

// Each row breaks one rule in otherwise plausible untagged bytes, and the checked read must throw.
TEST(CommandMessagesTest, SavedStatesWithBadTypesCountsOrNestingAreRefused) {
    auto untaggedInts = [](std::vector<int32_t> ints) {
        Bytes bytes(ints.size() * 4);
        std::memcpy(bytes.data(), ints.data(), bytes.size());
        return bytes;
    };
    struct Case {
        const char* what;
        std::function<void(DataBuffer*)> read;
        // Goal types run from 0 to 7 and directive types from 0 to 2, so -1, 8 and 3 lie just
        // outside. A chain's count must be positive and backed by enough bytes, so 1000000, -5 and
        // 0 are refused too.
        Bytes bytes;
    } cases[] = {
        {"goal type -1", ReadGoal, untaggedInts({-1, 0, 0})},
        {"goal type 8", ReadGoal, untaggedInts({8, 0, 0})},
        {"directive type 3", ReadDirective, untaggedInts({3})},
        {"report type 3 (no class)", ReadReport, untaggedInts({3, 1, 0})},
        {"meta count beyond bytes", ReadDirective, untaggedInts({0, 1000000})},
        {"meta count negative", ReadDirective, untaggedInts({0, -5})},
        {"empty meta", ReadDirective, untaggedInts({0, 0})},
        {"nested metas", ReadDirective, [&] {
             std::vector<int32_t> ints;
             // A hundred chains, each holding one directive, end in a proper new-goals directive.
             // The counts are truthful and the bytes complete, so only the nesting is left to
             // refuse.
             for (int i = 0; i < 100; ++i) {
                 ints.push_back(META_DIRECTIVE_TYPE);
                 ints.push_back(1);
             }
             ints.push_back(NEW_GOALS_DIRECTIVE_TYPE);
             return untaggedInts(ints);
         }()},
        {"goal count beyond bytes", ReadDirective, [&] {
             Bytes b = untaggedInts({MISSION_DIRECTIVE_TYPE});
             // A single byte sits between the integers, so the record has to be joined from
             // pieces. It ends in a goal count of 0x7fffffff with nothing behind it, which must be
             // refused before it is used to read or reserve that many goals.
             b.push_back(0);
             Bytes rest = untaggedInts({0, 0, 133, 1, 0x7fffffff});
             b.insert(b.end(), rest.begin(), rest.end());
             return b;
         }()},
        {"death report of nobody", ReadReport, [&] {
             // The sender is 1 and the exact type 34, both acceptable; the dead object's id is 0,
             // the null id, and that is what gets the report refused.
             Bytes b = untaggedInts({DEATH_REPORT_TYPE, 1});
             b.push_back(1);
             Bytes rest = untaggedInts({0, 34});
             b.insert(b.end(), rest.begin(), rest.end());
             return b;
         }()},
        {"jump between two regions", ReadReport, [&] {
             // Regions 3 and 5 are both valid, but neither is hyperspace, the same rule that
             // JumpReport asserts when built in code.
             Bytes b = untaggedInts({JUMP_REPORT_TYPE, 1});
             b.push_back(1);
             Bytes rest = untaggedInts({1, 34, 3, 5});
             b.insert(b.end(), rest.begin(), rest.end());
             return b;
         }()},
    };
    for (const Case& c : cases) {
        DataBuffer in(c.bytes.data(), unsigned(c.bytes.size()));
        // The hand-made bytes carry no tags, so the buffer must be told before the first read;
        // otherwise the values would be taken for tags and the rows would fail for the wrong
        // reason.
        in.SetUntagged();
        in.SetChecked(true);
        EXPECT_THROW(c.read(&in), DataBufferError) << c.what;
    }
}
