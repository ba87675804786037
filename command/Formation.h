#pragma once
// The formation: the lowest commander, a group of fighters that fly together
// behind a flight leader, each in a slot of the pattern its formation type
// names. It carries the pattern's state in its record: the type, the leader,
// the pattern's unit length and the nine slots.
//
// Choosing the leader, laying out the slots and the formation's AI are not
// built yet: a formation is created, saved, restored and copied with the
// values it was created with (no leader, slots at the origin, unit 100), and
// it takes subordinates as every commander does.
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

    int GetFormationType() const { return formationType; }
    const ObjId& GetFlightLeaderId() const { return flightLeaderId; }
    double GetPatternUnitLength() const { return patternUnitLength; }
    const Vector3d<double>& GetSlotOffset(int i) const;

private:
    int32_t formationType;
    ObjId flightLeaderId;
    Vector3d<double> slotOffsets[AI_MAX_FORMATION_SIZE];
    double patternUnitLength;
};
