#pragma once
// The base of every controller a person (or a recording of one) drives. It
// binds the ship to the local player, sends everything it posts to the other
// players as well, keeps planets, suns and projectiles out of a person's
// targets, and lets the player take over the targeted ship.
#include "objects/controllers/DecoratorController.h"

class HumanPhysicalController : public DecoratorController {
public:
    // Prototype: sampled every cycle.
    explicit HumanPhysicalController(int classType);
    // For an owner: the ship becomes the local player's.
    HumanPhysicalController(const HumanPhysicalController& prototype, AbstractThing* owner);
    HumanPhysicalController(const HumanPhysicalController& source, AbstractThing* owner, CopyTag)
        : DecoratorController(source, owner, COPY) {}
    HumanPhysicalController(AbstractThing* owner, DataBuffer* buffer) : DecoratorController(owner, buffer) {}
    ~HumanPhysicalController() override = default;

    bool IsHuman() const override { return true; }
    // Into the messenger's external list: the action reaches every program.
    void PostAction(Action* action) override;
    bool IsTargetable(LocationThing* thing) override;

    // The player takes over the ship this controller's ship targets: a human
    // fighter controller is laid on it and this controller leaves its ship
    // (and is deleted: nothing may touch it afterwards). Without a target,
    // and in a network game, nothing changes and the player is told why.
    void SwitchShips();

    static constexpr const char* SWITCH_REFUSED_IN_NETWORK_GAME = "Ships cannot be switched in a network game.\n";
    static constexpr const char* SWITCH_WITHOUT_TARGET = "No target to switch to.\n";
};
