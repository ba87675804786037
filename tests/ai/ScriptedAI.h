/*
 * Puts scripted pilots, strategies and tasks in place of the game's own ship AI, so that a test
 * decides what each layer does. Control runs downwards: the pilot installs a strategy, the
 * strategy pushes a task, and the task selects the probe behaviour that steers. Strategies and
 * tasks can be made from a type, a record or a saved buffer, and what Write puts in has to match
 * the constructor that reads it. The scripts, switches and counters are static, hence shared by
 * all instances and left standing between tests until ResetScripts is called.
 */
#pragma once
// A scripted ship AI for the tests, one class per layer:
//  - ScriptTask flies its ship by the probe behaviour for a number of cycles
//    given in its record, and completes with it;
//  - StatusTask answers statuses from a script (for the strategy's rules);
//  - ScriptStrategy stacks script tasks whose length it draws from the
//    pilot's generator, and every eighth pass targets the nearest other
//    object of the pilot's nearby lists (or drops its target);
//  - ScriptPilot installs the script strategy when it has none.
// PrototypeSlot takes a registry slot for a test's prototype and gives the
// program's own back at the end.
#include <deque>
#include <memory>

#include "ai/AIPhysicalController.h"
#include "ai/AIStrategy.h"
#include "ai/AITask.h"
#include "ai/behaviors/AIBehaviorRecords.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "objects/Ship.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"

template <class T>
class PrototypeSlot {
public:
    // The slot is empty once this has run, and the pointer that was in it is kept for the
    // destructor. Nothing in this class deletes a prototype, so a test's own one stays the test's
    // to destroy.
    explicit PrototypeSlot(int type) : type(type), previous(Replace(type, nullptr)) {}
    ~PrototypeSlot() { Replace(type, previous); }
    PrototypeSlot(const PrototypeSlot&) = delete;
    PrototypeSlot& operator=(const PrototypeSlot&) = delete;

private:
    // Picks the registry at compile time by the exact type T. Give the layer's base class, not a
    // scripted subclass: PrototypeSlot<ScriptTask> would fall through to the controller branch and
    // fail to compile.
    static T* Replace(int type, T* proto) {
        if constexpr (std::is_same_v<T, AIStrategy>)
            return ObjectDatabaseTestAccess::ReplaceStrategy(type, proto);
        else if constexpr (std::is_same_v<T, AITask>)
            return ObjectDatabaseTestAccess::ReplaceTask(type, proto);
        else
            return ObjectDatabaseTestAccess::ReplaceController(type, proto);
    }
    int type;
    T* previous;
};

// The record always carries AI_TEST_TASK as its type, so it fits only a prototype registered under
// that type. cycles becomes the lifetime of the behaviour the task selects.
struct ScriptTaskData : AITaskData {
    ScriptTaskData(int32_t cycles, double throttle = 0.8) : AITaskData(AI_TEST_TASK), cycles(cycles), throttle(throttle) {}
    int32_t cycles;
    double throttle;
};

class ScriptTask : public AITask {
public:
    explicit ScriptTask(int type) : AITask(type) {}
    explicit ScriptTask(const ScriptTaskData* data) : AITask(data), cycles(data->cycles), throttle(data->throttle) {}
    ScriptTask(const ScriptTask&) = default;
    // Reads in the order Write uses: base part, cycles, throttle. A field added to one has to be
    // added to the other at the same place, or everything after it in the save is misread.
    explicit ScriptTask(DataBuffer* buffer) : AITask(buffer) {
        buffer->Read(cycles);
        buffer->Read(throttle);
    }

    void Write(DataBuffer* buffer) const override {
        WriteBase(buffer);
        buffer->Write(cycles, 4);
        buffer->WriteData(&throttle, sizeof throttle);
    }
    AITask* Clone() const override { return new ScriptTask(*this); }
    bool IsValid(AIPhysicalController*) override { return true; }
    bool CompletesWithBehavior(AIPhysicalController*) override { return true; }
    // The task's length is handed to the behaviour as its lifetime, so the task keeps no countdown
    // of its own. The result reports whether a behaviour was really installed.
    bool SelectBehavior(AIPhysicalController* controller) override {
        AITestBehaviorData data(throttle, controller);
        data.lifetime = cycles;
        ChangeBehavior(controller, AI_TEST_BEHAVIOR_CATEGORY, data);
        return CurrentBehavior() != nullptr;
    }
    AITask* CreateFromData(const AITaskData* data) const override {
        auto* record = dynamic_cast<const ScriptTaskData*>(data);
        // A record of another class gives null here, and the constructor below would dereference
        // it; the assertion names the mismatch first.
        ASSERT_AS(record, "dynamic_cast<const ScriptTaskData*>(data)");
        return new ScriptTask(record);
    }
    AITask* CreateFromBuffer(DataBuffer* buffer) const override { return new ScriptTask(buffer); }

    int32_t cycles = 0;
    double throttle = 0.8;
};

// Answers the statuses of its script, then keeps running; invalid when told.
class StatusTask : public AITask {
public:
    // The statuses still to be given, next one at the front. All status tasks draw from this one
    // queue, so two live tasks would share out its entries between them.
    inline static std::deque<int> script;
    inline static int runs = 0;

    explicit StatusTask(int type) : AITask(type) {}
    explicit StatusTask(const AITaskData* data) : AITask(data) {}
    StatusTask(const StatusTask&) = default;
    explicit StatusTask(DataBuffer* buffer) : AITask(buffer) {
        uint8_t v = 0;
        buffer->Read(v);
        valid = v != 0;
    }
    void Write(DataBuffer* buffer) const override {
        WriteBase(buffer);
        buffer->WriteChar(valid ? 1 : 0, 1);
    }
    AITask* Clone() const override { return new StatusTask(*this); }
    // Replaces the base's Execute, so no behaviour is looked for. With two statuses queued, the
    // first two calls return them in order and the third returns TASK_RUNNING; runs counts all
    // three.
    int Execute(AIPhysicalController*) override {
        ++runs;
        if (script.empty())
            return TASK_RUNNING;
        const int status = script.front();
        script.pop_front();
        return status;
    }
    bool IsValid(AIPhysicalController*) override { return valid; }
    bool SelectBehavior(AIPhysicalController*) override { return false; }
    AITask* CreateFromData(const AITaskData* data) const override { return new StatusTask(data); }
    AITask* CreateFromBuffer(DataBuffer* buffer) const override { return new StatusTask(buffer); }

    bool valid = true;
};

class ScriptStrategy : public AIStrategy {
public:
    static constexpr int RETARGET_EVERY = 8;
    // What SelectTask pushes: script tasks (of drawn length) or status tasks.
    inline static bool statusTasks = false;
    inline static bool canSelect = true;
    inline static int selections = 0;

    explicit ScriptStrategy(int type) : AIStrategy(type) {}
    explicit ScriptStrategy(const AIStrategyData* data) : AIStrategy(data) {}
    ScriptStrategy(const ScriptStrategy&) = default;
    explicit ScriptStrategy(DataBuffer* buffer) : AIStrategy(buffer) { buffer->Read(passes); }

    void Write(DataBuffer* buffer) const override {
        WriteBase(buffer);
        buffer->Write(passes, 4);
    }
    AIStrategy* Clone() const override { return new ScriptStrategy(*this); }
    // The base runs its tasks first and its status is returned whatever the retargeting does. The
    // pass is counted before AllowedToTarget is asked, so a refused eighth pass is skipped, not
    // postponed: the next chance comes at pass 16. With statusTasks set, passes stands still.
    int Execute(AIPhysicalController* controller) override {
        const int status = AIStrategy::Execute(controller);
        // Under a person's controller the pilot may not target.
        if (!statusTasks && ++passes % RETARGET_EVERY == 0 && controller->AllowedToTarget()) {
            // The lists are refreshed first, since NearestShip only walks what they hold.
            controller->UpdateNearbyObjects();
            if (const ObjId ship = NearestShip(controller); ship != nullId)
                SetTarget(ship, controller);
            else
                ClearTarget(controller);
        }
        return status;
    }
    bool IsValid(AIPhysicalController*) override { return true; }
    // Counts the request before canSelect can refuse it, so selections includes the refused ones.
    bool SelectTask(AIPhysicalController* controller) override {
        ++selections;
        if (!canSelect)
            return false;
        if (statusTasks) {
            AITaskData data(AI_TEST_BEHAVIOR_TASK);
            return PushTask(AI_TEST_BEHAVIOR_TASK, &data);
        }
        // Drawing from the pilot's own generator ties the task lengths to that generator's state,
        // so a repeated run needs the same state to get the same lengths.
        const ScriptTaskData data(controller->Random().RandomInt(10, 40));
        return PushTask(AI_TEST_TASK, &data);
    }
    AIStrategy* CreateFromData(const AIStrategyData* data) const override { return new ScriptStrategy(data); }
    AIStrategy* CreateFromBuffer(DataBuffer* buffer) const override { return new ScriptStrategy(buffer); }

    // The first ship of the pilot's nearby objects, or none.
    static ObjId NearestShip(AIPhysicalController* controller) {
        NearbyList& all = controller->GetNearbyObjectsInterface().GetAllNearby();
        // Index 0 marks the end of the list. Entries that do not resolve to a ship are passed
        // over, and the list's order decides, as no distance is measured here.
        for (uint16_t i = all.GetFirst(); i != 0; i = all.GetNext(i)) {
            Ship* ship = nullptr;
            if (TheCurrentUniverse().GetTypedPointer(all.GetItem(i).id, &ship) && ship)
                return ship->GetId();
        }
        return nullId;
    }

    // Saved with the strategy so that a restored one retargets on the same pass as the one that
    // was saved.
    int32_t passes = 0;
};

// A strategy that answers the statuses of its script.
class StatusStrategy : public ScriptStrategy {
public:
    inline static std::deque<int> script;

    using ScriptStrategy::ScriptStrategy;
    StatusStrategy(const StatusStrategy&) = default;
    AIStrategy* Clone() const override { return new StatusStrategy(*this); }
    // Bypasses the inherited Execute altogether: no task is selected and passes does not advance.
    int Execute(AIPhysicalController*) override {
        if (script.empty())
            return STRATEGY_RUNNING;
        const int status = script.front();
        script.pop_front();
        return status;
    }
    // This and the buffer version are overridden as well, because the inherited ones would make a
    // plain ScriptStrategy that ignores this script.
    AIStrategy* CreateFromData(const AIStrategyData* data) const override { return new StatusStrategy(data); }
    AIStrategy* CreateFromBuffer(DataBuffer* buffer) const override { return new StatusStrategy(buffer); }
};

class ScriptPilot : public AIPhysicalController {
public:
    // The strategy type SelectStrategy installs, and whether it may.
    inline static int strategyType = AI_TEST_STRATEGY;
    inline static bool mayInstall = true;
    inline static int selections = 0;

    explicit ScriptPilot(int classType) : AIPhysicalController(classType) {
        SetSampleFrequency(SAMPLE_EVERY_2_CYCLES);
    }
    ScriptPilot(const ScriptPilot& prototype, AbstractThing* owner) : AIPhysicalController(prototype, owner) {}
    // The tag tells a copy of a live pilot from a new pilot made after a prototype; without it
    // both constructors would have the same parameters. Clone takes this one, CreateFor the other.
    ScriptPilot(const ScriptPilot& source, AbstractThing* owner, CopyTag) : AIPhysicalController(source, owner, COPY) {}
    ScriptPilot(AbstractThing* owner, DataBuffer* buffer) : AIPhysicalController(owner, buffer) {}

    BaseController* Clone(AbstractThing* owner) const override { return new ScriptPilot(*this, owner, COPY); }
    BaseController* CreateFor(AbstractThing* owner) const override { return new ScriptPilot(*this, owner); }
    BaseController* CreateFor(AbstractThing* owner, DataBuffer* buffer) const override {
        return new ScriptPilot(owner, buffer);
    }
    void UserHook(int, int) override {}
    // The attempt is counted even when mayInstall refuses it. Success is judged by whether a
    // strategy is in place after the change.
    bool SelectStrategy() override {
        ++selections;
        if (!mayInstall)
            return false;
        const AIStrategyData data(strategyType);
        ChangeStrategy(strategyType, &data);
        return CurrentStrategy() != nullptr;
    }
    bool StrategyIsValid() override { return CurrentStrategy() && CurrentStrategy()->IsValid(this); }

    // Call this around each test that uses the scripts, since a leftover status or switch would
    // otherwise steer the next test.
    static void ResetScripts() {
        strategyType = AI_TEST_STRATEGY;
        mayInstall = true;
        selections = 0;
        ScriptStrategy::statusTasks = false;
        ScriptStrategy::canSelect = true;
        ScriptStrategy::selections = 0;
        StatusStrategy::script.clear();
        StatusTask::script.clear();
        StatusTask::runs = 0;
    }
};
