#pragma once
// Goals: the standing orders a commander holds for its subordinates (fly to
// a place, patrol, attack a faction or an object, evade, do nothing). They
// are values with a 32-bit type number, written into network actions,
// recordings and saved states, and rebuilt by type through a registry of one
// static creator per goal class, so a goal can be made from its record, read
// from a buffer or copied without the caller knowing its class.
//
// Ownership: one owner at a time (a commander's goal table, a mission
// directive, an action or a local); handing a goal on makes a Duplicate.
#include <cfloat>
#include <cstdint>

#include "foundation/Vector3d.h"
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

enum FighterGoalType {
    INVALID_FIGHTER_GOAL = -1,
    GOTO_LOCATION_FIGHTER_GOAL = 0,
    PATROL_FIGHTER_GOAL = 1,
    FORMATION_FLIGHT_FIGHTER_GOAL = 2,
    ATTACK_FACTION_FIGHTER_GOAL = 3,
    // Attacks the object targetId (traced as an "attack id goal").
    ATTACK_CAPSHIP_FIGHTER_GOAL = 4,
    EVADE_TO_LOCATION_FIGHTER_GOAL = 5,
    DO_NOTHING_FIGHTER_GOAL = 6
};

enum FormationGoalType {
    INVALID_FORMATION_GOAL = -1,
    GOTO_LOCATION_FORMATION_GOAL = 0,
    PATROL_FORMATION_GOAL = 1,
    ATTACK_FACTION_FORMATION_GOAL = 2,
    ATTACK_CAPSHIP_FORMATION_GOAL = 3,
    EVADE_TO_LOCATION_FORMATION_GOAL = 4,
    DO_NOTHING_FORMATION_GOAL = 5
};

enum CapShipGoalType {
    INVALID_CAPSHIP_GOAL = -1,
    GOTO_LOCATION_CAPSHIP_GOAL = 0,
    FOLLOW_ID_CAPSHIP_GOAL = 1,
    PATROL_CAPSHIP_GOAL = 2,
    ATTACK_FACTION_CAPSHIP_GOAL = 3,
    ATTACK_ID_CAPSHIP_GOAL = 4,
    DEFEND_VS_FACTION_CAPSHIP_GOAL = 5,
    EVADE_TO_LOCATION_CAPSHIP_GOAL = 6,
    DO_NOTHING_CAPSHIP_GOAL = 7
};

// A location whose y is the most negative finite double was never set.
inline Vector3d<double> UnsetGoalLocation() { return Vector3d<double>(0.0, -DBL_MAX, 0.0); }

// ---- Data records: built by the caller (usually on the stack), read by the
// goal's constructor. ----

struct GoalData {
    explicit GoalData(int type) : type(type) {}
    virtual ~GoalData() = default;
    int32_t type;
};

struct SingularGoalData : GoalData {
    using GoalData::GoalData;
};

// The fields that fighter, formation and capital-ship goals share after
// their sub-type.
struct PlacedGoalFields {
    ObjId targetId = nullId;
    int32_t targetFaction = -1;
    Vector3d<double> location = UnsetGoalLocation();
    int32_t spaceRegionId = -1;
    double throttle = 0.0;
    int32_t patrolId = -1;
};

struct FighterGoalData : SingularGoalData, PlacedGoalFields {
    FighterGoalData(int ftrGoalType, int type) : SingularGoalData(type), ftrGoalType(ftrGoalType) {}
    int32_t ftrGoalType;
    uint8_t goalFlags[3] = {};
};

struct FormationGoalData : SingularGoalData, PlacedGoalFields {
    FormationGoalData(int forGoalType, int type) : SingularGoalData(type), forGoalType(forGoalType) {}
    int32_t forGoalType;
    uint8_t goalFlags[3] = {};
};

struct CapShipGoalData : SingularGoalData, PlacedGoalFields {
    CapShipGoalData(int csGoalType, int type) : SingularGoalData(type), csGoalType(csGoalType) {}
    int32_t csGoalType;
    uint8_t goalFlag = 0;
};

// The two-field records of the higher commanders' goals.
struct CommanderGoalData : SingularGoalData {
    CommanderGoalData(int subType, int type) : SingularGoalData(type), subType(subType) {}
    int32_t subType;
    ObjId goalObjectId = nullId;
};

struct SquadronGoalData : CommanderGoalData {
    using CommanderGoalData::CommanderGoalData;
};
struct CaptainGoalData : CommanderGoalData {
    using CommanderGoalData::CommanderGoalData;
};
struct TaskGroupGoalData : CommanderGoalData {
    using CommanderGoalData::CommanderGoalData;
};
struct BattleGroupGoalData : CommanderGoalData {
    using CommanderGoalData::CommanderGoalData;
};
struct FactionGoalData : CommanderGoalData {
    using CommanderGoalData::CommanderGoalData;
};

// ---- The goals. ----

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
    // without a creator, or a goal out of its ranges, with DataBufferError.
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

// Fighter, formation and capital-ship goals: a sub-type, a target (object or
// faction), a place, a throttle and a patrol, then flagCount byte flags that
// nothing reads but every copy carries.
class PlacedGoal : public SingularGoal {
public:
    void Write(DataBuffer* buffer) const override;
    int GetSpaceRegionId() const { return fields.spaceRegionId; }

protected:
    PlacedGoal(const GoalData& data, int subType, const PlacedGoalFields& fields, const uint8_t* flags,
               int flagCount);
    PlacedGoal(DataBuffer* buffer, int flagCount);
    PlacedGoal(const PlacedGoal&) = default;

    int32_t subType;
    PlacedGoalFields fields;
    uint8_t goalFlags[3] = {};
    int flagCount;

private:
    void CheckThrottle() const;
};

class FighterGoal : public PlacedGoal {
public:
    explicit FighterGoal(const FighterGoalData& data);
    explicit FighterGoal(DataBuffer* buffer) : PlacedGoal(buffer, 3) {}
    FighterGoal(const FighterGoal&) = default;

    int GetFighterGoalType() const { return subType; }
    const ObjId& GetTargetId() const;
    int GetTargetFaction() const;
    const Vector3d<double>& GetLocation() const;
    double GetThrottle() const;
    int GetPatrolId() const;
};

class FormationGoal : public PlacedGoal {
public:
    explicit FormationGoal(const FormationGoalData& data);
    explicit FormationGoal(DataBuffer* buffer) : PlacedGoal(buffer, 3) {}
    FormationGoal(const FormationGoal&) = default;

    int GetFormationGoalType() const { return subType; }
    const ObjId& GetTargetId() const;
    int GetTargetFaction() const;
    const Vector3d<double>& GetLocation() const;
    double GetThrottle() const;
    int GetPatrolId() const;
};

class CapShipGoal : public PlacedGoal {
public:
    explicit CapShipGoal(const CapShipGoalData& data);
    explicit CapShipGoal(DataBuffer* buffer) : PlacedGoal(buffer, 1) {}
    CapShipGoal(const CapShipGoal&) = default;

    int GetCapShipGoalType() const { return subType; }
    int GetTargetFaction() const;
    // The capital-ship strategies read these without a precondition.
    const ObjId& GetTargetId() const { return fields.targetId; }
    const Vector3d<double>& GetLocation() const { return fields.location; }
    double GetThrottle() const { return fields.throttle; }
    int GetPatrolId() const { return fields.patrolId; }
};

// The goal of a squadron or a higher commander: a sub-type the mission
// chooses (the missions use 2, 3 and 5 for squadrons) and the object it
// concerns.
class CommanderGoal : public SingularGoal {
public:
    void Write(DataBuffer* buffer) const override;
    int GetSubType() const { return subType; }
    const ObjId& GetGoalObjectId() const { return goalObjectId; }

protected:
    explicit CommanderGoal(const CommanderGoalData& data)
        : SingularGoal(data), subType(data.subType), goalObjectId(data.goalObjectId) {}
    explicit CommanderGoal(DataBuffer* buffer);
    CommanderGoal(const CommanderGoal&) = default;

private:
    int32_t subType;
    ObjId goalObjectId;
};

template <class DATA>
class CommanderGoalOf : public CommanderGoal {
public:
    explicit CommanderGoalOf(const DATA& data) : CommanderGoal(data) {}
    explicit CommanderGoalOf(DataBuffer* buffer) : CommanderGoal(buffer) {}
    CommanderGoalOf(const CommanderGoalOf&) = default;
};

class SquadronGoal final : public CommanderGoalOf<SquadronGoalData> {
public:
    using CommanderGoalOf::CommanderGoalOf;
};
class CaptainGoal final : public CommanderGoalOf<CaptainGoalData> {
public:
    using CommanderGoalOf::CommanderGoalOf;
};
class TaskGroupGoal final : public CommanderGoalOf<TaskGroupGoalData> {
public:
    using CommanderGoalOf::CommanderGoalOf;
};
class BattleGroupGoal final : public CommanderGoalOf<BattleGroupGoalData> {
public:
    using CommanderGoalOf::CommanderGoalOf;
};
class FactionGoal final : public CommanderGoalOf<FactionGoalData> {
public:
    using CommanderGoalOf::CommanderGoalOf;
};

// ---- Creators: one static creator per goal type, living for the program's
// life (no virtual destructor is needed). ----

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
