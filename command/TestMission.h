#pragma once
// The one mission of the game: a battle in space region 8 between the
// player's side (faction 11, the Kordan side) and the raiders (faction 21).
// It first finds the 52 commanders and ships it works with by the keys the
// melee layout gives them, then sends orders stage by stage, one
// meta-directive per chain of command, and moves on as the sides lose
// fighters and capital ships, or when stage one has lasted 30 seconds of
// simulation time.
#include <cstdint>

#include "command/Mission.h"

class CreationReport;
class DeathReport;
class Goal;

class TestMission : public Mission {
public:
    static constexpr int NUM_OBJ_IDS = 52;
    static constexpr double STAGE_ONE_SECONDS = 30.0;
    enum Stage : int32_t {
        STAGE_FINDING = 0,
        STAGE_ONE = 1,
        STAGE_TWO = 2,
        STAGE_THREE = 3,
        STAGE_FOUR = 4,
        STAGE_FIVE_A = 6,
        STAGE_FIVE_B = 7,
        STAGE_SIX_A = 9,
        STAGE_SIX_B = 10,
    };

    explicit TestMission(const TestMissionData& data);
    TestMission(const TestMission&) = default;
    // The mission part, four counters, two flags and the 52 ids; a stage the
    // mission does not have, a negative counter or a flag other than 0 or 1
    // refuses the record.
    explicit TestMission(DataBuffer* buffer);

    void Write(DataBuffer* buffer) const override;
    void ProcessReport(const Report& _report) override;
    void Update() override;

    // The object key of a table entry (what the melee layout registers).
    static uint16_t EntryKey(int entry);
    const ObjId& GetObjId(int entry) const { return objIds[entry]; }
    int GetRaiderFighterDeaths() const { return raiderFighterDeaths; }
    int GetRaiderCapShipDeaths() const { return raiderCapShipDeaths; }
    int GetKordanFighterDeaths() const { return kordanFighterDeaths; }
    int GetKordanCapShipDeaths() const { return kordanCapShipDeaths; }

    void FindObjIds();
    void ProcessCreationReport(const CreationReport& report);
    void ProcessDeathReport(const DeathReport& report);
    void DoStageOne();
    void DoStageTwo();
    void DoStageThree();
    void DoStageFour();
    void DoStageFiveA();
    void DoStageFiveB();
    void DoStageSixA();
    void SendKordanStageSixDirectives();
    void DoStageSixB();

private:
    // One order: the chain story, faction, battle group, task group, captain,
    // unit (squadron or capital ship), and for a squadron its formation.
    void SendOrder(bool raiders, int captain, int unit, Goal* unitGoal, int formation, Goal* formationGoal);
    // The stage checks after a report, block after block.
    void CheckStages();

    int32_t raiderFighterDeaths = 0;
    int32_t raiderCapShipDeaths = 0;
    int32_t kordanFighterDeaths = 0;
    int32_t kordanCapShipDeaths = 0;
    bool raidersInHyperspace = false;
    bool playerInHyperspace = false;
    ObjId objIds[NUM_OBJ_IDS];
};
