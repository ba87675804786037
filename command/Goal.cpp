/*
 * Builds, stores and copies goals by type number. The static creators enter themselves in a
 * registry at startup; Goal's factory functions look up a creator by type and hand the work to it,
 * and the creator calls the matching constructor of its goal class. Fighter, formation and
 * capital-ship goals share one set of fields, and most of their getters here assert that the
 * sub-type gives the field a meaning. Each Write has to keep the item order of the buffer
 * constructor that reads it back.
 */
#include "command/Goal.h"

#include <cmath>

#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "world/RecordForms.h"

// Zeroed before dynamic initialization begins, so creators that register themselves during startup
// find empty slots and their entries are not wiped afterwards.
GoalCreator* Goal::registeredCreators[NUMBER_OF_GOAL_TYPES] = {};

namespace {

// Constructing these objects is what registers them. The template's CreateFromData and Duplicate
// are defined at the end of this source file, so the creator of a new goal class belongs here too,
// with a type number below NUMBER_OF_GOAL_TYPES.
GoalCreatorTemplate<FighterGoal, FighterGoalData> fighterGoalCreator(FIGHTER_GOAL_TYPE);
GoalCreatorTemplate<FormationGoal, FormationGoalData> formationGoalCreator(FORMATION_GOAL_TYPE);
GoalCreatorTemplate<SquadronGoal, SquadronGoalData> squadronGoalCreator(SQUADRON_GOAL_TYPE);
GoalCreatorTemplate<CapShipGoal, CapShipGoalData> capShipGoalCreator(CAPSHIP_GOAL_TYPE);
GoalCreatorTemplate<CaptainGoal, CaptainGoalData> captainGoalCreator(CAPTAIN_GOAL_TYPE);
GoalCreatorTemplate<TaskGroupGoal, TaskGroupGoalData> taskGroupGoalCreator(TASKGROUP_GOAL_TYPE);
GoalCreatorTemplate<BattleGroupGoal, BattleGroupGoalData> battleGroupGoalCreator(BATTLEGROUP_GOAL_TYPE);
GoalCreatorTemplate<FactionGoal, FactionGoalData> factionGoalCreator(FACTION_GOAL_TYPE);

} // namespace

Goal::Goal(DataBuffer* buffer) { buffer->Read(type); }

void Goal::Write(DataBuffer* buffer) const { buffer->Write(type, 4); }

// Runs inside GoalCreator's constructor, before the derived part exists. GetType works because it
// is not virtual and the type is already set; the creator's virtual functions must not be called
// from here. The registry stores the pointer without owning it.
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
    // Repeats the range test so that, if the check lets the call go on, a type such as 8 returns
    // null instead of indexing past the table.
    if (type <= INVALID_GOAL_TYPE || type >= NUMBER_OF_GOAL_TYPES)
        return nullptr;
    ASSERT(registeredCreators[type]);
    return registeredCreators[type] ? registeredCreators[type]->CreateFromData(_data) : nullptr;
}

Goal* Goal::CreateFromBuffer(DataBuffer* _buffer) {
    ASSERT(_buffer);
    const int type = _buffer->Peek<int32_t>();
    // The terms are evaluated left to right, so the table is read only for a type from 0 to 7.
    const bool known = type > INVALID_GOAL_TYPE && type < NUMBER_OF_GOAL_TYPES && registeredCreators[type];
    if (!known) {
        if (_buffer->IsChecked())
            throw DataBufferError("a goal of a type without a creator");
        // Must not return: the lookup below uses the type as an index without testing it again.
        ReleaseFatal("Corrupt goal record: type %d", type);
    }
    return registeredCreators[type]->CreateFromBuffer(_buffer);
}

// The type number selects the creator, so the copy has the original's full class even though the
// caller holds a base pointer. The caller owns the new object.
Goal* Goal::Duplicate(const Goal* _directive) {
    ASSERT(_directive);
    const int type = _directive->GetType();
    ASSERT(type > INVALID_GOAL_TYPE && type < NUMBER_OF_GOAL_TYPES);
    if (type <= INVALID_GOAL_TYPE || type >= NUMBER_OF_GOAL_TYPES)
        return nullptr;
    ASSERT(registeredCreators[type]);
    ASSERT(_directive);
    return registeredCreators[type] ? registeredCreators[type]->Duplicate(_directive) : nullptr;
}

// ---- Fighter, formation and capital-ship goals. ----

PlacedGoal::PlacedGoal(const GoalData& data, int subType, const PlacedGoalFields& fields, const uint8_t* flags,
                       int flagCount)
    : SingularGoal(data), subType(subType), fields(fields), flagCount(flagCount) {
    // goalFlags has room for three bytes, so flagCount may not exceed 3. Entries beyond the count
    // stay zero.
    for (int i = 0; i < flagCount; ++i)
        goalFlags[i] = flags[i];
    CheckThrottle();
}

// The flag count is not in the record; the goal class supplies it, 3 for fighters and formations
// and 1 for capital ships. A count that differed from the writer's would shift everything read
// after this goal.
PlacedGoal::PlacedGoal(DataBuffer* buffer, int flagCount) : SingularGoal(buffer), flagCount(flagCount) {
    buffer->Read(subType);
    buffer->Read(fields.targetId);
    buffer->Read(fields.targetFaction);
    fields.location = ReadVectorItem(buffer);
    buffer->Read(fields.spaceRegionId);
    buffer->Read(fields.throttle);
    buffer->Read(fields.patrolId);
    for (int i = 0; i < flagCount; ++i)
        buffer->Read(goalFlags[i]);
    // A throttle outside [-1, 1] (or not a number) would reach the helm.
    if (buffer->IsChecked() && !(std::fabs(fields.throttle) <= 1.0))
        throw DataBufferError("a goal whose throttle is outside [-1, 1]");
    // With an unchecked buffer, a bad throttle meets this assertion instead of the exception
    // above.
    CheckThrottle();
}

void PlacedGoal::CheckThrottle() const {
    const double throttle = fields.throttle;
    // Not a number fails as well, since comparing it with <= gives false. Both -1.0 and 1.0 pass.
    ASSERT(fabs(throttle) <= 1.0);
}

void PlacedGoal::Write(DataBuffer* buffer) const {
    Goal::Write(buffer);
    buffer->Write(subType, 4);
    buffer->Write(fields.targetId, 4);
    buffer->Write(fields.targetFaction, 4);
    WriteVectorItem(buffer, fields.location);
    buffer->Write(fields.spaceRegionId, 4);
    buffer->WriteData(&fields.throttle, 8);
    buffer->Write(fields.patrolId, 4);
    for (int i = 0; i < flagCount; ++i)
        buffer->WriteChar(char(goalFlags[i]), 1);
}

// The data record is passed twice: as GoalData for the type number, and as PlacedGoalFields, which
// is copied in one piece.
FighterGoal::FighterGoal(const FighterGoalData& data) : PlacedGoal(data, data.ftrGoalType, data, data.goalFlags, 3) {}

const ObjId& FighterGoal::GetTargetId() const {
    const int ftrGoalType = subType;
    ASSERT(ftrGoalType == ATTACK_CAPSHIP_FIGHTER_GOAL);
    return fields.targetId;
}

// An attack on a single object may name a faction too, so this accepts one sub-type more than
// GetTargetId.
int FighterGoal::GetTargetFaction() const {
    const int ftrGoalType = subType;
    ASSERT((ftrGoalType == ATTACK_FACTION_FIGHTER_GOAL) || (ftrGoalType == ATTACK_CAPSHIP_FIGHTER_GOAL));
    return fields.targetFaction;
}

// Works by exclusion, so patrol and do-nothing goals pass as well. If the caller gave no place,
// the result is the UnsetGoalLocation value, which has to be recognized by its y.
const Vector3d<double>& FighterGoal::GetLocation() const {
    const int ftrGoalType = subType;
    ASSERT((ftrGoalType != ATTACK_FACTION_FIGHTER_GOAL) && (ftrGoalType != ATTACK_CAPSHIP_FIGHTER_GOAL));
    return fields.location;
}

double FighterGoal::GetThrottle() const {
    const int ftrGoalType = subType;
    ASSERT((ftrGoalType == GOTO_LOCATION_FIGHTER_GOAL) || (ftrGoalType == PATROL_FIGHTER_GOAL) ||
           (ftrGoalType == FORMATION_FLIGHT_FIGHTER_GOAL));
    return fields.throttle;
}

int FighterGoal::GetPatrolId() const {
    const int ftrGoalType = subType;
    ASSERT(ftrGoalType == PATROL_FIGHTER_GOAL);
    return fields.patrolId;
}

FormationGoal::FormationGoal(const FormationGoalData& data)
    : PlacedGoal(data, data.forGoalType, data, data.goalFlags, 3) {}

// Formation sub-types have their own numbering: 3 is an attack on an object here but an attack on
// a faction in FighterGoal. A sub-type cannot be carried from one class to the other unconverted.
const ObjId& FormationGoal::GetTargetId() const {
    const int forGoalType = subType;
    ASSERT(forGoalType == ATTACK_CAPSHIP_FORMATION_GOAL);
    return fields.targetId;
}

int FormationGoal::GetTargetFaction() const {
    const int forGoalType = subType;
    ASSERT((forGoalType == ATTACK_FACTION_FORMATION_GOAL) || (forGoalType == ATTACK_CAPSHIP_FORMATION_GOAL));
    return fields.targetFaction;
}

const Vector3d<double>& FormationGoal::GetLocation() const {
    const int forGoalType = subType;
    ASSERT((forGoalType != ATTACK_FACTION_FORMATION_GOAL) && (forGoalType != ATTACK_CAPSHIP_FORMATION_GOAL));
    return fields.location;
}

double FormationGoal::GetThrottle() const {
    const int forGoalType = subType;
    ASSERT((forGoalType == GOTO_LOCATION_FORMATION_GOAL) || (forGoalType == PATROL_FORMATION_GOAL));
    return fields.throttle;
}

int FormationGoal::GetPatrolId() const {
    const int forGoalType = subType;
    ASSERT(forGoalType == PATROL_FORMATION_GOAL);
    return fields.patrolId;
}

// The address of the single flag serves as an array of length one for the shared constructor.
CapShipGoal::CapShipGoal(const CapShipGoalData& data) : PlacedGoal(data, data.csGoalType, data, &data.goalFlag, 1) {}

int CapShipGoal::GetTargetFaction() const {
    const int csGoalType = subType;
    ASSERT(csGoalType == ATTACK_FACTION_CAPSHIP_GOAL);
    return fields.targetFaction;
}

// ---- The higher commanders' goals. ----

CommanderGoal::CommanderGoal(DataBuffer* buffer) : SingularGoal(buffer) {
    buffer->Read(subType);
    buffer->Read(goalObjectId);
}

// All five commander goal classes write these same items, so the leading type number alone decides
// which class is rebuilt.
void CommanderGoal::Write(DataBuffer* buffer) const {
    Goal::Write(buffer);
    buffer->Write(subType, 4);
    buffer->Write(goalObjectId, 4);
}

template <class GOAL_TYPE, class GOAL_DATA_TYPE>
Goal* GoalCreatorTemplate<GOAL_TYPE, GOAL_DATA_TYPE>::CreateFromData(const GoalData* _data) const {
    ASSERT(_data);
    ASSERT(_data->type == GetType());
    // The number and the class of a data record can disagree, because the caller passes the type
    // separately. A FormationGoalData built with type 0 reaches the fighter creator and passes the
    // number check, but the cast gives null, and so null is returned.
    const auto* data = dynamic_cast<const GOAL_DATA_TYPE*>(_data);
    ASSERT_AS(data, "dynamic_cast<GOAL_DATA_TYPE*>(_data)");
    return data ? new GOAL_TYPE(*data) : nullptr;
}

template <class GOAL_TYPE, class GOAL_DATA_TYPE>
Goal* GoalCreatorTemplate<GOAL_TYPE, GOAL_DATA_TYPE>::Duplicate(const Goal* _directive) const {
    ASSERT(_directive);
    ASSERT(_directive->GetType() == GetType());
    // A goal of another class gives null here too. Otherwise the copy constructor carries over the
    // fields, flags included.
    const auto* goal = dynamic_cast<const GOAL_TYPE*>(_directive);
    ASSERT_AS(goal, "dynamic_cast<const GOAL_TYPE*>(_directive)");
    return goal ? new GOAL_TYPE(*goal) : nullptr;
}
