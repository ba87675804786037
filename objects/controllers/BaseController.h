#pragma once
// Controllers drive things: every thing that acts on its own has one, made
// from its class's registered prototype. A controller runs its step in the
// cycles the program-wide sample schedule gives it, takes the thing's events,
// orders and user input, and sends directives and reports up and down the
// command hierarchy as actions.
//
// AbstractController is the base of the controllers of non-located things; it
// may wrap an inner controller, which it owns, and runs its step in four
// phases.
#include <cstdint>

#include "world/ObjId.h"

class AbstractThing;
class Action;
class DataBuffer;
class Directive;
class GameEvent;
struct GenericInputEvent;
class Goal;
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

// The names of the classes, in the order of their values.
const char* GetControllerClassName(int type);

// How often a controller runs: every 1, 2, 5 or 20 cycles.
enum SampleFrequency {
    INVALID_SAMPLE_FREQUENCY = -1,
    SAMPLE_EVERY_CYCLE = 0,
    SAMPLE_EVERY_2_CYCLES = 1,
    SAMPLE_EVERY_5_CYCLES = 2,
    SAMPLE_EVERY_20_CYCLES = 3,
    NUMBER_OF_SAMPLE_FREQUENCIES = 4
};

class BaseController {
public:
    static constexpr int SAMPLE_PERIODS[NUMBER_OF_SAMPLE_FREQUENCIES] = {1, 2, 5, 20};
    static constexpr int MAX_SAMPLE_PERIOD = 20;
    // Selects the constructor that copies a controller for another owner.
    struct CopyTag {};
    static constexpr CopyTag COPY{};

    // Prototype: registers itself under its class type.
    explicit BaseController(int classType);
    // For an owner, made from the prototype: takes the least-used slot of its
    // frequency.
    BaseController(const BaseController& prototype, AbstractThing* owner);
    // A copy for another owner: keeps the source's slot without counting it.
    BaseController(const BaseController& source, AbstractThing* owner, CopyTag);
    // Read from a saved record (class type, sample frequency, sample slot,
    // owner id). The restored schedule counts its slot.
    BaseController(AbstractThing* owner, DataBuffer* buffer);
    BaseController& operator=(const BaseController&) = delete;

    // The virtual operations in their slot order.
    virtual ~BaseController();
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

    // Runs Sample in the cycles of the controller's slot.
    void Update();
    bool TimeToSample() const;

    int GetClassType() const { return classType; }
    int GetSampleFrequency() const { return mySampleFrequency; }
    int GetSampleSlot() const { return sampleSlot; }
    void SetSampleFrequency(int frequency) { mySampleFrequency = frequency; }
    // Whether the schedule counts this controller's slot.
    bool HoldsSampleSlot() const { return holdsSlot; }

    // The owner, looked up in the current universe when not cached.
    AbstractThing* GetOwner();
    ObjId GetOwnerId() const { return ownerId; }
    // Moves the controller to another owner (the player switching ships).
    void SetOwner(const ObjId& id);

    // The goals the owner's superior holds for the owner: those of the
    // superior's subordinate entry at the owner's subordinate index. 0 and
    // null when the owner or its superior is not in the current universe, or
    // the index lies outside the superior's table.
    int GetCurrentNumGoals();
    const Goal* GetCurrentGoal(int index);

    // Orders down and reports up the command hierarchy, as actions that run
    // in every universe.
    void SendDirective(Directive* _directive, const ObjId& _toId);
    void SendReport(Report* _report);

    // The program-wide schedule, shared by every universe's controllers.
    static void AdvanceSamplePhases();
    static void WriteSampleSchedule(DataBuffer* buffer);
    // False (schedule unchanged) when the record is not a schedule's.
    static bool ReadSampleSchedule(DataBuffer* buffer);
    // Phases 0 and no slot taken: a new game on every program.
    static void ResetSampleSchedule();
    static int GetSamplePhase(int frequency);
    static int GetSlotCount(int frequency, int slot);

protected:
    // The record's base part; each class appends its own fields.
    void WriteBase(DataBuffer* buffer) const;

private:
    void AssignSampleSlot();

    int32_t classType;
    int32_t mySampleFrequency;
    int32_t sampleSlot;
    AbstractThing* owner;
    ObjId ownerId;
    bool holdsSlot = false;

    static int currentPhase[NUMBER_OF_SAMPLE_FREQUENCIES];
    static int slotCounts[NUMBER_OF_SAMPLE_FREQUENCIES][MAX_SAMPLE_PERIOD];
};

// The base of controllers of non-located things. It owns its inner
// controller: deleting a controller deletes the chain below it, and code that
// takes a controller out of a chain clears its inner controller first.
class AbstractController : public BaseController {
public:
    explicit AbstractController(int classType) : BaseController(classType) {}
    AbstractController(const AbstractController& prototype, AbstractThing* owner)
        : BaseController(prototype, owner) {}
    // A copy for another owner, with a copy of the inner controller.
    AbstractController(const AbstractController& source, AbstractThing* owner, CopyTag);
    AbstractController(AbstractThing* owner, DataBuffer* buffer);
    ~AbstractController() override;

    // The inner controller of a record, made by its registered class. The
    // class type comes from the record: one no program registers refuses it
    // (an error on a checked buffer, an assertion otherwise).
    static BaseController* ReadInner(AbstractThing* owner, DataBuffer* buffer);

    void Write(DataBuffer* buffer) const override;
    void Sample() override;
    PhysicalThing* GetPhysicalOwner() override;
    void HandleGameEvent(GameEvent* event, const ObjId& senderId) override;
    void ReceiveDirective(Directive* directive) override;
    void ReceiveReport(Report* report) override;
    void UserHook(int /*first*/, int /*second*/) override {}
    void ProcessUserInput(const GenericInputEvent* /*input*/) override {}
    void BeginUserInput() override {}
    void EndUserInput() override {}

    virtual BaseController* FindDataController();
    virtual BaseController* GetDataController() { return FindDataController(); }
    // The four phases of a step; empty unless a class gives them a body.
    virtual void PreThink() {}
    virtual void Think() {}
    virtual void PostThink() {}
    virtual void UpdateData() {}
    virtual void HandleMetaDirective(Directive* /*directive*/) {}
    virtual void SendQueuedReports() {}

    BaseController* GetInnerController() const { return inner; }
    // Links a controller below this one; the caller unlinks the previous one.
    void SetInnerController(BaseController* controller) { inner = controller; }
    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool on = true) { enabled = on; }

protected:
    // Read from a record that goes on with a layout of the subclass's own
    // after the base part.
    struct BasePartOnly {};
    AbstractController(AbstractThing* owner, DataBuffer* buffer, BasePartOnly) : BaseController(owner, buffer) {}
    void SetInner(BaseController* controller) { inner = controller; }
    void PreThinkInner();
    void ThinkInner();
    void PostThinkInner();

private:
    AbstractController* InnerAbstract() const;

    BaseController* inner = nullptr;
    bool enabled = true;
};

// A wrapper that adds nothing but its constructors; never made itself.
class AbstractDecoratorController : public AbstractController {
public:
    using AbstractController::AbstractController;
    ~AbstractDecoratorController() override = default;
    void WriteDecorator(DataBuffer* buffer) const { AbstractController::Write(buffer); }
};
