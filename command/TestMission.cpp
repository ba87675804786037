/*
 * Runs the test mission's stages. Reports count deaths and may move the stage on; Update gives a
 * new stage's orders and ends stage one when its time is up. A stage reached through a report
 * therefore gets its orders at the next Update, and if one report crosses several stages, only the
 * last one's are given. An object's position in objIds decides which count its death adds to, and
 * the counts are totals since the mission began.
 */
#include "command/TestMission.h"

#include <initializer_list>
#include <string>

#include "command/Report.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"

namespace {

// Passing the text through %s keeps a percent sign in it from being read as a format.
void Both(const char* text) {
    DebugTrace("%s", text);
    Trace(TRACE_MISSION, "%s", text);
}

// Never returns, so a caller's next line can rely on the value it has just tested.
[[noreturn]] void RefuseTestMission(DataBuffer* buffer, const std::string& what) {
    if (buffer->IsChecked())
        throw DataBufferError(what);
    ReleaseFatal("Corrupt mission record: %s", what.c_str());
}

// A new stage must be added here as well as in Update, or a mission saved in it will be refused
// when read back.
bool KnownStage(int stage) {
    switch (stage) {
    case TestMission::STAGE_FINDING:
    case TestMission::STAGE_ONE:
    case TestMission::STAGE_TWO:
    case TestMission::STAGE_THREE:
    case TestMission::STAGE_FOUR:
    case TestMission::STAGE_FIVE_A:
    case TestMission::STAGE_FIVE_B:
    case TestMission::STAGE_SIX_A:
    case TestMission::STAGE_SIX_B:
        return true;
    default:
        return false;
    }
}

} // namespace

TestMission::TestMission(const TestMissionData& data) : Mission(data) {
    // A death report names a non-null object, so it matches no slot that is still unfilled.
    for (ObjId& id : objIds)
        id = nullId;
}

TestMission::TestMission(DataBuffer* buffer) : Mission(buffer) {
    if (!KnownStage(GetStage()))
        RefuseTestMission(buffer, "test mission stage " + std::to_string(GetStage()));
    const auto need = [buffer](unsigned bytes) {
        // With 3 bytes left, need(4) refuses the record before Read asks for the missing byte.
        if (buffer->IsReading() && buffer->StoredDataSize() - buffer->DataRead() < bytes)
            RefuseTestMission(buffer, "a test mission record ends early");
    };
    // Same order as in Write; a swap would raise no error, since all four are plain counts.
    int32_t* counters[] = {&raiderFighterDeaths, &raiderCapShipDeaths, &kordanFighterDeaths, &kordanCapShipDeaths};
    for (int32_t* counter : counters) {
        need(4);
        buffer->Read(*counter);
        if (*counter < 0)
            RefuseTestMission(buffer, "test mission death count " + std::to_string(*counter));
    }
    bool* flags[] = {&raidersInHyperspace, &playerInHyperspace};
    for (bool* flag : flags) {
        need(1);
        uint8_t value = 0;
        buffer->Read(value);
        if (value > 1)
            RefuseTestMission(buffer, "test mission flag " + std::to_string(value));
        *flag = value != 0;
    }
    for (ObjId& id : objIds) {
        need(4);
        buffer->Read(id);
    }
}

void TestMission::Write(DataBuffer* buffer) const {
    Mission::Write(buffer);
    buffer->Write(raiderFighterDeaths, 4);
    buffer->Write(raiderCapShipDeaths, 4);
    buffer->Write(kordanFighterDeaths, 4);
    buffer->Write(kordanCapShipDeaths, 4);
    buffer->WriteChar(raidersInHyperspace ? 1 : 0, 1);
    buffer->WriteChar(playerInHyperspace ? 1 : 0, 1);
    for (const ObjId& id : objIds)
        buffer->Write(id, 4);
}

void TestMission::Update() {
    // Leaves before IsNewStage is asked, so its single true answer is not used up while FindObjIds
    // is still called at each update.
    if (GetStage() == STAGE_FINDING) {
        FindObjIds();
        return;
    }
    if (IsNewStage()) {
        switch (GetStage()) {
        case STAGE_ONE: DoStageOne(); break;
        case STAGE_TWO: DoStageTwo(); break;
        case STAGE_THREE: DoStageThree(); break;
        case STAGE_FOUR: DoStageFour(); break;
        case STAGE_FIVE_A: DoStageFiveA(); break;
        case STAGE_FIVE_B: DoStageFiveB(); break;
        case STAGE_SIX_A: DoStageSixA(); break;
        case STAGE_SIX_B: DoStageSixB(); break;
        default: break;
        }
    }
    // Comes after the switch, so stage one gets its orders even if its time is already up, and
    // stage two's wait for the next Update.
    if (GetStage() == STAGE_ONE && GetStageTime() > STAGE_ONE_SECONDS) {
        Both("TM->TEST:Time expired -> set stage 2\n");
        SetStage(STAGE_TWO);
        ResetStageTime();
    }
}

void TestMission::ProcessReport(const Report& _report) {
    if (_report.GetType() == CREATION_REPORT_TYPE) {
        const auto* creation = dynamic_cast<const CreationReport*>(&_report);
        ASSERT_AS(creation, "dynamic_cast<const CreationReport*>(&_report)");
        if (creation)
            ProcessCreationReport(*creation);
    } else if (_report.GetType() == DEATH_REPORT_TYPE) {
        const auto* death = dynamic_cast<const DeathReport*>(&_report);
        ASSERT_AS(death, "dynamic_cast<const DeathReport*>(&_report)");
        if (death)
            ProcessDeathReport(*death);
    }
    CheckStages();
}

void TestMission::ProcessCreationReport(const CreationReport& /*report*/) {
    DebugTrace("TestMission::ProcessCreationReport()\n");
}

void TestMission::ProcessDeathReport(const DeathReport& report) {
    DebugTrace("TestMission::ProcessDeathReport()\n");
    const ObjId& dead = report.GetDeadObj();
    const auto in = [&](int first, int last) {
        for (int i = first; i <= last; ++i)
            if (objIds[i] == dead)
                return true;
        return false;
    };
    // The slots are grouped by side and size, both ends included: 15 raider fighters, 8 Kordan
    // fighters, then two capital ships for each side. The ranges do not overlap, so a death adds
    // to one count at most, and the death of another object to none. Whatever fills objIds must
    // keep to these positions.
    if (in(37, 51)) {
        ++raiderFighterDeaths;
        Trace(TRACE_MISSION, "TM->Processed Raider fighter death %d\n", raiderFighterDeaths);
    } else if (in(13, 20)) {
        ++kordanFighterDeaths;
        Trace(TRACE_MISSION, "TM->Processed Kordan fighter death %d\n", kordanFighterDeaths);
    } else if (in(35, 36)) {
        ++raiderCapShipDeaths;
        Trace(TRACE_MISSION, "TM->Processed Raider capship death %d\n", raiderCapShipDeaths);
    } else if (in(11, 12)) {
        ++kordanCapShipDeaths;
        Trace(TRACE_MISSION, "TM->Processed Kordan capship death %d\n", kordanCapShipDeaths);
    }
}

void TestMission::CheckStages() {
    struct Row {
        const int32_t* counter;
        int atLeast;
        const char* debugText;
        const char* logText;
    };
    const auto block = [this](int stage, std::initializer_list<Row> rows, int next) {
        if (GetStage() != stage)
            return;
        // The first row that is met moves the stage and ends the search. All rows lead to the same
        // next stage, so their order only decides which text is traced.
        for (const Row& row : rows)
            if (*row.counter >= row.atLeast) {
                DebugTrace("%s", row.debugText);
                Trace(TRACE_MISSION, "%s", row.logText);
                SetStage(next);
                return;
            }
    };
    // Each block tests the stage afresh, so one report can pass several. A Kordan capital ship
    // lost in stage one meets the third row here and in the next two blocks, then the test for
    // stage four, and the mission is in 5b when this call ends.
    block(STAGE_ONE,
          {{&raiderFighterDeaths, 1, "TM->TEST:1/15 raiders destroyed -> set stage 2\n",
            "TM->TEST:1/15 raiders destroyed -> set stage 2\n"},
           {&kordanFighterDeaths, 1, "TM->TEST: 1/8 vanes destroyed -> set stage 2\n",
            "TM->TEST: 1/8 vanes destroyed -> set stage 2\n"},
           {&kordanCapShipDeaths, 1, "TM->Bastide destroyed -> This shouldn't be possible in stage 1\n",
            "TM->Bastide destroyed -> shouldn't be possible in stage 1\n"},
           {&raiderCapShipDeaths, 1, "TM->Hulvar destroyed -> This shouldn't be possible in stage 1\n",
            "TM->Hulvar destroyed -> shouldn't be possible in stage 1\n"}},
          STAGE_TWO);
    // The death that ended stage one is still in the totals: after one raider fighter, two more
    // make the 3 needed here.
    block(STAGE_TWO,
          {{&raiderFighterDeaths, 3, "TM->3/5 radiers destroyed -> set stage 3\n",
            "TM->3/5 radiers destroyed -> set stage 3\n"},
           {&kordanFighterDeaths, 2, "TM->2/3 vanes destroyed -> set stage 3\n",
            "TM->2/3 vanes destroyed -> set stage 3\n"},
           {&kordanCapShipDeaths, 1, "TM->Bastide destroyed -> This shouldn't be possible in stage 2\n",
            "TM->Bastide destroyed -> shouldn't be possible in stage 2\n"},
           {&raiderCapShipDeaths, 1, "TM->Hulvar destroyed -> This shouldn't be possible in stage 2\n",
            "TM->Hulvar destroyed -> shouldn't be possible in stage 2\n"}},
          STAGE_THREE);
    block(STAGE_THREE,
          {{&raiderFighterDeaths, 9, "TM->9/15 raiders destroyed -> set stage 4\n",
            "TM->9/15 raiders destroyed -> set stage 4\n"},
           {&kordanFighterDeaths, 5, "TM->5/8 vanes destroyed -> set stage 4\n",
            "TM->5/8 vanes destroyed -> set stage 4\n"},
           {&kordanCapShipDeaths, 1, "TM->Bastide destroyed -> This shouldn't be possible in stage 3\n",
            "TM->Bastide destroyed -> shouldn't be possible in stage 3\n"},
           {&raiderCapShipDeaths, 1, "TM->Hulvar destroyed -> This shouldn't be possible in stage 3\n",
            "TM->Hulvar destroyed -> shouldn't be possible in stage 3\n"}},
          STAGE_FOUR);
    if (GetStage() == STAGE_FOUR) {
        // Tested first, so 5b is chosen if both sides have lost a capital ship.
        if (kordanCapShipDeaths >= 1) {
            Both("TM->Bastide destroyed -> set stage 5b\n");
            SetStage(STAGE_FIVE_B);
        } else if (raiderCapShipDeaths >= 1) {
            Both("TM->Hulvar destroyed -> set stage 5a\n");
            SetStage(STAGE_FIVE_A);
        }
    }
    // 15 and 2 are all the raider slots, 37 to 51 and 35 to 36. Either branch of stage five can
    // end here.
    if ((GetStage() == STAGE_FIVE_A || GetStage() == STAGE_FIVE_B) && raiderFighterDeaths >= 15 &&
        raiderCapShipDeaths >= 2) {
        Both("TM->All raiders destroyed -> set stage 6a\n");
        SetStage(STAGE_SIX_A);
    }
}
