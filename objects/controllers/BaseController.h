#pragma once
// Controllers drive things: a thing's controller chain samples it every cycle
// on the controller's schedule and takes its events, orders and user input.
//
// Stand-in: the least the object model needs (the class types, the virtual
// operations in their slot order, prototype registration, the saved record's
// base part, and the inner controller of AbstractController). The
// controllers issue completes both classes and adds the sample schedule.
#include <cstdint>

#include "world/ObjId.h"

class AbstractThing;
class Action;
class DataBuffer;
class Directive;
class GameEvent;
struct GenericInputEvent;
class PhysicalThing;
class Report;

enum ControllerClassType {
    INVALID_CONTROLLER_CLASS_TYPE = -1,
    AI_DO_NOTHING_CONTROLLER_CLASS = 0,
    AI_FIGHTER_CONTROLLER_CLASS,
    AI_TRANSPORT_CONTROLLER_CLASS,
    AI_CAPITAL_SHIP_CONTROLLER_CLASS,
    AI_MISSILE_CONTROLLER_CLASS,
    AI_FORMATION_CONTROLLER_CLASS,
    AI_SQUADRON_CONTROLLER_CLASS,
    AI_CAPTAIN_CONTROLLER_CLASS,
    AI_TASKGROUP_CONTROLLER_CLASS,
    AI_BATTLEGROUP_CONTROLLER_CLASS,
    AI_FACTION_CONTROLLER_CLASS,
    AI_SINGLEPLAYER_STORY_CONTROLLER_CLASS,
    AI_FIGHTER_TEST_CONTROLLER_CLASS,
    AI_CAPITAL_TEST_CONTROLLER_CLASS,
    AI_TEST_STRATEGY_CONTROLLER_CLASS,
    AI_TEST_TASK_CONTROLLER_CLASS,
    AI_TEST_BEHAVIOR_CONTROLLER_CLASS,
    AI_FIGHTER_PATROL_LOOP_CONTROLLER_CLASS,
    AI_FIGHTER_RANDOM_NAV_CONTROLLER_CLASS,
    AI_FIGHTER_JITTERBUG_NAV_CONTROLLER_CLASS,
    AI_DEMO_PATROL_LOOP_CONTROLLER_CLASS,
    AI_DEMO_RESPONSE_PATROL_CONTROLLER_CLASS,
    AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS,
    AI_DEMO_FTR_RESPONSE_PATROL_CONTROLLER_CLASS,
    HUMAN_FIGHTER_CONTROLLER_CLASS,
    REMOTE_FIGHTER_CONTROLLER_CLASS,
    HUMAN_CAPITAL_CONTROLLER_CLASS,
    REMOTE_CAPITAL_CONTROLLER_CLASS,
    VORTEX_CONTROLLER_CLASS,
    PLAYBACK_CONTROLLER_CLASS,
    LIMITED_TEST_CONTROLLER_CLASS,
    NUMBER_OF_CONTROLLER_CLASS_TYPES
};

class BaseController {
public:
    // Prototype: registers itself under its class type.
    explicit BaseController(int classType);
    // For an owner, made from the prototype.
    BaseController(const BaseController& prototype, AbstractThing* owner);
    // Read from a saved record (the base part: class type, sample frequency,
    // sample slot, owner id).
    BaseController(AbstractThing* owner, DataBuffer* buffer);
    BaseController& operator=(const BaseController&) = delete;

    // The virtual operations in their slot order.
    virtual ~BaseController() = default;
    virtual void Enable() = 0;
    virtual void Write(DataBuffer* buffer) const = 0;
    virtual BaseController* Clone(AbstractThing* newOwner) const = 0;
    virtual void Sample() {}
    virtual PhysicalThing* GetPhysicalOwner() = 0;
    virtual bool IsHuman() const { return false; }
    virtual bool IsAI() const { return false; }
    virtual void HandleGameEvent(GameEvent* event, const ObjId& senderId) = 0;
    virtual void ReceiveDirective(Directive* directive) = 0;
    virtual void ReceiveReport(Report* report) = 0;
    virtual void UserHook(int first, int second) = 0;
    virtual void ProcessUserInput(const GenericInputEvent* input) = 0;
    virtual void BeginUserInput() = 0;
    virtual void EndUserInput() = 0;
    virtual void PostAction(Action* action) = 0;
    virtual BaseController* CreateFor(AbstractThing* owner) const = 0;
    virtual BaseController* CreateFor(AbstractThing* owner, DataBuffer* buffer) const = 0;

    // Runs the controller's step in the cycles of its sampling phase (every
    // cycle until the schedule exists).
    void Update() { Sample(); }

    int GetClassType() const { return classType; }
    AbstractThing* GetOwner() const { return owner; }
    const ObjId& GetOwnerId() const { return ownerId; }

private:
    int32_t classType;
    int32_t mySampleFrequency;
    int32_t sampleSlot;
    AbstractThing* owner;
    ObjId ownerId;
};

class AbstractController : public BaseController {
public:
    using BaseController::BaseController;

    BaseController* GetInnerController() const { return inner; }
    void SetInnerController(BaseController* controller) { inner = controller; }

private:
    BaseController* inner = nullptr;
};
