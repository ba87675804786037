#include "command/Formation.h"

#include "foundation/DataBuffer.h"
#include "world/ObjectTypes.h"
#include "world/RecordForms.h"

namespace {

Formation formationPrototype(FORMATION_CLASS);
FormationDefinition formationDefinition(FORMATION_EXACT_TYPE, 720090);

} // namespace

FormationInitialState::FormationInitialState(DataBuffer* buffer) : SuperiorInitialState(buffer) {
    buffer->Read(formationType);
}

void FormationInitialState::Write(DataBuffer* buffer) const {
    SuperiorInitialState::Write(buffer);
    buffer->Write(formationType, 4);
}

Formation::Formation(int classType)
    : CommanderThing(classType), formationType(-1), flightLeaderId(nullId), slotOffsets{},
      patternUnitLength(DEFAULT_PATTERN_UNIT_LENGTH) {}

Formation::Formation(const FormationInitialState* state)
    : CommanderThing(state), formationType(state->formationType), flightLeaderId(nullId), slotOffsets{},
      patternUnitLength(DEFAULT_PATTERN_UNIT_LENGTH) {}

Formation::Formation(DataBuffer* buffer) : CommanderThing(buffer), slotOffsets{} {
    buffer->Read(formationType);
    buffer->Read(flightLeaderId);
    buffer->Read(patternUnitLength);
    for (Vector3d<double>& slot : slotOffsets)
        slot = ReadVectorItem(buffer);
}

void Formation::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    SuperiorThing::Write(buffer);
    buffer->Write(formationType, 4);
    buffer->Write(flightLeaderId, 4);
    buffer->WriteData(&patternUnitLength, sizeof patternUnitLength);
    for (const Vector3d<double>& slot : slotOffsets)
        WriteVectorItem(buffer, slot);
}

const Vector3d<double>& Formation::GetSlotOffset(int i) const {
    ASSERT(i>=0 && i<AI_MAX_FORMATION_SIZE);
    return slotOffsets[i < 0 || i >= AI_MAX_FORMATION_SIZE ? 0 : i];
}
