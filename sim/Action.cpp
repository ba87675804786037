/*
 * Classifies action types by a table and holds what all actions share: registering prototypes,
 * carrying the type through a byte buffer and counting runs.
 */
#include "sim/Action.h"

#include "foundation/DataBuffer.h"
#include "sim/Multiverse.h"
#include "world/LocationThing.h"
#include "world/ObjectDatabase.h"

namespace {

// The family of each type, by id.
constexpr ActionKind I = ActionKind::Internal;
constexpr ActionKind S = ActionKind::Sendable;
// Indexed by type id, so the order matters; an entry left off the end would silently become None,
// the enum's zero value.
constexpr ActionKind ACTION_KINDS[NUMBER_OF_ACTION_TYPES] = {
    I, I, I, I, I, I, ActionKind::None, S, S, S, //  0 ..  9
    S, I, I, I, I, I, S, S, I, S,                // 10 .. 19
    S, S, S, S, I, I, I, I, S, S,                // 20 .. 29
    I, I, S, I, I, I, I, I, I,                   // 30 .. 38
};

} // namespace

ActionKind GetActionKind(int type) {
    if (type <= INVALID_ACTION_TYPE || type >= NUMBER_OF_ACTION_TYPES)
        return ActionKind::None;
    return ACTION_KINDS[type];
}

bool ActionTypeHasPrototype(int type) {
    return GetActionKind(type) != ActionKind::None && type != LAUNCH_ALL_ACTION_TYPE;
}

// The derived part is not yet constructed when the pointer is registered, so no virtual operation
// may be called on it during registration.
Action::Action(ActionType type) : type(type), runCount(0) { ObjectDatabase::RegisterAction(type, this); }

Action::Action(DataBuffer* buffer) : runCount(0) {
    uint16_t storedType = 0;
    buffer->Read(storedType);
    type = storedType;
}

bool Action::Run(PlayerUniverse* universe) {
    // Counted before Execute, so a run that returns false counts too.
    runCount += 1;
    ASSERT(runCount <= TheMultiverse().UniverseCount());
    return Execute(universe);
}

void Action::MarkChanged(LocationThing* thing) { thing->SetChanged(); }

void SendableAction::WriteType(DataBuffer* buffer) const {
    // Must stay 16 bits wide, as the buffer constructor reads it back at that width.
    const uint16_t storedType = uint16_t(GetType());
    buffer->WriteData(&storedType, sizeof storedType);
}
