#pragma once
// Actions: self-contained commands that change the world when run on a
// universe. Internal ones are made by the simulation and stay in the program;
// sendable ones carry a player's decisions between the programs of a network
// game and into recordings, as byte records.
//
// Each registered type has one static prototype in the object database's
// registry; an action is made from a parameter record (or, when sendable,
// from a byte record) by its type's prototype, handed to the messenger, run
// once on every universe in the cycle under which it was filed, and deleted
// by the messenger afterwards.
#include <cstdint>

#include "sim/ActionInfo.h"

class LocationThing;
class PlayerUniverse;

// Which family a type belongs to: 23 internal types, 14 sendable types and
// id 6, which has no class.
enum class ActionKind { None, Internal, Sendable };
ActionKind GetActionKind(int type);
// Whether the type has a prototype of its own: every type with a class but
// LAUNCH_ALL_ACTION_TYPE, whose launch-all case can never be made by type.
bool ActionTypeHasPrototype(int type);

class Action {
public:
    // Prototype: registers itself under its type.
    explicit Action(ActionType type);
    // Made from a record: takes the record's type.
    explicit Action(const ActionInfo& info) : type(info.type), runCount(0) {}
    // Made from a byte record: reads the 16-bit type.
    explicit Action(DataBuffer* buffer);
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // The virtual operations in their slot order.
    virtual Action* Create(const ActionInfo& info) const = 0;
    virtual int GetPlayerNum() const = 0;
    virtual ~Action() = default;
    virtual bool Execute(PlayerUniverse* universe) = 0;

    // Runs the action on one universe; once per universe at most.
    bool Run(PlayerUniverse* universe);
    int GetType() const { return type; }
    int GetRunCount() const { return runCount; }

    // Marks a thing the action changed in this cycle (the object check of
    // the verification action leaves such things alone).
    static void MarkChanged(LocationThing* thing);

private:
    int32_t type;
    int8_t runCount;
};

class InternalAction : public Action {
public:
    using Action::Action;
    // A game is saved after a cycle's actions ran, when what they made waits
    // for the next cycle: an internal action that can wait there writes a
    // byte record (the type first, as a sendable one's), and its prototype
    // makes it again from the record. One that cannot makes the save wait
    // for a later cycle.
    virtual bool IsSaveable() const { return false; }
    virtual void WriteSaved(DataBuffer* /*buffer*/) const {}
    virtual InternalAction* CreateSaved(DataBuffer* /*buffer*/) const { return nullptr; }
};

class SendableAction : public Action {
public:
    using Action::Action;
    using Action::Create;
    // Writes the byte record: tagged items, the 16-bit type first. Creating
    // the action from a buffer reads exactly these items back.
    virtual void Write(DataBuffer* buffer) const = 0;
    virtual SendableAction* Create(DataBuffer* buffer) const = 0;

protected:
    // The record's first item, which the buffer constructor reads.
    void WriteType(DataBuffer* buffer) const;
};
