#pragma once
// The formation: the lowest commander, up to AI_MAX_FORMATION_SIZE fighters
// that fly together. The first subordinate is the flight leader; every other
// fighter has a slot, an offset from the leader in the leader's own frame
// (z negative behind it), chosen by the formation's pattern number and
// scaled by the leader's size. A fighter's slot is its index in the
// subordinate table, so when the leader is lost the next fighter leads and
// the others move up a slot.
//
// Pattern numbers and their slots (d = k x unit length x step n):
//   0, 1   every slot on the leader's point
//   2      k 3, n 1..2: four slots on the diagonals behind the leader
//   4      k 4, n 1..4: a wedge in the horizontal plane
//   5      k 4, n 1..4: a wedge in the vertical plane
//   8      k 7, n 1..4: a line abreast
//   9      k 7, n 1..4: a vertical line
//   10     k 8, n 1..8: a file behind the leader
#include "command/Commanders.h"
#include "foundation/Vector3d.h"

constexpr int AI_MAX_FORMATION_SIZE = 9;

class FormationInitialState : public SuperiorInitialState {
public:
    static constexpr int32_t DEFAULT_FORMATION_TYPE = 4;

    FormationInitialState() = default;
    FormationInitialState(const FormationInitialState& other) = default;
    // The commander's record, then the formation type (4 bytes).
    explicit FormationInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new FormationInitialState(*this); }

    int32_t formationType = DEFAULT_FORMATION_TYPE;
};

class FormationDefinition : public SuperiorDefinition {
public:
    using SuperiorDefinition::SuperiorDefinition;
};

class Formation : public CommanderThing<Formation, FormationInitialState> {
public:
    static constexpr const char* CREATE_CHECK = "dynamic_cast<const FormationInitialState*>(info)";
    static constexpr const char* STATE_CHECK = "dynamic_cast<FormationInitialState*>(state)";
    static constexpr double DEFAULT_PATTERN_UNIT_LENGTH = 100.0;

    explicit Formation(int classType);
    explicit Formation(const FormationInitialState* state);
    Formation(const Formation& other) = default;
    // The commander's record, then the formation's fields as Write puts them.
    explicit Formation(DataBuffer* buffer);

    // The commander's record, then the formation type (4), the flight leader
    // (4), the unit length (8) and the nine slots (24 each).
    void Write(DataBuffer* buffer) const override;

    static constexpr int CONTROLLER_CLASS = AI_FORMATION_CONTROLLER_CLASS;

    // A tenth fighter is refused (reported, not added).
    void AddSubordinate(const ObjId& _subordinateId) override;
    void RemoveSubordinate(const ObjId& _id) override;
    // Notices a leader that has left the universe and promotes the next.
    void Update() override;

    int GetFormationType() const { return formationType; }
    const ObjId& GetFlightLeaderId() const { return flightLeaderId; }
    double GetPatternUnitLength() const { return patternUnitLength; }
    const Vector3d<double>& GetSlotOffset(int i) const;

private:
    void SetFlightLeader(const ObjId& id);
    void ComputeSlotOffsets();
    // What follows the loss of a subordinate: a new leader when it led.
    void AfterRemoval(const ObjId& _id);

    int32_t formationType;
    ObjId flightLeaderId;
    Vector3d<double> slotOffsets[AI_MAX_FORMATION_SIZE];
    double patternUnitLength;
};
