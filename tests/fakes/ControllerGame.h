#pragma once
// A one-player melee game for the controller tests: ships (small moving
// things of the ship family) in a space region of the local universe, each
// flown by a fake data controller with, on request, a person's or a
// playback's controller laid on top; the real sendable actions that carry
// helms and target changes; input handed over as the simulation thread
// hands it; cycles run as the simulation thread runs them. A jump gate and
// a hyperspace beacon stand in for theirs. Everything is torn down and the
// process-wide state (hooks, settings, the shared target memory) restored.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/GenericInputEvent.h"
#include "foundation/GenericInputEventId.h"
#include "objects/controllers/HumanFighterController.h"
#include "objects/controllers/HumanLimitedController.h"
#include "objects/controllers/JumpGateAccess.h"
#include "objects/controllers/PlaybackController.h"
#include "sim/SendableActions.h"
#include "sim/SimulationHooks.h"
#include "tests/fakes/FakeDataController.h"
#include "tests/fakes/LoggedActions.h"
#include "tests/fakes/MeleeGame.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"
#include "world/ObjectDatabase.h"
#include "sound/SfxManager.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"

class TestShip : public MoveableThing {
public:
    explicit TestShip(int classType) : MoveableThing(classType) {}
    explicit TestShip(const MoveableInitialState* state) : MoveableThing(INVALID_CLASS_TYPE, state) {}
    TestShip(const TestShip&) = default;
    explicit TestShip(DataBuffer* buffer) : MoveableThing(buffer) {}

    AbstractThing* Clone() const override { return new TestShip(*this); }
    AbstractThing* CreateFromInitialState(const InitialState* state) const override {
        return new TestShip(static_cast<const MoveableInitialState*>(state));
    }
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new TestShip(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new MoveableInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new MoveableInitialState; }
    void WriteUpdate(DataBuffer* /*buffer*/) override {}
};

class TestGate : public TestShip, public JumpGateAccess {
public:
    using TestShip::TestShip;
    int GetStatus() const override { return status; }
    int status = JUMPGATE_READY;
};

class TestBeacon : public TestShip, public HyperspaceBeaconAccess {
public:
    using TestShip::TestShip;
    int GetRegionValue() const override { return region; }
    int region = 1;
};

// A 2D sound manager that lists what it was asked to play and stop.
class ListeningSfx2D : public Sfx2DManagerNull {
public:
    void Play(int sound, int) override { calls.push_back(sound); }
    void Stop(int sound) override { calls.push_back(-1000 - sound); }
    std::vector<int> calls;
};

// Hands an internal game event to the thing it is addressed to.
class DeliverEventAction : public InternalAction {
public:
    explicit DeliverEventAction(ActionType type) : InternalAction(type) {}
    explicit DeliverEventAction(const GameEventActionInfo& info)
        : InternalAction(info), fromId(info.fromId), toId(info.toId), event(info.event->Clone()) {}
    ~DeliverEventAction() override { delete event; }
    Action* Create(const ActionInfo& info) const override {
        return new DeliverEventAction(static_cast<const GameEventActionInfo&>(info));
    }
    int GetPlayerNum() const override { return 0; }
    bool Execute(PlayerUniverse* universe) override {
        AbstractThing* thing = nullptr;
        if (universe->GetPointer(toId, &thing) && thing) thing->ReceiveGameEvent(event, fromId);
        return true;
    }
    ObjId fromId, toId;
    GameEvent* event = nullptr;
};

class ControllerGame {
public:
    enum ExactType { SHIP = 10, PLANET = 11, PROJECTILE = 12, GATE = 13, BEACON = 14, CAPITAL = 15 };
    static constexpr int REGION = 1;

    ControllerGame();
    ~ControllerGame();
    ControllerGame(const ControllerGame&) = delete;
    ControllerGame& operator=(const ControllerGame&) = delete;

    PlayerUniverse& Universe() { return game.Universe(0); }
    MultiMessenger& Messenger() { return game.messenger(); }

    // A thing of an exact type at a position, in the region, showing target
    // marks and selectable.
    template <class T = TestShip>
    T* Make(int exactType, const Vector3d<double>& position, int region = REGION);
    // A ship flown by a fake data controller.
    TestShip* MakePiloted(const Vector3d<double>& position, FakeDataController** data = nullptr);
    // Lays a controller of a class on a thing (made from its prototype for
    // it, attached and enabled), in the local universe.
    template <class C>
    C* LayOn(AbstractThing* thing, int classType);

    // Input as the simulation thread hands it over, before a cycle.
    void Deliver(const GenericInputEvent& event);
    void Press(int gie, bool pressed = true);
    void Axis(int gie, double value);
    // One cycle of the simulation thread; with the world checksum after it.
    uint32_t RunCycle();
    // Runs a step of a controller in the local universe's current cycle.
    void Step(BaseController* controller);
    void Select() { game.world().SelectLocalUniverse(); }
    // The region's jump gate, as the definitions name it (restored at the end).
    void SetRegionGate(int region, const ObjId& gate);

    // What the local player queued for the next cycle.
    std::vector<Action*> Outgoing();
    // What the local player sent in the last cycle run.
    std::vector<Action*> Sent();

    // Process-wide hooks of the simulation, as the tests set them.
    static inline bool recording = false;
    static inline int vcrNumber = -1;
    static inline int activity = 0;
    static inline std::vector<int> posted;

private:
    MeleeGame game{1};
    std::vector<std::unique_ptr<MoveableDefinition>> definitions;
    FakeDataController dataPrototype{AI_DO_NOTHING_CONTROLLER_CLASS};
    HumanFighterController fighterPrototype{HUMAN_FIGHTER_CONTROLLER_CLASS};
    PlaybackController playbackPrototype{PLAYBACK_CONTROLLER_CLASS};
    HumanLimitedController limitedPrototype{LIMITED_TEST_CONTROLLER_CLASS};
    PlayerShipControlAction controlPrototype{PLAYER_SHIP_CONTROL_ACTION_TYPE};
    SendableGameEventAction eventPrototype{SENDABLE_GAME_EVENT_ACTION_TYPE};
    JumpgateAction gatePrototype{JUMPGATE_ACTIVATE_ACTION_TYPE};
    DeliverEventAction eventDeliveryPrototype{INTERNAL_GAME_EVENT_ACTION_TYPE};
    std::vector<std::unique_ptr<TestShip>> things;
    struct SavedGate {
        int region;
        bool hasJumpGate;
        ObjId jumpGateId;
    };
    std::vector<SavedGate> savedGates;
};

template <class T>
T* ControllerGame::Make(int exactType, const Vector3d<double>& position, int region) {
    Select();
    MoveableInitialState state;
    state.exactType = exactType;
    state.objectId = Universe().GetExternalId();
    state.transform.SetTranslation(position);
    state.spaceRegionId = region;
    auto thing = std::make_unique<T>(&state);
    T* raw = thing.get();
    things.push_back(std::move(thing));
    Universe().AddLocationPointer(raw->GetId(), raw);
    raw->Move();
    Universe().GetSpaceRegion(region).AddObject(raw);
    Universe().GetSpaceRegion(region).SortLists();
    raw->SetShowsTargetMark();
    raw->SetSelectable();
    return raw;
}

template <class C>
C* ControllerGame::LayOn(AbstractThing* thing, int classType) {
    Select();
    ObjectDatabase::CreateController(classType, thing);
    return dynamic_cast<C*>(thing->GetMyController());
}
