#pragma once
// Commanders: non-located things with a table of subordinates and the goals
// they hand out. Each subordinate entry names the subordinate and up to three
// of the commander's goals by index; a subordinate's index in the table is
// stored in the subordinate itself, and the table stays dense: after a
// removal every later subordinate moves down one place and is told so.
#include <cstdint>
#include <vector>

#include "world/InitialState.h"
#include "world/NonLocationThing.h"
#include "world/ObjectDefinition.h"

class Directive;
class Goal;

constexpr int MAX_BLENDABLE_GOALS = 3;

class SubordinateEntry {
public:
    SubordinateEntry() : SubordinateEntry(nullId) {}
    explicit SubordinateEntry(const ObjId& id) : subordinateId(id), goalIndices{}, numGoals(0) {}
    explicit SubordinateEntry(DataBuffer* buffer);
    SubordinateEntry(const SubordinateEntry&) = default;
    SubordinateEntry& operator=(const SubordinateEntry&) = default;
    virtual ~SubordinateEntry() = default;
    virtual void Write(DataBuffer* buffer) const;

    // Adds a goal index; answers the position used.
    int AddGoal(int _index);
    const ObjId& GetSubordinateId() const { return subordinateId; }
    int GetNumGoals() const { return numGoals; }
    int GetGoalIndex(int _index) const;

private:
    ObjId subordinateId;
    int32_t goalIndices[MAX_BLENDABLE_GOALS];
    int32_t numGoals;
};

// A commander's creation record: the non-located thing's, and the directive
// the commander starts with, if any (owned).
class SuperiorInitialState : public NonLocationInitialState {
public:
    SuperiorInitialState() = default;
    SuperiorInitialState(const SuperiorInitialState& other);
    // Reads a flag byte, then the directive when the flag is set.
    explicit SuperiorInitialState(DataBuffer* buffer);
    SuperiorInitialState& operator=(const SuperiorInitialState&) = delete;
    ~SuperiorInitialState() override;

    InitialState* Clone() const override { return new SuperiorInitialState(*this); }
    void Write(DataBuffer* buffer) const override;

    Directive* directive = nullptr;
};

class SuperiorThing : public NonLocationThing {
public:
    // Prototype.
    explicit SuperiorThing(int classType) : NonLocationThing(classType) {}
    // The record's directive is the concrete commander's business.
    SuperiorThing(int classType, const NonLocationInitialState* info) : NonLocationThing(classType, info) {}
    // A copy for another universe owns duplicates of the goals.
    SuperiorThing(const SuperiorThing& other);
    explicit SuperiorThing(DataBuffer* buffer);
    // Deletes the goals; the subordinates' links are left as they are.
    ~SuperiorThing() override;

    void Write(DataBuffer* buffer) const override;
    void GetInitialState(InitialState* state) const override;
    void ReceiveGameEvent(GameEvent* /*event*/, const ObjId& /*senderId*/) override {}
    void Update() override {}

    // Subordinates, looked up in the current universe.
    virtual void AddSubordinate(const ObjId& _subordinateId);
    virtual void RemoveSubordinate(const ObjId& _subordinateId);
    // Whether the thing is of the object class this commander's definition
    // takes as subordinates.
    virtual bool IsValidSubordinate(const AbstractThing* _abstractThing) const;

    int GetNumSubordinates() const { return static_cast<int>(subordinates.size()); }
    int GetSubordinateCount() const { return GetNumSubordinates(); }
    const ObjId& GetSubordinateId(int _index) const;
    const SubordinateEntry& GetSubordinateEntry(int _index) const;
    // The index of the first entry of that subordinate, -1 when it has none.
    int FindSubordinate(const ObjId& _subordinateId) const;
    // Overwrites the first entry of the same subordinate.
    void UpdateSubordinateEntry(const SubordinateEntry& entry);

    // Goals: the commander owns them; entries refer to them by index.
    void AddGoal(Goal* goal);
    void DeleteGoals();
    int GetNumGoals() const { return static_cast<int>(goals.size()); }
    const Goal* GetGoal(int _index) const;
    int GetSubordinateNumGoals(int _subordinateIndex) const;
    const Goal* GetSubordinateGoal(int _subordinateIndex, int _index) const;

protected:
    // Drops the entry of a subordinate that no longer exists in the current
    // universe (there is no thing left to unlink).
    void RemoveVanishedSubordinate(const ObjId& _subordinateId);

private:
    void RenumberSubordinates();

    std::vector<SubordinateEntry> subordinates;
    std::vector<Goal*> goals;
};
