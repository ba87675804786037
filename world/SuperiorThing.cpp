/*
 * Keeps what a commanding thing knows: an ordered list of subordinates and a list of goals that it
 * owns. A subordinate's entry holds no goals itself but indices into the commander's goal list, so
 * that list must keep its order while entries refer to it. The subordinate in turn stores its
 * superior's id and its own position in the list, which adding and removing keep in step. Reading
 * from a buffer follows exactly the order of writing, and counts are checked before they are used.
 */
#include "world/SuperiorThing.h"

#include <algorithm>

#include "command/Directive.h"
#include "command/Goal.h"
#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"

// ---- Subordinate entry. ----

SubordinateEntry::SubordinateEntry(DataBuffer* buffer) : goalIndices{} {
    // Only the used indices are stored; the slots behind them stay zero from the initializer.
    buffer->Read(subordinateId);
    buffer->Read(numGoals);
    // The count comes from a saved state: it must fit the table.
    if (numGoals < 0 || numGoals > MAX_BLENDABLE_GOALS) {
        // A checked buffer reports bad data by an exception that a caller can catch; with any
        // other buffer it goes to ReleaseFatal.
        if (buffer->IsChecked())
            throw DataBufferError("a subordinate entry with more goals than an entry holds");
        ReleaseFatal("Corrupt subordinate entry: %d goals (at most %d)", numGoals, MAX_BLENDABLE_GOALS);
    }
    for (int j = 0; j < numGoals; ++j)
        buffer->Read(goalIndices[j]);
}

void SubordinateEntry::Write(DataBuffer* buffer) const {
    buffer->Write(subordinateId, 4);
    buffer->Write(numGoals, 4);
    for (int j = 0; j < numGoals; ++j)
        buffer->Write(goalIndices[j], 4);
}

// Takes an index into the superior's goal list and returns the slot it was put in, so the first
// call on an empty entry gives 0.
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

// ---- Initial state. ----

SuperiorInitialState::SuperiorInitialState(const SuperiorInitialState& other)
    : NonLocationInitialState(other), directive(other.directive ? Directive::Duplicate(other.directive) : nullptr) {}

SuperiorInitialState::SuperiorInitialState(DataBuffer* buffer) : NonLocationInitialState(buffer) {
    // One byte tells whether a directive follows; without it nothing more is read.
    uint8_t hasDirective = 0;
    buffer->Read(hasDirective);
    if (hasDirective)
        directive = Directive::CreateFromBuffer(buffer);
}

// The directive is owned. The copy constructor duplicates it, so two states do not delete the same
// one.
SuperiorInitialState::~SuperiorInitialState() { delete directive; }

void SuperiorInitialState::Write(DataBuffer* buffer) const {
    NonLocationInitialState::Write(buffer);
    buffer->WriteChar(directive ? 1 : 0, 1);
    if (directive)
        directive->Write(buffer);
}

// ---- Superior. ----

SuperiorThing::SuperiorThing(const SuperiorThing& other) : NonLocationThing(other), subordinates(other.subordinates) {
    // Goals are duplicated in the same order, so the indices in the copied subordinate entries
    // still fit and both things can delete their own goals.
    goals.reserve(other.goals.size());
    for (const Goal* goal : other.goals)
        goals.push_back(Goal::Duplicate(goal));
}

SuperiorThing::SuperiorThing(DataBuffer* buffer) : NonLocationThing(buffer) {
    uint32_t numSubordinates = 0;
    buffer->Read(numSubordinates);
    // Each entry takes at least two items: a count beyond what is left is a
    // corrupt record, not a reason to reserve memory.
    if (numSubordinates > buffer->StoredDataSize()) {
        if (buffer->IsChecked())
            throw DataBufferError("a commander record with more subordinates than bytes");
        ReleaseFatal("Corrupt commander record: %u subordinates", numSubordinates);
    }
    for (uint32_t i = 0; i < numSubordinates; ++i)
        subordinates.emplace_back(buffer);
    uint32_t numGoals = 0;
    buffer->Read(numGoals);
    if (numGoals > buffer->StoredDataSize()) {
        if (buffer->IsChecked())
            throw DataBufferError("a commander record with more goals than bytes");
        ReleaseFatal("Corrupt commander record: %u goals", numGoals);
    }
    // The destructor does not run for an object whose constructor throws, so the goals read so far
    // must be deleted here before the exception goes on.
    try {
        for (uint32_t i = 0; i < numGoals; ++i)
            goals.push_back(Goal::CreateFromBuffer(buffer));
    } catch (...) {
        DeleteGoals();
        throw;
    }
}

SuperiorThing::~SuperiorThing() { DeleteGoals(); }

// The order is base record, subordinates, goals, with a 32-bit count before both lists; the buffer
// constructor relies on it.
void SuperiorThing::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    NonLocationThing::Write(buffer);
    buffer->Write(static_cast<uint32_t>(subordinates.size()), 4);
    for (const SubordinateEntry& entry : subordinates)
        entry.Write(buffer);
    buffer->Write(static_cast<uint32_t>(goals.size()), 4);
    for (const Goal* goal : goals)
        goal->Write(buffer);
}

void SuperiorThing::GetInitialState(InitialState* state) const {
    // The state must be of the superior kind, though only the base part is filled in here; its
    // directive is left as it was.
    ASSERT(dynamic_cast<SuperiorInitialState*>(state));
    NonLocationThing::GetInitialState(state);
}

// Links both sides. The thing must exist in the current universe, have no superior yet and be of
// the class this one commands.
void SuperiorThing::AddSubordinate(const ObjId& _subordinateId) {
    ASSERT(_subordinateId != nullId);
    AbstractThing* abstractThing = nullptr;
    ASSERT(TheCurrentUniverse().GetPointer(_subordinateId,&abstractThing));
    ASSERT(abstractThing->GetSuperiorId().IsNull());
    ASSERT(IsValidSubordinate(abstractThing));
    abstractThing->SetSuperiorId(GetId());
    subordinates.emplace_back(_subordinateId);
    // The entry has just been appended, so the last position is its own: the third subordinate
    // gets index 2.
    abstractThing->SetSubordinateIndex(GetNumSubordinates() - 1);
}

void SuperiorThing::RemoveSubordinate(const ObjId& _subordinateId) {
    ASSERT(_subordinateId != nullId);
    const auto entry = std::find_if(subordinates.begin(), subordinates.end(),
                                    [&](const SubordinateEntry& e) { return e.GetSubordinateId() == _subordinateId; });
    // Remembered before the erase, which makes the iterator invalid.
    const bool found = entry != subordinates.end();
    if (found) {
        subordinates.erase(entry);
        AbstractThing* abstractThing = nullptr;
        ASSERT(TheCurrentUniverse().GetPointer(_subordinateId,&abstractThing));
        if (abstractThing) {
            abstractThing->SetSuperiorId(nullId);
            abstractThing->SetSubordinateIndex(-1);
        }
    }
    ASSERT(found);
    // Later entries have moved up by one: when the second of three goes, the third changes from
    // index 2 to 1.
    RenumberSubordinates();
}

// Unlike RemoveSubordinate, this does not touch the subordinate itself and accepts an id that is
// not in the list, in which case nothing changes.
void SuperiorThing::RemoveVanishedSubordinate(const ObjId& _subordinateId) {
    const auto entry = std::find_if(subordinates.begin(), subordinates.end(),
                                    [&](const SubordinateEntry& e) { return e.GetSubordinateId() == _subordinateId; });
    if (entry == subordinates.end())
        return;
    subordinates.erase(entry);
    RenumberSubordinates();
}

// Restores the rule that a subordinate's stored index is its position in this list.
void SuperiorThing::RenumberSubordinates() {
    for (int i = 0; i < GetNumSubordinates(); ++i) {
        AbstractThing* abstractThing = nullptr;
        ASSERT(TheCurrentUniverse().GetPointer(subordinates[i].GetSubordinateId(),&abstractThing));
        if (abstractThing)
            abstractThing->SetSubordinateIndex(i);
    }
}

bool SuperiorThing::IsValidSubordinate(const AbstractThing* _abstractThing) const {
    ASSERT(_abstractThing != NULL);
    // A record from a peer may name any thing, a component or one of no
    // defined type among them: such a thing serves under nobody.
    const auto* definition =
        dynamic_cast<const SuperiorDefinition*>(ObjectDatabase::FindObjectDefinition(GetExactType()));
    const ObjectDefinition* candidate = ObjectDatabase::FindObjectDefinition(_abstractThing->GetExactType());
    // A missing definition on either side, or one of this thing that is not a superior's, gives
    // false.
    return definition && candidate && definition->subordinateClass == candidate->objectClass;
}

const SubordinateEntry& SuperiorThing::GetSubordinateEntry(int _index) const {
    const int num = GetNumSubordinates();
    ASSERT((_index >= 0) && (_index < num));
    return subordinates[_index];
}

// Searches from the front and returns the position, or -1 when the id is not in the list.
int SuperiorThing::FindSubordinate(const ObjId& _subordinateId) const {
    for (int i = 0; i < GetNumSubordinates(); ++i)
        if (subordinates[i].GetSubordinateId() == _subordinateId)
            return i;
    return -1;
}

const ObjId& SuperiorThing::GetSubordinateId(int _index) const { return GetSubordinateEntry(_index).GetSubordinateId(); }

void SuperiorThing::UpdateSubordinateEntry(const SubordinateEntry& entry) {
    bool foundSubordinate = false;
    for (SubordinateEntry& mine : subordinates) {
        if (mine.GetSubordinateId() == entry.GetSubordinateId()) {
            // Replaces the whole entry with its goal indices but keeps its place, so the
            // subordinate's stored index stays right. The new indices must refer to this thing's
            // goal list.
            mine = entry;
            foundSubordinate = true;
            break;
        }
    }
    ASSERT(foundSubordinate == true);
}

void SuperiorThing::AddGoal(Goal* goal) {
    ASSERT(goal);
    // The thing now owns the goal and will delete it. Its index is the number of goals before the
    // call, which is what SubordinateEntry::AddGoal takes.
    goals.push_back(goal);
}

void SuperiorThing::DeleteGoals() {
    for (Goal* goal : goals)
        delete goal;
    // Emptying the list keeps a second call, such as the destructor's, from deleting the goals
    // again. The subordinates' entries are not changed, so their indices have no goals behind them
    // until new ones are added.
    goals.clear();
}

const Goal* SuperiorThing::GetGoal(int _index) const {
    const int num = GetNumGoals();
    ASSERT((_index >= 0) && (_index < num));
    return goals[_index];
}

int SuperiorThing::GetSubordinateNumGoals(int _subordinateIndex) const {
    return GetSubordinateEntry(_subordinateIndex).GetNumGoals();
}

const Goal* SuperiorThing::GetSubordinateGoal(int _subordinateIndex, int _index) const {
    const SubordinateEntry& entry = GetSubordinateEntry(_subordinateIndex);
    const int numGoals = entry.GetNumGoals();
    ASSERT(_index >= 0 && _index < numGoals);
    // Two steps: an entry with goal indices 4 and 0 answers _index 0 with goal 4 of this thing's
    // list. The pointer stays owned by this thing.
    return GetGoal(entry.GetGoalIndex(_index));
}
