/*
 * Builds the central station as a pair, a fixed body and the turning cylinder it carries. The body
 * is made first, a cylinder state is filled from its transform, region and race, and the object
 * database makes the cylinder from that state before the station is offered to the universe. The
 * cylinder takes its spin, place, bays and watcher size from its definition record. Sampling and
 * updating the cylinder also drive its bay watcher.
 */
#include "objects/Meridane.h"

#include <algorithm>
#include <memory>

#include "foundation/AssertAs.h"
#include "foundation/Constants.h"
#include "foundation/DataBuffer.h"
#include "sim/CollisionModel.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"

namespace {

Meridane stationPrototype(MERIDANE_STATION_CLASS);
// Built from a class type alone, this cylinder has no bay watcher, which is why the copy
// constructor, Sample and Update test for null.
MeridaneCylinder cylinderPrototype(MERIDANE_CYLINDER_CLASS);
MeridaneDefinition stationDefinition(MERIDANE_STATION_EXACT_TYPE, MERIDANE_STATION_DEFINITION_ID);
MeridaneCylinderDefinition cylinderDefinition(MERIDANE_CYLINDER_EXACT_TYPE, MERIDANE_CYLINDER_DEFINITION_ID);

// The station's size, which its parts are measured from.
constexpr double STATION_SIZE = 8000.0;

// Looks the definition up by exact type. If the entry is absent or of another class and the
// assertion lets execution go on, the generated definition stands in, so callers need no null
// test.
const MeridaneCylinderDefinition& CylinderDefinition(int exactType) {
    const auto* def = dynamic_cast<const MeridaneCylinderDefinition*>(ObjectDef(exactType));
    ASSERT_AS(def, "dynamic_cast<const MeridaneCylinderDefinition*>(ObjectDef(state.exactType))");
    return def ? *def : cylinderDefinition;
}

} // namespace

// ---- Definitions ----

// The generated station: a cylinder a quarter degree a cycle the other way,
// set into the station's top, no bays, and one squadron slot of seven.
MeridaneCylinderDefinition::MeridaneCylinderDefinition(int exactType, int definitionId)
    : MoveableDefinition(exactType, definitionId), spinRate(-4.0 * GAME_CYCLE_TIME),
      cylinderOffset(0, 0, STATION_SIZE * 0.18085), numBays(0), watcherSquadrons(1), watcherSquadronLimit(7) {}

// Reads every placement in the table whatever numBays says. The count is stored as found and held
// to the table only where the bays are built.
void MeridaneCylinderDefinition::CopyFrom(const RecordReader& data) {
    spinRate = data.Get<double>(OFFSET_SPIN_RATE);
    data.GetXYZ<double>(OFFSET_CYLINDER_OFFSET, cylinderOffset);
    numBays = data.Get<int32_t>(OFFSET_NUM_BAYS);
    watcherSquadrons = data.Get<int32_t>(OFFSET_WATCHER_SQUADRONS);
    watcherSquadronLimit = data.Get<int32_t>(OFFSET_WATCHER_SQUADRON_LIMIT);
    for (int i = 0; i < MAX_BAYS; ++i) bays[i].Read(data, OFFSET_BAYS + i * BayPlacement::RECORD_SIZE);
    MoveableDefinition::CopyFrom(data);
}

// Mirrors CopyFrom field for field, so the two must change together.
void MeridaneCylinderDefinition::WriteRecord(RecordWriter& record) const {
    MoveableDefinition::WriteRecord(record);
    record.Put<double>(OFFSET_SPIN_RATE, spinRate);
    record.PutXYZ<double>(OFFSET_CYLINDER_OFFSET, cylinderOffset);
    record.Put<int32_t>(OFFSET_NUM_BAYS, numBays);
    record.Put<int32_t>(OFFSET_WATCHER_SQUADRONS, watcherSquadrons);
    record.Put<int32_t>(OFFSET_WATCHER_SQUADRON_LIMIT, watcherSquadronLimit);
    for (int i = 0; i < MAX_BAYS; ++i) bays[i].Write(record, OFFSET_BAYS + i * BayPlacement::RECORD_SIZE);
}

// ---- Meridane ----

void Meridane::Write(DataBuffer* buffer) const {
    ASSERT_AS(buffer, "buffer");
    PhysicalThing::Write(buffer);
}

AbstractThing* Meridane::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const MeridaneInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const MeridaneInitialState*>(info)");
    auto station = std::make_unique<Meridane>(state);

    MeridaneCylinderInitialState cylinderState;
    // Only a starting value: the cylinder's own CreateFromInitialState replaces the translation
    // with the definition's offset.
    cylinderState.localTransform = station->GetTransform();
    cylinderState.transform = station->GetTransform();
    ASSERT_AS(dynamic_cast<const MeridaneCylinderDefinition*>(ObjectDef(MERIDANE_CYLINDER_EXACT_TYPE)),
              "dynamic_cast<const MeridaneCylinderDefinition*>(ObjectDef(MERIDANE_CYLINDER_EXACT_TYPE))");
    cylinderState.exactType = MERIDANE_CYLINDER_EXACT_TYPE;
    cylinderState.scale = 1.0;
    cylinderState.spaceRegionId = state->spaceRegionId;
    cylinderState.raceType = state->raceType;
    // Passed on because the cylinder builds its bays only when this is set.
    cylinderState.addToUniverse = state->addToUniverse;
    cylinderState.objectId = ObjectArray::NextComponentId();
    MoveableThing* cylinder = ObjectDatabase::CreateMoveableInstance(MERIDANE_CYLINDER_CLASS, &cylinderState);
    ASSERT_AS(cylinder, "cylinder");
    // The cylinder goes in before AddObject, so the universe receives a station that already has
    // its component.
    station->AddComponent(cylinder);
    station->ApplyDefinition();
    // Ownership leaves the unique_ptr here; the same raw pointer then goes to the universe, if
    // asked for, and to the caller.
    Meridane* made = station.release();
    if (state->addToUniverse) TheCurrentUniverse().AddObject(made);
    return made;
}

// Sets the box around the station before the base applies the rest. Here e is the half extent on
// each axis: (4000, 4000, 4000) at the origin gives a box from -4000 to 4000 each way.
void Meridane::ApplyDefinition() {
    Vector3d<double> e;
    const PhysicalDefinition* def = GetPhysicalDefinition();
    if (def && def->GetModelFlag()) {
        CollisionModel* model = GetCollisionModel();
        // The scale has to be set before the scaled extents are read.
        model->SetScale(GetRadius());
        e = model->GetScaledExtents();
    } else {
        // Without a collision model the station is the cube of its half size.
        const double h = GetScaledSize();
        e = Vector3d<double>(h, h, h);
    }
    const Vector3d<double> p = GetPosition();
    SetExtents(p - e, p + e);
    PhysicalThing::ApplyDefinition();
}

// ---- MeridaneCylinder ----

MeridaneCylinder::MeridaneCylinder(const MeridaneCylinderInitialState* state)
    : MoveableThing(INVALID_CLASS_TYPE, state) {
    const MeridaneCylinderDefinition& def = CylinderDefinition(state->exactType);
    bayWatcher = std::make_unique<MeridaneBayWatcher>(def.watcherSquadrons, def.watcherSquadronLimit);
}

// Each cylinder owns its watcher, so a copy clones it instead of sharing the pointer; a source
// without one gives a copy without one.
MeridaneCylinder::MeridaneCylinder(const MeridaneCylinder& other)
    : MoveableThing(other),
      bayWatcher(other.bayWatcher ? static_cast<MeridaneBayWatcher*>(other.bayWatcher->Clone()) : nullptr) {}

MeridaneCylinder::MeridaneCylinder(DataBuffer* buffer)
    : MoveableThing(buffer), bayWatcher(std::make_unique<MeridaneBayWatcher>(buffer)) {}

MeridaneCylinder::~MeridaneCylinder() { bayWatcher.reset(); }

// The watcher's record follows the base's, the order in which the buffer constructor reads them
// back.
void MeridaneCylinder::Write(DataBuffer* buffer) const {
    ASSERT_AS(buffer, "buffer");
    MoveableThing::Write(buffer);
    bayWatcher->Write(buffer);
}

// The watcher's Update belongs to the sampling step; the cylinder's own Update calls the watcher's
// Reset instead.
void MeridaneCylinder::Sample() {
    MoveableThing::Sample();
    if (bayWatcher) bayWatcher->Update();
}

void MeridaneCylinder::Update() {
    MoveableThing::Update();
    if (bayWatcher) bayWatcher->Reset();
}

// Calls PhysicalThing's version directly, passing over MoveableThing's, then gives the spin as a
// thrust on z alone.
void MeridaneCylinder::ApplyDefinition() {
    PhysicalThing::ApplyDefinition();
    AddThrust(Vector3d<double>(0, 0, CylinderDefinition(GetExactType()).spinRate));
}

AbstractThing* MeridaneCylinder::CreateFromInitialState(const InitialState* info) const {
    const auto* record = dynamic_cast<const MeridaneCylinderInitialState*>(info);
    ASSERT_AS(record, "dynamic_cast<const MeridaneCylinderInitialState*>(info)");
    // A copy, because the record is const and its local translation is about to change.
    MeridaneCylinderInitialState state(*record);
    const MeridaneCylinderDefinition& def = CylinderDefinition(state.exactType);
    ASSERT_AS(dynamic_cast<const MeridaneDefinition*>(ObjectDef(MERIDANE_STATION_EXACT_TYPE)),
              "dynamic_cast<const MeridaneDefinition*>(ObjectDef(MERIDANE_STATION_EXACT_TYPE))");
    // Puts the cylinder at its place in the station instead of at the station's position: with the
    // generated definition, (0, 0, 8000 * 0.18085) = (0, 0, 1446.8).
    state.localTransform.SetTranslation(def.cylinderOffset);
    auto cylinder = std::make_unique<MeridaneCylinder>(&state);

    if (state.addToUniverse) {
        // A bay count beyond the table is held to the table.
        const int numBays = std::clamp(def.numBays, int32_t(0), int32_t(MeridaneCylinderDefinition::MAX_BAYS));
        // A negative count becomes 0 and a count of 40 becomes 29, so the table is not read past
        // its end.
        AddPlacedBays(*cylinder, def.bays, numBays);
    }
    cylinder->ApplyDefinition();
    return cylinder.release();
}
