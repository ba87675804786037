/*
 * Supplies things, controllers and actions with just enough behaviour to be created, cloned,
 * written to a buffer and read back, while the things and controllers count some of the calls they
 * receive in public fields. An existing object acts as the prototype: its Clone, Create and
 * CreateFor methods build the new one from a copy, a state record or a buffer. Whatever a Write
 * method puts in a buffer, the matching buffer constructor or Create must take out in the same
 * order.
 */
#pragma once
// Small concrete classes for the object model's tests: a non-located thing,
// a commander, a controller and the add-subordinate action. They register
// only inside an ObjectDatabaseSandbox.
#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"
#include "objects/controllers/BaseController.h"
#include "sim/Action.h"
#include "sim/PlayerUniverse.h"
#include "world/InitialState.h"
#include "world/SuperiorThing.h"

// Base must be constructible from a class type, from a class type with a NonLocationInitialState,
// and from a buffer, and it must be copyable, because the overrides below use these constructors.
template <class Base>
class Counted : public Base {
public:
    explicit Counted(int classType) : Base(classType) {}
    Counted(int classType, const NonLocationInitialState* state) : Base(classType, state) {}
    Counted(const Counted&) = default;
    explicit Counted(DataBuffer* buffer) : Base(buffer) {}

    // The copy takes over the counters too, so a clone starts with the samples and updates of its
    // original and not at zero.
    AbstractThing* Clone() const override { return new Counted(*this); }
    bool RemoveController(BaseController* /*controller*/) override { return false; }
    // Counts and then still runs the base's sampling, whereas Update only counts and leaves the
    // base's version out.
    void Sample() override {
        ++samples;
        Base::Sample();
    }
    void Update() override { ++updates; }
    AbstractThing* CreateFromInitialState(const InitialState* state) const override {
        // The static_cast below checks nothing itself, so the state's real type is asserted first.
        ASSERT(dynamic_cast<const NonLocationInitialState*>(state));
        return new Counted(INVALID_CLASS_TYPE, static_cast<const NonLocationInitialState*>(state));
    }
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new Counted(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new NonLocationInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new NonLocationInitialState; }

    int samples = 0;
    int updates = 0;
};

using TestThing = Counted<NonLocationThing>;

using TestCommander = Counted<SuperiorThing>;

class TestController : public AbstractController {
public:
    explicit TestController(int classType, bool human = false) : AbstractController(classType), human(human) {
        SetSampleFrequency(SAMPLE_EVERY_CYCLE);
    }
    // Clone and the first CreateFor both come here. Only the human flag is carried over from the
    // prototype; the counters begin at zero for the new owner.
    TestController(const TestController& prototype, AbstractThing* owner)
        : AbstractController(prototype, owner), human(prototype.human) {}
    // Reads what Write wrote: the base's part first, then one byte for the flag. The field has no
    // default, so this constructor must set it.
    TestController(AbstractThing* owner, DataBuffer* buffer) : AbstractController(owner, buffer) {
        uint8_t flag = 0;
        buffer->Read(flag);
        human = flag != 0;
    }

    void Enable() override { ++enables; }
    // The base's part must come before the flag, because the buffer constructor hands the buffer
    // to the base first.
    void Write(DataBuffer* buffer) const override {
        AbstractController::Write(buffer);
        buffer->WriteChar(human ? 1 : 0, 1);
    }
    BaseController* Clone(AbstractThing* newOwner) const override { return new TestController(*this, newOwner); }
    void Sample() override { ++samples; }
    PhysicalThing* GetPhysicalOwner() override { return nullptr; }
    bool IsHuman() const override { return human; }
    void HandleGameEvent(GameEvent* /*event*/, const ObjId& /*senderId*/) override { ++events; }
    void ReceiveDirective(Directive* /*directive*/) override {}
    void ReceiveReport(Report* /*report*/) override {}
    void UserHook(int /*first*/, int /*second*/) override {}
    void ProcessUserInput(const GenericInputEvent* /*input*/) override { ++inputs; }
    void BeginUserInput() override { ++begins; }
    void EndUserInput() override { ++ends; }
    void PostAction(Action* /*action*/) override {}
    BaseController* CreateFor(AbstractThing* owner) const override { return new TestController(*this, owner); }
    BaseController* CreateFor(AbstractThing* owner, DataBuffer* buffer) const override {
        return new TestController(owner, buffer);
    }

    bool human;
    int enables = 0, samples = 0, events = 0, inputs = 0, begins = 0, ends = 0;
};

// Enters the subordinate in its superior's table when run.
class TestAddSubordinateAction : public SendableAction {
public:
    // Both ids are null here, so this form serves for calling the Create methods and names no real
    // pair.
    TestAddSubordinateAction() : SendableAction(ADD_SUBORDINATE_ACTION_TYPE), info(nullId, nullId) {}
    // In both initialisers the argument is the parameter, which hides the field of the same name.
    // The field is a copy of it.
    explicit TestAddSubordinateAction(const AddSubordinateInfo& info) : SendableAction(info), info(info) {}

    Action* Create(const ActionInfo& record) const override {
        ASSERT(dynamic_cast<const AddSubordinateInfo*>(&record));
        return new TestAddSubordinateAction(static_cast<const AddSubordinateInfo&>(record));
    }
    // The superior's id is read before the subordinate's, as Write puts them; exchanged, the two
    // ids would swap roles without an error.
    SendableAction* Create(DataBuffer* buffer) const override {
        ObjId superior, subordinate;
        buffer->Read(superior);
        buffer->Read(subordinate);
        return new TestAddSubordinateAction(AddSubordinateInfo(superior, subordinate));
    }
    void Write(DataBuffer* buffer) const override {
        buffer->Write(info.superiorId, 4);
        buffer->Write(info.subordinateId, 4);
    }
    // The action counts as belonging to the player number in the subordinate's id, not the
    // superior's.
    int GetPlayerNum() const override { return info.subordinateId.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override {
        AbstractThing* superior = nullptr;
        ASSERT(universe->GetPointer(info.superiorId, &superior));
        dynamic_cast<SuperiorThing*>(superior)->AddSubordinate(info.subordinateId);
        return true;
    }

    AddSubordinateInfo info;
};

// An internal action, for the sendable checks.
class TestInternalAction : public InternalAction {
public:
    // Made from a bare type or from an info record; Execute reports success without touching the
    // universe.
    explicit TestInternalAction(ActionType type) : InternalAction(type) {}
    explicit TestInternalAction(const ActionInfo& info) : InternalAction(info) {}
    Action* Create(const ActionInfo& record) const override { return new TestInternalAction(record); }
    int GetPlayerNum() const override { return 0; }
    bool Execute(PlayerUniverse* /*universe*/) override { return true; }
};
