#pragma once
// Goals: the standing orders a commander holds for its subordinates. They are
// values with a 32-bit type number, written into saved states, recordings and
// the replace-goals action, and rebuilt by type through a registry of one
// static creator per goal class.
//
// Stand-in: the base, its registry and the squadron goal, the least the
// commanders' table and the command actions need. The command hierarchy's
// issue adds the fighter, formation, capital-ship and other commanders' goals
// (their creators register the same way).
#include <cstdint>

#include "world/ObjId.h"

class DataBuffer;
class GoalCreator;

enum GoalType {
    INVALID_GOAL_TYPE = -1,
    FIGHTER_GOAL_TYPE = 0,
    FORMATION_GOAL_TYPE = 1,
    SQUADRON_GOAL_TYPE = 2,
    CAPSHIP_GOAL_TYPE = 3,
    CAPTAIN_GOAL_TYPE = 4,
    TASKGROUP_GOAL_TYPE = 5,
    BATTLEGROUP_GOAL_TYPE = 6,
    FACTION_GOAL_TYPE = 7,
    NUMBER_OF_GOAL_TYPES = 8
};

struct GoalData {
    explicit GoalData(int type) : type(type) {}
    virtual ~GoalData() = default;
    int32_t type;
};

struct SingularGoalData : GoalData {
    using GoalData::GoalData;
};

struct SquadronGoalData : SingularGoalData {
    SquadronGoalData(int subType, int type) : SingularGoalData(type), subType(subType) {}
    int32_t subType;
    ObjId goalObjectId = nullId;
};

class Goal {
public:
    explicit Goal(const GoalData& data) : type(data.type) {}
    // Reads the type item.
    explicit Goal(DataBuffer* buffer);
    Goal(const Goal&) = default;
    Goal& operator=(const Goal&) = delete;

    virtual ~Goal() = default;
    // Every class writes the type first (this body), then its own items.
    virtual void Write(DataBuffer* buffer) const = 0;

    int GetType() const { return type; }

    static void RegisterCreator(GoalCreator* _creator);
    static Goal* CreateFromData(const GoalData* _data);
    // Reads one goal; the type item is peeked here and read by the goal. A
    // checked buffer (a saved state or a peer's record) refuses a type
    // without a creator with DataBufferError.
    static Goal* CreateFromBuffer(DataBuffer* _buffer);
    static Goal* Duplicate(const Goal* _directive);

private:
    int32_t type;
    static GoalCreator* registeredCreators[NUMBER_OF_GOAL_TYPES];
};

class SingularGoal : public Goal {
public:
    using Goal::Goal;
    void Write(DataBuffer* buffer) const override = 0;
};

// The goal of a squadron (and, with the same two fields, of the higher
// commanders): a sub-type the mission chooses and the object it concerns.
class SquadronGoal : public SingularGoal {
public:
    explicit SquadronGoal(const SquadronGoalData& data)
        : SingularGoal(data), subType(data.subType), goalObjectId(data.goalObjectId) {}
    explicit SquadronGoal(DataBuffer* buffer);
    SquadronGoal(const SquadronGoal&) = default;

    void Write(DataBuffer* buffer) const override;
    int GetSubType() const { return subType; }
    const ObjId& GetGoalObjectId() const { return goalObjectId; }

private:
    int32_t subType;
    ObjId goalObjectId;
};

// One static creator per goal type; creators live for the program's life.
class GoalCreator {
public:
    explicit GoalCreator(int type) : type(type) { Goal::RegisterCreator(this); }
    GoalCreator(const GoalCreator&) = delete;
    GoalCreator& operator=(const GoalCreator&) = delete;

    virtual Goal* CreateFromData(const GoalData* _data) const = 0;
    virtual Goal* CreateFromBuffer(DataBuffer* _buffer) const = 0;
    virtual Goal* Duplicate(const Goal* _directive) const = 0;
    int GetType() const { return type; }

protected:
    ~GoalCreator() = default;

private:
    int32_t type;
};

template <class GOAL_TYPE, class GOAL_DATA_TYPE>
class GoalCreatorTemplate final : public GoalCreator {
public:
    using GoalCreator::GoalCreator;
    Goal* CreateFromData(const GoalData* _data) const override;
    Goal* CreateFromBuffer(DataBuffer* _buffer) const override { return new GOAL_TYPE(_buffer); }
    Goal* Duplicate(const Goal* _directive) const override;
};
