#pragma once
// The controller that flies one ship for the computer, and the base of every
// ship AI controller class. Each sampled cycle it drains the directives and
// reports that arrived, makes sure it has a strategy and runs it; the
// strategy runs its tasks, a task its behaviour, and the behaviour steers
// through the helm of the navigation record. Goals are never handed to the
// controller: a concrete class reads the goals the owner's superior keeps
// for it when it selects a strategy.
//
// The only chance the AI draws on is this controller's own generator, seeded
// from the owner's id, so every program draws the same numbers for the same
// ship in the same order. The controller never changes the world itself:
// every effect leaves as an action through the messenger.
#include <cstdint>
#include <memory>

#include "ai/AIEmotionalState.h"
#include "ai/AIPhysicalDataController.h"
#include "ai/AIStrategy.h"
#include "ai/navigation/SteeringNeighbourhood.h"
#include "ai/sensing/AINearbyObjectsInterface.h"
#include "foundation/RandomNumberGenerator.h"
#include "sim/Helm.h"

class AIStrategyData;
class LocationThing;

// It is the steering components' neighbourhood: they read its nearby lists
// and its place in the flight.
class AIPhysicalController : public AIPhysicalDataController, public SteeringNeighbourhood {
public:
    // The highest skill the behaviour database knows.
    static constexpr int MAX_SKILL_LEVEL = 100;

    // A prototype: generator (0, 0, 0), no faction, no strategy.
    explicit AIPhysicalController(int classType);
    // Made for an owner: generator seeded (i, i x (p + 1), i x 2) from the
    // owner's object index i and universe p, skill 0, the owner's faction.
    AIPhysicalController(const AIPhysicalController& prototype, AbstractThing* owner);
    // A copy for another owner: generator, skill, faction, moods, procedure
    // and response flag copied, a clone of the strategy with its whole task
    // stack and its status, empty nearby lists: a duplicated universe goes
    // on as its source.
    AIPhysicalController(const AIPhysicalController& source, AbstractThing* owner, CopyTag);
    // Read back in Write's order; a skill, faction, mood, flag or strategy
    // that cannot be what a controller wrote refuses the record.
    AIPhysicalController(AbstractThing* owner, DataBuffer* buffer);
    ~AIPhysicalController() override;

    // ---- Operations of every controller. ----
    // May navigate and target, and runs.
    void Enable() override;
    // The data controller's record, then generator, skill, faction, the two
    // images, response flag, strategy status and the strategy.
    void Write(DataBuffer* buffer) const override;
    bool IsAI() const override { return true; }
    // An AI takes no user input: each reports the assertion "false".
    void ProcessUserInput(const GenericInputEvent* input) override;
    void BeginUserInput() override;
    void EndUserInput() override;
    void PostAction(Action* action) override;
    void PreThink() override { PreThinkInner(); }
    void Think() override;

    // ---- Formation queries: false here, and the out-parameter untouched;
    // the controllers that fly in a formation answer them. ----
    bool GetFormationLeader(LocationThing** leader) override;
    virtual bool GetFormationLeaderId(ObjId* leaderId);
    bool IsFormationLeader() override;
    virtual bool GetFormationSlot(int* slot);
    bool GetFormationType(int* patternType) override;

    // ---- The sensing's lists, as the last refresh left them. ----
    const NearbyList* GetAllNearby() override { return &nearby.GetAllNearby(); }
    const NearbyList* GetSquadronMates() override { return &nearby.GetSquadronMates(); }
    const NearbyList* GetOthersNearby() override { return &nearby.GetOthersNearby(); }

    // ---- The strategy's road to the target: only the current strategy may
    // take or drop it. ----
    using PhysicalController::ClearTarget;
    using PhysicalController::SetTarget;
    virtual void SetTarget(AIStrategy* pStrategy, const ObjId& target, double distance);
    virtual void ClearTarget(AIStrategy* pStrategy);
    // Drain the queues: the base acts on no directive, and passes reports
    // marked for it up to the owner's superior.
    virtual void ProcessDirectives();
    virtual void ProcessReports();
    // Sends one report on to the owner's superior when it is marked for it
    // and there is one; otherwise frees it.
    void ForwardOrDelete(Report* report);
    // The concrete class picks and installs a strategy; true when it did.
    virtual bool SelectStrategy() = 0;
    virtual bool StrategyIsValid() = 0;

    // Replaces the strategy with a new one of the type made from the record;
    // a type out of range is reported and changes nothing.
    void ChangeStrategy(int newType, const AIStrategyData* data);
    AIStrategy* CurrentStrategy() const { return currentStrategy.get(); }
    int StrategyStatus() const { return strategyStatus; }

    // ---- Threats: the ships that hold a lock on the owner. ----
    // The first locker (in list order, not the nearest) within range becomes
    // the target; true when there was one.
    bool TargetLockerWithin(double range);
    bool FindLockerWithin(double range, ObjId* lockerId);
    bool CurrentTargetHasLock();

    // ---- What the tasks and behaviours ask. ----
    int SkillLevel() const { return skillLevel; }
    void SetSkillLevel(int level) { skillLevel = uint8_t(level); }
    // A fresh value from 1 to 100 from the controller's own generator.
    int SelectionValue();
    RandomNumberGenerator& Random() { return random; }
    // A behaviour's helm, as the ship's helm in force.
    void SetAIHelm(const Helm& helm);
    // The nearby lists, refreshed when the owner's region swept again.
    void UpdateNearbyObjects();
    AINearbyObjectsInterface& GetNearbyObjectsInterface() { return nearby; }

    int GetFaction() const { return faction; }
    AIEmotionalState& EmotionalState() { return emotionalState; }
    AIStdOppProcedure& Procedure() { return procedure; }
    void SetResponseFlag(bool on) { responseFlag = on; }
    bool GetResponseFlag() const { return responseFlag; }

private:
    // Execute of the current strategy, kept as the status.
    void RunStrategy();

    RandomNumberGenerator random;
    uint8_t skillLevel = 0;
    int8_t faction = -1;
    AIEmotionalState emotionalState;
    AIStdOppProcedure procedure;
    AINearbyObjectsInterface nearby;
    bool responseFlag = false;
    int32_t strategyStatus = -1;
    std::unique_ptr<AIStrategy> currentStrategy;
};
