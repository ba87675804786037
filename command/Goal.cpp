#include "command/Goal.h"

#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"

GoalCreator* Goal::registeredCreators[NUMBER_OF_GOAL_TYPES] = {};

namespace {

// A goal type read from a saved state or a peer: refused when no creator
// can read it, asserted for our own records.
int CheckedType(DataBuffer* buffer, int type, GoalCreator* const* creators) {
    const bool known = type > INVALID_GOAL_TYPE && type < NUMBER_OF_GOAL_TYPES && creators[type];
    if (!known && buffer->IsChecked())
        throw DataBufferError("a goal of a type without a creator");
    ASSERT(type > INVALID_GOAL_TYPE && type < NUMBER_OF_GOAL_TYPES);
    ASSERT(creators[type]);
    return type;
}

GoalCreatorTemplate<SquadronGoal, SquadronGoalData> squadronGoalCreator(SQUADRON_GOAL_TYPE);

} // namespace

Goal::Goal(DataBuffer* buffer) { buffer->Read(type); }

void Goal::Write(DataBuffer* buffer) const { buffer->Write(type, 4); }

void Goal::RegisterCreator(GoalCreator* _creator) {
    ASSERT(_creator);
    const int type = _creator->GetType();
    ASSERT(type > INVALID_GOAL_TYPE && type < NUMBER_OF_GOAL_TYPES);
    ASSERT(registeredCreators[type] == NULL);
    registeredCreators[type] = _creator;
}

Goal* Goal::CreateFromData(const GoalData* _data) {
    ASSERT(_data);
    const int type = _data->type;
    ASSERT(type > INVALID_GOAL_TYPE && type < NUMBER_OF_GOAL_TYPES);
    ASSERT(registeredCreators[type]);
    return registeredCreators[type]->CreateFromData(_data);
}

Goal* Goal::CreateFromBuffer(DataBuffer* _buffer) {
    ASSERT(_buffer);
    const int type = CheckedType(_buffer, _buffer->Peek<int32_t>(), registeredCreators);
    return registeredCreators[type]->CreateFromBuffer(_buffer);
}

Goal* Goal::Duplicate(const Goal* _directive) {
    ASSERT(_directive);
    const int type = _directive->GetType();
    ASSERT(type > INVALID_GOAL_TYPE && type < NUMBER_OF_GOAL_TYPES);
    ASSERT(registeredCreators[type]);
    ASSERT(_directive);
    return registeredCreators[type]->Duplicate(_directive);
}

SquadronGoal::SquadronGoal(DataBuffer* buffer) : SingularGoal(buffer) {
    buffer->Read(subType);
    buffer->Read(goalObjectId);
}

void SquadronGoal::Write(DataBuffer* buffer) const {
    Goal::Write(buffer);
    buffer->Write(subType, 4);
    buffer->Write(goalObjectId, 4);
}

template <class GOAL_TYPE, class GOAL_DATA_TYPE>
Goal* GoalCreatorTemplate<GOAL_TYPE, GOAL_DATA_TYPE>::CreateFromData(const GoalData* _data) const {
    ASSERT(_data);
    ASSERT(_data->type == GetType());
    ASSERT(dynamic_cast<const GOAL_DATA_TYPE*>(_data));
    return new GOAL_TYPE(*static_cast<const GOAL_DATA_TYPE*>(_data));
}

template <class GOAL_TYPE, class GOAL_DATA_TYPE>
Goal* GoalCreatorTemplate<GOAL_TYPE, GOAL_DATA_TYPE>::Duplicate(const Goal* _directive) const {
    ASSERT(_directive);
    ASSERT(_directive->GetType() == GetType());
    ASSERT(dynamic_cast<const GOAL_TYPE*>(_directive));
    return new GOAL_TYPE(*static_cast<const GOAL_TYPE*>(_directive));
}
