#pragma once
// Actions: self-contained commands that change the world when run on a
// universe; internal ones stay in the program, sendable ones travel between
// the programs of a network game.
//
// Stand-in: the least the object model needs (the base classes with their
// virtual operations, registration of prototypes and the run count). The
// actions issue completes it and adds the action classes.
#include <cstdint>

#include "sim/ActionInfo.h"

class PlayerUniverse;

class Action {
public:
    // Prototype: registers itself under its type.
    explicit Action(ActionType type);
    explicit Action(const ActionInfo& info) : type(info.type), runCount(0) {}
    explicit Action(DataBuffer* buffer);
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // The virtual operations in their slot order.
    virtual Action* Create(const ActionInfo& info) const = 0;
    virtual int GetPlayerNum() const = 0;
    virtual ~Action() = default;
    virtual bool Execute(PlayerUniverse* universe) = 0;

    bool Run(PlayerUniverse* universe);
    int GetType() const { return type; }
    int GetRunCount() const { return runCount; }

private:
    int32_t type;
    int8_t runCount;
};

class InternalAction : public Action {
public:
    using Action::Action;
};

class SendableAction : public Action {
public:
    using Action::Action;
    using Action::Create;
    virtual void Write(DataBuffer* buffer) const = 0;
    virtual SendableAction* Create(DataBuffer* buffer) const = 0;
};
