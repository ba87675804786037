/*
 * Keeps up to nine fighters in a pattern around a leader and stores that pattern in records. The
 * slot offsets depend on the pattern number and on a unit length that SetFlightLeader takes from
 * the leader's scaled radius, so ComputeSlotOffsets has to run after it whenever a new leader is
 * chosen. That pair of calls follows the first fighter's arrival, and the leader's removal or
 * disappearance if somebody remains to lead. Other arrivals and losses leave the leader and the
 * offsets alone.
 */
#include "command/Formation.h"

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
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

// No leader is known yet, so the slots are laid out at the default unit length; the first
// AddSubordinate lays them out again at the leader's size.
Formation::Formation(const FormationInitialState* state)
    : CommanderThing(state), formationType(state->formationType), flightLeaderId(nullId), slotOffsets{},
      patternUnitLength(DEFAULT_PATTERN_UNIT_LENGTH) {
    ComputeSlotOffsets();
}

// Offsets and unit length come from the record instead of being worked out again, so the leader is
// not looked up while the formation is being rebuilt.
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
    // If the check lets the call go on, a bad index falls back to slot 0 and the reference stays
    // inside the table.
    return slotOffsets[i < 0 || i >= AI_MAX_FORMATION_SIZE ? 0 : i];
}

// Nine entries leave eight behind the leader: four pairs or two quadruples. A size of 7 would give
// one quadruple, and pattern 2 would not fill slots 5 and 6.
static_assert(AI_MAX_FORMATION_SIZE % 2 == 1 && AI_MAX_FORMATION_SIZE % 4 == 1,
              "the slot patterns fill pairs and quadruples of slots behind the leader");

void Formation::SetFlightLeader(const ObjId& id) {
    flightLeaderId = id;
    if (id != nullId) {
        LocationThing* otherThing = nullptr;
        const bool found = TheCurrentUniverse().GetPointer(flightLeaderId, &otherThing);
        ASSERT_AS(found, "TheCurrentUniverse().GetPointer(flightLeaderId, &otherThing)");
        // An id that cannot be resolved still becomes the leader, with the default length in place
        // of its radius.
        patternUnitLength = found && otherThing ? otherThing->GetScaledRadius() : DEFAULT_PATTERN_UNIT_LENGTH;
        ASSERT(!(patternUnitLength<0.0));
    } else {
        patternUnitLength = DEFAULT_PATTERN_UNIT_LENGTH;
    }
}

// Fills slots 1 to 8; slot 0, the leader's own, is not touched.
void Formation::ComputeSlotOffsets() {
    using V = Vector3d<double>;
    const double u = patternUnitLength;
    switch (formationType) {
    case 0:
    case 1:
        for (int i = 1; i < AI_MAX_FORMATION_SIZE; ++i)
            slotOffsets[i] = V(0, 0, 0);
        break;
    case 2:
        // Step n fills slots 4n-3 to 4n. With u = 100, n = 2 gives d = 600, so slot 5 is (600,
        // 600, -600).
        for (int n = 1; n <= (AI_MAX_FORMATION_SIZE - 1) / 4; ++n) {
            const double d = 3.0 * u * n;
            slotOffsets[4 * n - 3] = V(d, d, -d);
            slotOffsets[4 * n - 2] = V(-d, d, -d);
            slotOffsets[4 * n - 1] = V(d, -d, -d);
            slotOffsets[4 * n] = V(-d, -d, -d);
        }
        break;
    case 4:
    case 5:
    case 8:
    case 9: {
        // Below 8 the fighters drop back as far as they spread; 8 and 9 stay level with the
        // leader. For type 5 with u = 50, n = 2 gives d = 400: slot 3 is (0, 400, -400) and slot 4
        // is (0, -400, -400).
        const double k = formationType < 8 ? 4.0 : 7.0;
        const bool vertical = formationType == 5 || formationType == 9;
        const bool behind = formationType < 8;
        for (int n = 1; n <= (AI_MAX_FORMATION_SIZE - 1) / 2; ++n) {
            const double d = k * u * n;
            const double z = behind ? -d : 0.0;
            slotOffsets[2 * n - 1] = vertical ? V(0, d, z) : V(d, 0, z);
            slotOffsets[2 * n] = vertical ? V(0, -d, z) : V(-d, 0, z);
        }
        break;
    }
    case 10:
        for (int n = 1; n < AI_MAX_FORMATION_SIZE; ++n)
            slotOffsets[n] = V(0, 0, -8.0 * u * n);
        break;
    // An unknown number, such as the -1 set by the class-type constructor, leaves the offsets as
    // they were.
    default:
        ASSERT_MSG(false, "Unknown formation type\n");
        break;
    }
}

void Formation::AddSubordinate(const ObjId& _subordinateId) {
    if (GetNumSubordinates() >= AI_MAX_FORMATION_SIZE) {
        // Its slot would lie outside the table.
        ASSERT_AS(false, "GetNumSubordinates() && GetNumSubordinates() <= AI_MAX_FORMATION_SIZE");
        return;
    }
    SuperiorThing::AddSubordinate(_subordinateId);
    ASSERT(GetNumSubordinates() && GetNumSubordinates() <= AI_MAX_FORMATION_SIZE);
    if (flightLeaderId == nullId && GetNumSubordinates() > 0) {
        SetFlightLeader(GetSubordinateId(0));
        ComputeSlotOffsets();
    }
}

void Formation::RemoveSubordinate(const ObjId& _id) {
    SuperiorThing::RemoveSubordinate(_id);
    AfterRemoval(_id);
}

// Expects the id to be out of the subordinate table already, so that entry 0 is the successor.
// With nobody left, the old offsets stay until the next fighter joins.
void Formation::AfterRemoval(const ObjId& _id) {
    if (_id == flightLeaderId) {
        if (GetNumSubordinates() > 0) {
            SetFlightLeader(GetSubordinateId(0));
            ComputeSlotOffsets();
        } else {
            SetFlightLeader(nullId);
        }
    }
    ASSERT(flightLeaderId != _id);
}

void Formation::Update() {
    if (flightLeaderId != nullId && !TheCurrentUniverse().IsValid(flightLeaderId)) {
        // The leader is gone from the universe: nothing is left to unlink.
        const ObjId lost = flightLeaderId;
        RemoveVanishedSubordinate(lost);
        // Needs the copy: AfterRemoval takes a reference and changes flightLeaderId, so given the
        // field itself its last check would compare the new leader with itself.
        AfterRemoval(lost);
    }
    SuperiorThing::Update();
}
