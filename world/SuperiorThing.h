#pragma once
// Commanders: non-located things with a table of subordinates, each entry
// naming the subordinate and up to three of the commander's goals.
#include <cstdint>
#include <vector>

#include "world/NonLocationThing.h"

constexpr int MAX_BLENDABLE_GOALS = 3;

class SubordinateEntry {
public:
    SubordinateEntry() : SubordinateEntry(nullId) {}
    explicit SubordinateEntry(const ObjId& id) : subordinateId(id), goalIndices{}, numGoals(0) {}
    explicit SubordinateEntry(DataBuffer* buffer);
    virtual ~SubordinateEntry() = default;
    virtual void Write(DataBuffer* buffer) const;

    // Adds a goal index; answers the position used.
    int AddGoal(int _index);
    ObjId& GetSubordinateId() { return subordinateId; }
    int GetNumGoals() const { return numGoals; }
    int GetGoalIndex(int _index) const;

private:
    ObjId subordinateId;
    int32_t goalIndices[MAX_BLENDABLE_GOALS];
    int32_t numGoals;
};

// Stand-in: the least of the commander base that the object model core needs
// (the subordinate table as far as a destroyed subordinate leaves it). The
// command hierarchy's issue completes the class with its goals.
class SuperiorThing : public NonLocationThing {
public:
    explicit SuperiorThing(int classType) : NonLocationThing(classType) {}
    SuperiorThing(int classType, const NonLocationInitialState* info) : NonLocationThing(classType, info) {}
    SuperiorThing(const SuperiorThing& other) = default;
    explicit SuperiorThing(DataBuffer* buffer) : NonLocationThing(buffer) {}

    // Enters a subordinate; answers its index in the table.
    int AddSubordinate(const ObjId& id);
    // Removes the entry of that id and clears the subordinate's superior.
    void RemoveSubordinate(const ObjId& id);
    int GetSubordinateCount() const { return static_cast<int>(subordinates.size()); }

private:
    std::vector<SubordinateEntry> subordinates;
};
