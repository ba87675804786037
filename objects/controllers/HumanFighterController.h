#pragma once
// The controller through which the player flies a fighter: laid on the
// ship's computer pilot, which stays below as the data controller. Input
// fills the controller's own pending records; its step hands a changed helm
// and a new target pick to the data controller; its post-think step keeps the
// cockpit's sounds and sends the helm to every program.
#include "objects/controllers/HumanInput.h"
#include "objects/controllers/HumanPhysicalController.h"

class HumanFighterController : public HumanPhysicalController {
public:
    // Cycles between two starts of the lock warning (3 seconds).
    static constexpr int WARNING_REPEAT_CYCLES = 48;

    // The ship class's cockpit sounds (2D sound ids, -1 for none).
    struct CockpitSounds {
        int cockpit = -1;
        int targetWarning = -1;
    };
    using CockpitSoundSource = CockpitSounds (*)(int exactType);
    // The ship classes name their sounds through this (the ship
    // definitions' entries once ships exist); answers the previous source.
    static CockpitSoundSource SetCockpitSoundSource(CockpitSoundSource source);

    // Prototype.
    explicit HumanFighterController(int classType);
    // For a ship: binds it to its player and resets the player's input.
    HumanFighterController(const HumanFighterController& prototype, AbstractThing* owner);
    // A copy keeps the targeting mode only; it does not bind the ship again.
    HumanFighterController(const HumanFighterController& source, AbstractThing* owner, CopyTag);
    HumanFighterController(AbstractThing* owner, DataBuffer* buffer);
    // Stops the cockpit sound and unbinds the ship from its player.
    ~HumanFighterController() override;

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
    void PostThink() override;

    void UpdateCockpitWarnings();
    const HumanInput& Input() const { return input; }
    bool IsLockWarningOn() const { return lockWarningOn; }

private:
    void ReportGateActivation(int result);

    HumanInput input;
    int32_t targetingMode = HumanInput::MODE_ALL;
    bool dieRequest = false;
    bool cockpitSoundStarted = false;
    bool lockWarningOn = false;
    int32_t lockStartCycle = 0;
    int32_t nextWarningRepeat = 0;
};
