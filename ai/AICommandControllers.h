#pragma once
// The controllers of the command tree, one class per commander: battle
// group, faction, task group, squadron (all as the command controller base),
// captain and formation (which read new-goals directives and trace damage
// reports), and the single-player story, which runs the mission.
//
// The formation is the one that turns an order into flying: when it gets new
// goals it converts its formation goal into one fighter goal, gives that to
// every fighter and tells each that its goals changed.
//
// The prototypes are entered by RegisterCommandControllers (the program's
// start calls it; tests that want commanders with controllers call it too).
#include <memory>

#include "ai/AIAbstractController.h"
#include "command/Mission.h"

class Goal;

class AIBattleGroupController final : public AICommandControllerOf<AIBattleGroupController> {
public:
    using AICommandControllerOf::AICommandControllerOf;
};

class AIFactionController final : public AICommandControllerOf<AIFactionController> {
public:
    using AICommandControllerOf::AICommandControllerOf;
};

class AITaskGroupController final : public AICommandControllerOf<AITaskGroupController> {
public:
    using AICommandControllerOf::AICommandControllerOf;
};

class AISquadronController final : public AICommandControllerOf<AISquadronController> {
public:
    using AICommandControllerOf::AICommandControllerOf;
};

class AICaptainController final : public AICommandControllerOf<AICaptainController> {
public:
    using AICommandControllerOf::AICommandControllerOf;
    void ProcessDirectives() override;
    void ProcessReports() override;
    void SelectStrategy() {}
};

class AIFormationController final : public AICommandControllerOf<AIFormationController> {
public:
    using AICommandControllerOf::AICommandControllerOf;
    void ProcessDirectives() override;
    void ProcessReports() override;
    // Converts the formation's goal 0 (held by its squadron) into a fighter
    // goal for every fighter; an unusable goal is traced and sends nothing.
    void SelectStrategy();
    void SendGoalToSubordinates(const Goal* goal);
};

class AISingleplayerStoryController final : public AICommandControllerOf<AISingleplayerStoryController> {
public:
    explicit AISingleplayerStoryController(int classType) : AICommandControllerOf(classType) {}
    AISingleplayerStoryController(const AISingleplayerStoryController& prototype, AbstractThing* owner)
        : AICommandControllerOf(prototype, owner) {}
    // A copy carries the mission on, so a duplicated universe goes on
    // exactly as its source.
    AISingleplayerStoryController(const AISingleplayerStoryController& source, AbstractThing* owner, CopyTag);
    // The base record, a flag and the mission when the flag is set.
    AISingleplayerStoryController(AbstractThing* owner, DataBuffer* buffer);
    ~AISingleplayerStoryController() override;

    void Write(DataBuffer* buffer) const override;
    void Think() override;
    void ProcessReports() override;
    bool StartMission();

    Mission* GetMission() const { return currentMission.get(); }

private:
    std::unique_ptr<Mission> currentMission;
};

// Enters the seven command controllers' prototypes and the missions'
// creators where their places are empty.
void RegisterCommandControllers();
