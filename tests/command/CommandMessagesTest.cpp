#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "command/Directive.h"
#include "command/Goal.h"
#include "command/Report.h"
#include "foundation/DataBuffer.h"
#include "tests/fakes/AssertionCatcher.h"

TEST(CommandMessagesTest, GoalsDirectivesAndReportsReadBackByType) {
    SquadronGoalData goalData(3, SQUADRON_GOAL_TYPE);
    goalData.goalObjectId = ObjId(17);
    std::unique_ptr<Goal> goal(Goal::CreateFromData(&goalData));
    NewGoalsDirectiveData directiveData;
    std::unique_ptr<Directive> directive(Directive::CreateFromData(&directiveData));
    DeathReportData reportData(DEATH_REPORT_TYPE);
    reportData.fromId = reportData.deadObj = ObjId(9);
    reportData.deadObjExactType = 34;
    reportData.forwardToSuperior = true;
    std::unique_ptr<Report> report(Report::CreateFromData(&reportData));

    DataBuffer out;
    goal->Write(&out);
    directive->Write(&out);
    report->Write(&out);
    // Tagged items: goal 3 x (4+4), directive 4+4, report 4 x (4+4) + (4+1).
    EXPECT_EQ(24u + 8u + 37u, out.StoredDataSize());
    out.Rewind();
    std::unique_ptr<Goal> goalBack(Goal::CreateFromBuffer(&out));
    std::unique_ptr<Directive> directiveBack(Directive::CreateFromBuffer(&out));
    std::unique_ptr<Report> reportBack(Report::CreateFromBuffer(&out));
    EXPECT_TRUE(out.IsReadDone());
    auto& squadron = dynamic_cast<SquadronGoal&>(*goalBack);
    EXPECT_EQ(3, squadron.GetSubType());
    EXPECT_EQ(ObjId(17), squadron.GetGoalObjectId());
    EXPECT_EQ(NEW_GOALS_DIRECTIVE_TYPE, directiveBack->GetType());
    auto& death = dynamic_cast<DeathReport&>(*reportBack);
    EXPECT_EQ(ObjId(9), death.GetDeadObj());
    EXPECT_EQ(34, death.GetDeadObjExactType());
    EXPECT_TRUE(death.IsForwardedToSuperior());

    std::unique_ptr<Goal> copy(Goal::Duplicate(goal.get()));
    EXPECT_EQ(3, dynamic_cast<SquadronGoal&>(*copy).GetSubType());
    std::unique_ptr<Report> reportCopy(Report::Duplicate(report.get()));
    EXPECT_EQ(ObjId(9), reportCopy->GetFromId());
}

TEST(CommandMessagesTest, TypesWithoutACreatorAreAssertedOrRefused) {
    SquadronGoalData fighter(0, FIGHTER_GOAL_TYPE);
    EXPECT_ASSERTION(Goal::CreateFromData(&fighter), "registeredCreators[type]");
    SquadronGoalData wrong(0, NUMBER_OF_GOAL_TYPES);
    EXPECT_ASSERTION(Goal::CreateFromData(&wrong), "type > INVALID_GOAL_TYPE && type < NUMBER_OF_GOAL_TYPES");
    DeathReportData anonymous(DEATH_REPORT_TYPE);
    EXPECT_ASSERTION(Report::CreateFromData(&anonymous), "fromId != nullId");

    // From a saved state (a checked buffer) an unknown type is refused.
    for (int32_t type : {-1, 0, 8, 0x7fffffff}) {
        DataBuffer bytes;
        bytes.Write(type, 4);
        bytes.Write(type, 4);
        std::vector<unsigned char> copy(bytes.Data(), bytes.Data() + bytes.StoredDataSize());
        DataBuffer checked(copy.data(), unsigned(copy.size()));
        checked.SetChecked(true);
        EXPECT_THROW(Goal::CreateFromBuffer(&checked), DataBufferError) << type;
        checked.Rewind();
        if (type != NEW_GOALS_DIRECTIVE_TYPE)
            EXPECT_THROW(Directive::CreateFromBuffer(&checked), DataBufferError) << type;
        checked.Rewind();
        EXPECT_THROW(Report::CreateFromBuffer(&checked), DataBufferError) << type;
    }
}
