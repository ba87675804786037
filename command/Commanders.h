#pragma once
// The commanders of the command hierarchy: story, faction, battle group,
// task group, captain and squadron (the formation, which has slots of its
// own, is in Formation.h). Each is a SuperiorThing with nothing of its own:
// its creation record, its definition (whose subordinate class gives the
// tree its shape: story, faction, battle group, task group, captain,
// squadron, formation, fighter) and its prototype.
//
// What a commander does lies in the AI controller it creates for itself when
// it is made from a creation record (the story only in a game that is not
// networked, since missions run in single-player games only). A controller
// class without a registered prototype is not created: the commander then
// simply has no controller. A commander read from a saved state gets its
// controller from its record.
#include "foundation/AssertAs.h"
#include "objects/controllers/BaseController.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"
#include "world/SuperiorThing.h"

constexpr int SQUADRON_EXACT_TYPE = 132;
constexpr int FORMATION_EXACT_TYPE = 133;
constexpr int FACTION_EXACT_TYPE = 137;
constexpr int BATTLE_GROUP_EXACT_TYPE = 138;
constexpr int TASK_GROUP_EXACT_TYPE = 139;
constexpr int CAPTAIN_EXACT_TYPE = 140;
constexpr int STORY_EXACT_TYPE = 141;

// Enters a commander made from a creation record into the current universe.
void EnterCommander(NonLocationThing* commander);

// A commander class of the family: Self is the class, State its creation
// record. Self names the two checks of its record's class as CREATE_CHECK
// and STATE_CHECK.
template <class Self, class State>
class CommanderThing : public SuperiorThing {
public:
    // Prototype.
    explicit CommanderThing(int classType) : SuperiorThing(classType) {}
    explicit CommanderThing(const State* state) : SuperiorThing(INVALID_CLASS_TYPE, state) {}
    CommanderThing(const CommanderThing&) = default;
    explicit CommanderThing(DataBuffer* buffer) : SuperiorThing(buffer) {}

    // ---- Overrides, in slot order. ----
    AbstractThing* Clone() const override { return new Self(static_cast<const Self&>(*this)); }
    void GetInitialState(InitialState* state) const override {
        ASSERT_AS(dynamic_cast<State*>(state), Self::STATE_CHECK);
        SuperiorThing::GetInitialState(state);
    }
    bool RemoveController(BaseController* /*controller*/) override { return true; }
    AbstractThing* CreateFromInitialState(const InitialState* info) const override {
        const auto* state = dynamic_cast<const State*>(info);
        ASSERT_AS(state, Self::CREATE_CHECK);
        ASSERT(state);
        if (state == nullptr)
            return nullptr;
        auto* made = new Self(state);
        // Created once the commander is whole, so the controller may look at it.
        if (Self::WantsController() && ObjectDatabase::HasControllerClass(Self::CONTROLLER_CLASS))
            ObjectDatabase::CreateController(Self::CONTROLLER_CLASS, made);
        made->ApplyDefinition();
        if (state->addToUniverse)
            EnterCommander(made);
        return made;
    }
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new Self(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override { return new State(buffer); }
    InitialState* CreateInitialState() const override { return new State; }

    // Every commander but the story always wants its controller.
    static bool WantsController() { return true; }
};

// ---- Creation records: the commander's record, nothing of their own. ----

class StoryInitialState : public SuperiorInitialState {
public:
    StoryInitialState() = default;
    StoryInitialState(const StoryInitialState& other) = default;
    explicit StoryInitialState(DataBuffer* buffer) : SuperiorInitialState(buffer) {}
    InitialState* Clone() const override { return new StoryInitialState(*this); }
};

class FactionInitialState : public SuperiorInitialState {
public:
    FactionInitialState() = default;
    FactionInitialState(const FactionInitialState& other) = default;
    explicit FactionInitialState(DataBuffer* buffer) : SuperiorInitialState(buffer) {}
    InitialState* Clone() const override { return new FactionInitialState(*this); }
};

class BattleGroupInitialState : public SuperiorInitialState {
public:
    BattleGroupInitialState() = default;
    BattleGroupInitialState(const BattleGroupInitialState& other) = default;
    explicit BattleGroupInitialState(DataBuffer* buffer) : SuperiorInitialState(buffer) {}
    InitialState* Clone() const override { return new BattleGroupInitialState(*this); }
};

class TaskGroupInitialState : public SuperiorInitialState {
public:
    TaskGroupInitialState() = default;
    TaskGroupInitialState(const TaskGroupInitialState& other) = default;
    explicit TaskGroupInitialState(DataBuffer* buffer) : SuperiorInitialState(buffer) {}
    InitialState* Clone() const override { return new TaskGroupInitialState(*this); }
};

class CaptainInitialState : public SuperiorInitialState {
public:
    CaptainInitialState() = default;
    CaptainInitialState(const CaptainInitialState& other) = default;
    explicit CaptainInitialState(DataBuffer* buffer) : SuperiorInitialState(buffer) {}
    InitialState* Clone() const override { return new CaptainInitialState(*this); }
};

class SquadronInitialState : public SuperiorInitialState {
public:
    SquadronInitialState() = default;
    SquadronInitialState(const SquadronInitialState& other) = default;
    explicit SquadronInitialState(DataBuffer* buffer) : SuperiorInitialState(buffer) {}
    InitialState* Clone() const override { return new SquadronInitialState(*this); }
};

// ---- Definitions: the commander's definition, nothing of their own. ----

class StoryDefinition : public SuperiorDefinition {
public:
    using SuperiorDefinition::SuperiorDefinition;
};

class FactionDefinition : public SuperiorDefinition {
public:
    using SuperiorDefinition::SuperiorDefinition;
};

class BattleGroupDefinition : public SuperiorDefinition {
public:
    using SuperiorDefinition::SuperiorDefinition;
};

class TaskGroupDefinition : public SuperiorDefinition {
public:
    using SuperiorDefinition::SuperiorDefinition;
};

class CaptainDefinition : public SuperiorDefinition {
public:
    using SuperiorDefinition::SuperiorDefinition;
};

class SquadronDefinition : public SuperiorDefinition {
public:
    using SuperiorDefinition::SuperiorDefinition;
};

// ---- The commanders. ----

class Story : public CommanderThing<Story, StoryInitialState> {
public:
    static constexpr const char* CREATE_CHECK = "dynamic_cast<const StoryInitialState*>(info)";
    static constexpr const char* STATE_CHECK = "dynamic_cast<StoryInitialState*>(state)";
    static constexpr int CONTROLLER_CLASS = AI_SINGLEPLAYER_STORY_CONTROLLER_CLASS;
    // Missions run in single-player games only.
    static bool WantsController();
    using CommanderThing::CommanderThing;
};

class Faction : public CommanderThing<Faction, FactionInitialState> {
public:
    static constexpr const char* CREATE_CHECK = "dynamic_cast<const FactionInitialState*>(info)";
    static constexpr const char* STATE_CHECK = "dynamic_cast<FactionInitialState*>(state)";
    static constexpr int CONTROLLER_CLASS = AI_FACTION_CONTROLLER_CLASS;
    using CommanderThing::CommanderThing;
};

class BattleGroup : public CommanderThing<BattleGroup, BattleGroupInitialState> {
public:
    static constexpr const char* CREATE_CHECK = "dynamic_cast<const BattleGroupInitialState*>(info)";
    static constexpr const char* STATE_CHECK = "dynamic_cast<BattleGroupInitialState*>(state)";
    static constexpr int CONTROLLER_CLASS = AI_BATTLEGROUP_CONTROLLER_CLASS;
    using CommanderThing::CommanderThing;
};

class TaskGroup : public CommanderThing<TaskGroup, TaskGroupInitialState> {
public:
    static constexpr const char* CREATE_CHECK = "dynamic_cast<const TaskGroupInitialState*>(info)";
    static constexpr const char* STATE_CHECK = "dynamic_cast<TaskGroupInitialState*>(state)";
    static constexpr int CONTROLLER_CLASS = AI_TASKGROUP_CONTROLLER_CLASS;
    using CommanderThing::CommanderThing;
};

// A captain commands the central station, capital ships and squadrons,
// whatever its definition's subordinate class says.
class Captain : public CommanderThing<Captain, CaptainInitialState> {
public:
    static constexpr const char* CREATE_CHECK = "dynamic_cast<const CaptainInitialState*>(info)";
    static constexpr const char* STATE_CHECK = "dynamic_cast<CaptainInitialState*>(state)";
    static constexpr int CONTROLLER_CLASS = AI_CAPTAIN_CONTROLLER_CLASS;
    using CommanderThing::CommanderThing;

    bool IsValidSubordinate(const AbstractThing* _abstractThing) const override;
};

class Squadron : public CommanderThing<Squadron, SquadronInitialState> {
public:
    static constexpr const char* CREATE_CHECK = "dynamic_cast<const SquadronInitialState*>(info)";
    static constexpr const char* STATE_CHECK = "dynamic_cast<SquadronInitialState*>(state)";
    static constexpr int CONTROLLER_CLASS = AI_SQUADRON_CONTROLLER_CLASS;
    using CommanderThing::CommanderThing;
};
