/*
 * Slides door halves along one axis, one step per update, and pairs two of them into a double
 * door. A half's step length, step count and partner type start from the table below, and a
 * definition record can replace them. Creating a double door builds both halves from one creation
 * record, adds them as components and keeps a pointer to each. Opening or closing the pair only
 * sets each half's state; the movement happens later, in each half's own Update.
 */
#include "objects/Door.h"

#include <memory>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"

namespace {

// The halves' own values; a second half is its first half with the step
// negated, so the two slide apart.
struct BayDoorContent {
    int exactType;
    float stepDistance;
    // Full travel is the step length times this count: 0.16 * 100 is 16 units, 0.14 * 50 is 7.
    uint32_t numSteps;
    // The type built as the second half of a double door; -1 marks a row that is itself a second
    // half.
    int partnerDoorType;
    uint32_t reservedCounts[2];
};
// A row and its partner need the same step count, because a double door reports only its first
// half's state. The last two rows share the station's outer partner, which fits them: 100 steps of
// the same length, negated.
constexpr BayDoorContent BAY_DOORS[] = {
    {STATION_OUTER_DOOR_EXACT_TYPE, 0.16f, 100, STATION_OUTER_DOOR_PARTNER_EXACT_TYPE, {100, 300}},
    {STATION_OUTER_DOOR_PARTNER_EXACT_TYPE, 0.16f * -1.0f, 100, -1, {100, 300}},
    {STATION_INNER_DOOR_EXACT_TYPE, 0.16f, 100, STATION_INNER_DOOR_PARTNER_EXACT_TYPE, {300, 100}},
    {STATION_INNER_DOOR_PARTNER_EXACT_TYPE, 0.16f * -1.0f, 100, -1, {300, 100}},
    {CORRIN_BAY_DOOR_EXACT_TYPE, 0.14f, 50, CORRIN_BAY_DOOR_PARTNER_EXACT_TYPE, {150, 50}},
    {CORRIN_BAY_DOOR_PARTNER_EXACT_TYPE, 0.14f * -1.0f, 50, -1, {150, 50}},
    {RAIDER_BAY_DOOR_EXACT_TYPE, 0.16f, 100, STATION_OUTER_DOOR_PARTNER_EXACT_TYPE, {100, 300}},
    {RAIDER_BAY_DOOR_SECOND_EXACT_TYPE, 0.16f, 100, STATION_OUTER_DOOR_PARTNER_EXACT_TYPE, {100, 300}},
};

const BayDoorContent& ContentOf(int exactType) {
    for (const BayDoorContent& row : BAY_DOORS)
        if (row.exactType == exactType)
            return row;
    // Reached only when no row matches; if the assertion lets execution go on, the first row
    // stands in.
    ASSERT_MSG(false, "a bay door's exact type");
    return BAY_DOORS[0];
}

BayDoor bayDoorPrototype(BAYDOOR_CLASS);
DoubleDoor doubleDoorPrototype(DOUBLEDOOR_CLASS);
// These constructors look up their rows during static initialization, which works because the
// table is constexpr and so is ready before any of them runs.
BayDoorDefinition outerDoorDefinition(STATION_OUTER_DOOR_EXACT_TYPE, 601002);
BayDoorDefinition outerDoorPartnerDefinition(STATION_OUTER_DOOR_PARTNER_EXACT_TYPE, 601003);
BayDoorDefinition innerDoorDefinition(STATION_INNER_DOOR_EXACT_TYPE, 601004);
BayDoorDefinition innerDoorPartnerDefinition(STATION_INNER_DOOR_PARTNER_EXACT_TYPE, 601005);
BayDoorDefinition corrinDoorDefinition(CORRIN_BAY_DOOR_EXACT_TYPE, 601006);
BayDoorDefinition corrinDoorPartnerDefinition(CORRIN_BAY_DOOR_PARTNER_EXACT_TYPE, 601007);
BayDoorDefinition raiderDoorDefinition(RAIDER_BAY_DOOR_EXACT_TYPE, 601008);
BayDoorDefinition raiderSecondDoorDefinition(RAIDER_BAY_DOOR_SECOND_EXACT_TYPE, 601009);
DoubleDoorDefinition doubleDoorDefinition(DOUBLE_DOOR_EXACT_TYPE, DOUBLE_DOOR_DEFINITION_ID);

} // namespace

// ---- Creation records ----

BayDoorInitialState::BayDoorInitialState(const QevDoubleMatrix& parentRelative) : doorAxis(1) {
    localTransform = parentRelative;
}

BayDoorInitialState::BayDoorInitialState(DataBuffer* buffer) : MoveableInitialState(buffer) {
    // The order is axis, step, state, as in Write below. The door object's own record uses another
    // order, so the two are not interchangeable.
    buffer->Read(doorAxis);
    buffer->Read(doorStep);
    buffer->Read(doorState);
}

void BayDoorInitialState::Write(DataBuffer* buffer) const {
    MoveableInitialState::Write(buffer);
    buffer->Write(doorAxis, 4);
    buffer->Write(doorStep, 4);
    buffer->Write(doorState, 4);
}

DoubleDoorInitialState::DoubleDoorInitialState(const QevDoubleMatrix& parentRelative)
    : doorType(STATION_OUTER_DOOR_EXACT_TYPE), doorAxis(1) {
    localTransform = parentRelative;
}

DoubleDoorInitialState::DoubleDoorInitialState(DataBuffer* buffer) : MoveableInitialState(buffer) {
    buffer->Read(doorType);
    buffer->Read(doorAxis);
    buffer->Read(reserved);
    buffer->Read(doorState);
}

void DoubleDoorInitialState::Write(DataBuffer* buffer) const {
    MoveableInitialState::Write(buffer);
    buffer->Write(doorType, 4);
    buffer->Write(doorAxis, 4);
    buffer->Write(reserved, 4);
    buffer->Write(doorState, 4);
}

// ---- Definitions ----

BayDoorDefinition::BayDoorDefinition(int exactType, int definitionId) : MoveableDefinition(exactType, definitionId) {
    const BayDoorContent& content = ContentOf(exactType);
    stepDistance = content.stepDistance;
    numSteps = content.numSteps;
    partnerDoorType = content.partnerDoorType;
    reservedCounts[0] = content.reservedCounts[0];
    reservedCounts[1] = content.reservedCounts[1];
}

// Overwrites the values the constructor took from the table, so the record wins once it has been
// loaded.
void BayDoorDefinition::CopyFrom(const RecordReader& data) {
    stepDistance = data.Get<float>(OFFSET_STEP_DISTANCE);
    numSteps = data.Get<uint32_t>(OFFSET_NUM_STEPS);
    reservedCounts[0] = data.Get<uint32_t>(OFFSET_RESERVED_COUNTS);
    reservedCounts[1] = data.Get<uint32_t>(OFFSET_RESERVED_COUNTS + 4);
    partnerDoorType = data.Get<int32_t>(OFFSET_PARTNER_DOOR_TYPE);
    MoveableDefinition::CopyFrom(data);
}

void BayDoorDefinition::WriteRecord(RecordWriter& record) const {
    MoveableDefinition::WriteRecord(record);
    record.Put<float>(OFFSET_STEP_DISTANCE, stepDistance);
    record.Put<uint32_t>(OFFSET_NUM_STEPS, numSteps);
    record.Put<uint32_t>(OFFSET_RESERVED_COUNTS, reservedCounts[0]);
    record.Put<uint32_t>(OFFSET_RESERVED_COUNTS + 4, reservedCounts[1]);
    record.Put<int32_t>(OFFSET_PARTNER_DOOR_TYPE, partnerDoorType);
}

// ---- BayDoor ----

BayDoor::BayDoor(int classType)
    : Door(classType), doorStep(0), doorState(DOOR_IS_CLOSED), doorAxis(1), reserved(0) {}

BayDoor::BayDoor(const BayDoorInitialState* state)
    : Door(INVALID_CLASS_TYPE, state), doorStep(state->doorStep), doorState(state->doorState),
      doorAxis(state->doorAxis), reserved(0) {}

BayDoor::BayDoor(DataBuffer* buffer) : Door(buffer) {
    buffer->Read(doorStep);
    buffer->Read(doorState);
    buffer->Read(doorAxis);
    buffer->Read(reserved);
}

// The step count is written with the state, so a door caught halfway resumes its slide from the
// same place. The field order must stay that of the buffer constructor.
void BayDoor::Write(DataBuffer* buffer) const {
    ASSERT_AS(buffer, "buffer");
    MoveableThing::Write(buffer);
    buffer->Write(doorStep, 4);
    buffer->Write(doorState, 4);
    buffer->Write(doorAxis, 4);
    buffer->Write(reserved, 4);
}

const BayDoorDefinition& BayDoor::Definition() const {
    const auto* def = dynamic_cast<const BayDoorDefinition*>(ObjectDef(GetExactType()));
    ASSERT_AS(def, "dynamic_cast<const BayDoorDefinition*>(ObjectDef(GetExactType()))");
    return *def;
}

AbstractThing* BayDoor::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const BayDoorInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const BayDoorInitialState*>(info)");
    const BayDoorInitialState copy(*state);
    auto door = std::make_unique<BayDoor>(&copy);
    door->ApplyDefinition();
    return door.release();
}

// Allowed from closed or closing. A reversal keeps the step count: a door closing at step 40 of
// 100 needs 60 more steps to open.
void BayDoor::Open() {
    ASSERT_AS(doorState != DOOR_IS_OPEN, "doorState != DOOR_IS_OPEN");
    ASSERT_AS(doorState != DOOR_IS_OPENING, "doorState != DOOR_IS_OPENING");
    doorState = DOOR_IS_OPENING;
}

void BayDoor::Close() {
    ASSERT_AS(doorState != DOOR_IS_CLOSED, "doorState != DOOR_IS_CLOSED");
    ASSERT_AS(doorState != DOOR_IS_CLOSING, "doorState != DOOR_IS_CLOSING");
    doorState = DOOR_IS_CLOSING;
}

// Moves the half one step along its axis by changing the translation of its local transform in
// place. Closing applies the exact opposite of opening, so equal numbers of each bring it back, up
// to rounding.
void BayDoor::Step(bool opening) {
    const double d = Definition().stepDistance;
    QevDoubleMatrix& placement = GetLocalTransform();
    Vector3d<double> p = placement.Translation();
    switch (doorAxis) {
    case 0:
        // The sign is reversed on this axis: opening with a step of 0.16 lowers x, while on the
        // other two axes it raises the coordinate.
        p.x += opening ? -d : d;
        break;
    case 1:
        p.y += opening ? d : -d;
        break;
    case 2:
        p.z += opening ? d : -d;
        break;
    default:
        // Another axis moves nothing; the step still counts.
        break;
    }
    placement.SetTranslation(p);
}

void BayDoor::Update() {
    if (doorState == DOOR_IS_OPENING) {
        // The count is tested before moving, so a 100-step door moves in 100 updates and becomes
        // open on the 101st. The test is for equality: a count already past the limit would never
        // match and the door would keep sliding.
        if (uint32_t(doorStep) == Definition().numSteps) {
            doorState = DOOR_IS_OPEN;
        } else {
            Step(true);
            doorStep += 1;
        }
    } else if (doorState == DOOR_IS_CLOSING) {
        // Step 0 is the closed place, so closing takes back exactly as many steps as were made.
        if (doorStep == 0) {
            doorState = DOOR_IS_CLOSED;
        } else {
            Step(false);
            doorStep -= 1;
        }
    }
    MoveableThing::Update();
}

// ---- DoubleDoor ----

DoubleDoor::DoubleDoor(int classType) : Door(classType), firstHalf(nullptr), secondHalf(nullptr) {}

DoubleDoor::DoubleDoor(const DoubleDoorInitialState* state)
    : Door(INVALID_CLASS_TYPE, state), firstHalf(nullptr), secondHalf(nullptr) {}

// The pointers are not copied from the other door, since they would aim at its halves; they are
// looked up among this door's own components.
DoubleDoor::DoubleDoor(const DoubleDoor& other) : Door(other), firstHalf(nullptr), secondHalf(nullptr) {
    LinkHalves();
}

DoubleDoor::DoubleDoor(DataBuffer* buffer) : Door(buffer), firstHalf(nullptr), secondHalf(nullptr) {
    LinkHalves();
}

// The halves are the door's first two components, in the order it made them.
void DoubleDoor::LinkHalves() {
    // Nothing may be added as a component ahead of the halves, or the wrong things are linked. A
    // missing component, or one that is not a BayDoor, leaves its pointer null.
    MoveableThing* first = GetFirstComponent();
    MoveableThing* second = first ? first->GetNextComponent() : nullptr;
    firstHalf = dynamic_cast<BayDoor*>(first);
    secondHalf = dynamic_cast<BayDoor*>(second);
}

void DoubleDoor::Write(DataBuffer* buffer) const {
    ASSERT_AS(buffer, "buffer");
    // The half pointers are not written; the buffer constructor finds them again from the
    // components.
    MoveableThing::Write(buffer);
}

AbstractThing* DoubleDoor::CreateFromInitialState(const InitialState* info) const {
    const auto* record = dynamic_cast<const DoubleDoorInitialState*>(info);
    ASSERT_AS(record, "dynamic_cast<const DoubleDoorInitialState*>(info)");
    const DoubleDoorInitialState state(*record);
    auto door = std::make_unique<DoubleDoor>(&state);

    // One record serves both halves. Only the type and the id change between them, so they share
    // placement, axis, scale and starting state, and the partner's negated step is what drives
    // them apart.
    BayDoorInitialState half(door->GetTransform());
    // Looked up for its partner type, so doorType has to name a first half, one whose partner is
    // not -1.
    const auto* def = dynamic_cast<const BayDoorDefinition*>(ObjectDef(state.doorType));
    ASSERT_AS(def, "dynamic_cast<const BayDoorDefinition*>(ObjectDef(state.doorType))");
    half.exactType = state.doorType;
    half.scale = 1.0;
    half.doorState = state.doorState;
    half.doorAxis = state.doorAxis;
    half.objectId = ObjectArray::NextComponentId();
    door->firstHalf = static_cast<BayDoor*>(ObjectDatabase::CreateMoveableInstance(BAYDOOR_CLASS, &half));
    door->AddComponent(door->firstHalf);

    half.exactType = def->partnerDoorType;
    // Each half needs an id of its own; without this draw the second would repeat the first's.
    half.objectId = ObjectArray::NextComponentId();
    door->secondHalf = static_cast<BayDoor*>(ObjectDatabase::CreateMoveableInstance(BAYDOOR_CLASS, &half));
    door->AddComponent(door->secondHalf);

    // Applied once both halves are attached. The unique_ptr owns the door until release hands it
    // to the caller.
    door->ApplyDefinition();
    return door.release();
}

void DoubleDoor::Open() {
    ASSERT_AS(firstHalf && secondHalf, "firstHalf && secondHalf");
    if (!firstHalf || !secondHalf)
        return;
    // Both halves take the order in the same call, so they start sliding from the same state and
    // stay in step.
    firstHalf->Open();
    secondHalf->Open();
}

void DoubleDoor::Close() {
    ASSERT_AS(firstHalf && secondHalf, "firstHalf && secondHalf");
    if (!firstHalf || !secondHalf)
        return;
    firstHalf->Close();
    secondHalf->Close();
}

int DoubleDoor::GetDoorState() const {
    ASSERT_AS(firstHalf, "firstHalf");
    // The first half answers for the pair; without one the door counts as closed.
    return firstHalf ? firstHalf->GetDoorState() : DOOR_IS_CLOSED;
}
