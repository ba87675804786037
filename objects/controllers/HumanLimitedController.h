#pragma once
// A complete person's controller for ships whose definition names it: flight
// and targeting from the input devices, no jump gate, no developer keys.
#include "objects/controllers/HumanInput.h"
#include "objects/controllers/HumanPhysicalController.h"

class HumanLimitedController : public HumanPhysicalController {
public:
    // Prototype.
    explicit HumanLimitedController(int classType);
    // For a ship: binds it to its player and resets the player's input.
    HumanLimitedController(const HumanLimitedController& prototype, AbstractThing* owner);
    HumanLimitedController(const HumanLimitedController& source, AbstractThing* owner, CopyTag);
    HumanLimitedController(AbstractThing* owner, DataBuffer* buffer);
    // Unbinds the ship from its player.
    ~HumanLimitedController() override;

    void Enable() override;
    // The physical controller's record, then the targeting mode (u32).
    void Write(DataBuffer* buffer) const override;
    BaseController* Clone(AbstractThing* newOwner) const override;
    void HandleGameEvent(GameEvent* event, const ObjId& senderId) override;
    void UserHook(int /*first*/, int /*second*/) override {}
    void ProcessUserInput(const GenericInputEvent* input) override;
    void BeginUserInput() override {}
    void EndUserInput() override {}
    BaseController* CreateFor(AbstractThing* owner) const override;
    BaseController* CreateFor(AbstractThing* owner, DataBuffer* buffer) const override;
    int GetTargetingMode() const override { return targetingMode; }
    void SetTargetingMode(const int& mode) override { targetingMode = mode; }
    bool IsTargetable(LocationThing* thing) override;
    void PreThink() override {}
    void Think() override;

    const HumanInput& Input() const { return input; }

private:
    HumanInput input;
    int32_t targetingMode = HumanInput::MODE_ALL;
};

// The targeting filter of the human controllers' modes, over the base one.
bool HumanModeAccepts(HumanPhysicalController& controller, int mode, LocationThing* thing);
// The events a person's controller answers itself (notices); the target
// change goes on to the data controller, which takes or lets go of the
// target in every universe alike.
bool HandleHumanGameEvent(HumanPhysicalController& controller, GameEvent* event, const ObjId& senderId);
