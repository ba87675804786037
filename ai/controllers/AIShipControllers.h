#pragma once
// The computer pilots the ship types name:
// - AIDoNothingController (do-nothing and missile classes): installs the
//   do-nothing strategy once and keeps it;
// - AIFighterController: never thinks; it only carries the ship's records;
// - AITransportController: drains its queues, asks for a strategy and never
//   takes one;
// - AIFighterTestController: turns the one fighter goal its commander holds
//   for the ship into a fighter strategy, steers for the goal's region, and
//   chooses again as soon as new goals are announced;
// - AINullController (the two remote classes): the ship of a player in
//   another program, whose controls arrive as actions; it may neither steer
//   nor target and keeps the do-nothing strategy.
//
// RegisterShipControllers enters their prototypes (and the strategies they
// install) in the object database; the program's start calls it, and so do
// tests that fly ships with the program's own pilots.
#include "ai/controllers/AIShipController.h"
#include "sim/SendableActions.h"

class AIDoNothingController final : public AIShipControllerOf<AIDoNothingController> {
public:
    using AIShipControllerOf::AIShipControllerOf;
    bool SelectStrategy() override;
};

class AIFighterController final : public AIShipControllerOf<AIFighterController> {
public:
    explicit AIFighterController(int classType);
    // Made for an owner: its id in the ship-control record, a cleared helm.
    AIFighterController(const AIFighterController& prototype, AbstractThing* owner);
    // A copy keeps everything, so that a duplicated universe goes on as its
    // source.
    AIFighterController(const AIFighterController& source, AbstractThing* owner, CopyTag);
    // The base record, the ship-control item (20 bytes) and the reserved word.
    AIFighterController(AbstractThing* owner, DataBuffer* buffer);

    void Write(DataBuffer* buffer) const override;
    void Think() override {}
    bool SelectStrategy() override { return false; }
    bool StrategyIsValid() override { return true; }

    const ShipControlInfo& GetShipControl() const { return shipControl; }

    static constexpr unsigned SHIP_CONTROL_SIZE = 20;

private:
    ShipControlInfo shipControl;
    int32_t reservedWord = 0;
};

class AITransportController final : public AIShipControllerOf<AITransportController> {
public:
    static constexpr const char* SHIP_CHECK = "theShip";
    using AIShipControllerOf::AIShipControllerOf;
    bool SelectStrategy() override { return false; }
    bool StrategyIsValid() override { return true; }
};

class AIFighterTestController final : public AIShipControllerOf<AIFighterTestController> {
public:
    using AIShipControllerOf::AIShipControllerOf;

    // Drains the queues even while disabled, then thinks as every pilot.
    void Think() override;
    bool GetFormationLeader(LocationThing** leader) override;
    bool GetFormationLeaderId(ObjId* leaderId) override;
    bool IsFormationLeader() override;
    bool GetFormationType(int* patternType) override;
    // A new-goals directive makes it choose again at once.
    void ProcessDirectives() override;
    void ProcessReports() override;
    bool SelectStrategy() override;
};

class AINullController final : public AIShipControllerOf<AINullController> {
public:
    // Prototype: sampled on every cycle.
    explicit AINullController(int classType) : AIShipControllerOf(classType) {
        SetSampleFrequency(SAMPLE_EVERY_CYCLE);
    }
    AINullController(const AINullController& prototype, AbstractThing* owner) : AIShipControllerOf(prototype, owner) {}
    AINullController(const AINullController& source, AbstractThing* owner, CopyTag)
        : AIShipControllerOf(source, owner, COPY) {}
    AINullController(AbstractThing* owner, DataBuffer* buffer) : AIShipControllerOf(owner, buffer) {}
    // Lets the player's record go of the ship it stood in for.
    ~AINullController() override;

    // Forbids steering and targeting, to itself and to the pilots beneath;
    // the enabled flag stays as it was.
    void Enable() override;
    // It stands for a person in another program, whose own program has that
    // person's controller outermost: the world checksums of both programs
    // leave the ship's pilot out alike.
    bool IsAI() const override { return false; }
    // The data controller below keeps the ship's data, and is kept up to
    // date as under the person's own controller.
    void UpdateData() override;
    void ProcessUserInput(const GenericInputEvent* input) override;
    void BeginUserInput() override {}
    void EndUserInput() override {}
    // No ship, nothing to make, and nothing to report: a remote player's
    // ship may be gone by the time its controller is asked for.
    BaseController* CreateFor(AbstractThing* ship) const override {
        return ship ? new AINullController(*this, ship) : nullptr;
    }
    BaseController* CreateFor(AbstractThing* ship, DataBuffer* buffer) const override {
        return ship ? new AINullController(ship, buffer) : nullptr;
    }
    bool SelectStrategy() override;
};

// Enters the prototypes of the classes above (with the tasks and strategies
// they use) and the capital ships' and demonstration pilots; a class already
// entered keeps its prototype.
void RegisterShipControllers();
