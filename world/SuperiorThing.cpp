#include "world/SuperiorThing.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"

SubordinateEntry::SubordinateEntry(DataBuffer* buffer) : goalIndices{} {
    buffer->Read(subordinateId);
    buffer->Read(numGoals);
    // The count comes from a saved state or a peer: it must fit the table.
    if (numGoals < 0 || numGoals > MAX_BLENDABLE_GOALS)
        ReleaseFatal("Corrupt subordinate entry: %d goals (at most %d)", numGoals, MAX_BLENDABLE_GOALS);
    for (int j = 0; j < numGoals; ++j)
        buffer->Read(goalIndices[j]);
}

void SubordinateEntry::Write(DataBuffer* buffer) const {
    buffer->Write(subordinateId, 4);
    buffer->Write(numGoals, 4);
    for (int j = 0; j < numGoals; ++j)
        buffer->Write(goalIndices[j], 4);
}

int SubordinateEntry::AddGoal(int _index) {
    ASSERT(_index >= 0);
    ASSERT(numGoals < MAX_BLENDABLE_GOALS);
    goalIndices[numGoals] = _index;
    return numGoals++;
}

int SubordinateEntry::GetGoalIndex(int _index) const {
    ASSERT(_index >= 0 && _index < numGoals);
    return goalIndices[_index];
}

int SuperiorThing::AddSubordinate(const ObjId& id) {
    subordinates.emplace_back(id);
    return static_cast<int>(subordinates.size()) - 1;
}

void SuperiorThing::RemoveSubordinate(const ObjId& id) {
    ASSERT(id != nullId);
    auto entry = std::find_if(subordinates.begin(), subordinates.end(),
                              [&](SubordinateEntry& e) { return e.GetSubordinateId() == id; });
    ASSERT(entry != subordinates.end());
    subordinates.erase(entry);
    AbstractThing* subordinate = nullptr;
    if (TheCurrentUniverse().GetPointer(id, &subordinate))
        subordinate->SetSuperiorId(nullId);
}
