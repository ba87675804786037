/*
 * Turns station and ring definitions into objects. A station's creation record leads to a new
 * station, a ring built as its component when the definition names one, extents measured from both
 * models, and only then entry into the current universe. The ring goes through its own creation
 * method, which places it by its definition's offset and starts its spin. The two are linked by
 * exact type numbers in the definition tables, so a station entry and its ring entry have to
 * agree.
 */
#include "objects/OrbitalStation.h"

#include <cmath>
#include <memory>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "sim/CollisionModel.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"

namespace {

// The creation methods of both prototypes work from their argument alone, and nothing of the
// prototype's own state reaches the new object.
OrbitalStation stationPrototype(ORBITAL_STATION_CLASS);
StationRotatingRing ringPrototype(STATION_RING_CLASS);

// The rings turn slowly, about a degree a second.
constexpr double RING_SPIN = 0.0625;

// Which station carries which ring: the refugee station and the partial
// station were never finished and have none.
OrbitalStationDefinition delkStationDef(42, 103000, 43);
// The third argument names the ring by exact type and must equal the first argument of a ring
// definition below: station 44 carries ring 45.
OrbitalStationDefinition ringStationDef(44, 103001, 45);
OrbitalStationDefinition kordanTransferStationDef(46, 103002, 47);
OrbitalStationDefinition damagedTransferStationDef(61, 103003, 62);
OrbitalStationDefinition kordanRefugeeStationDef(63, 103004);
OrbitalStationDefinition kordanPartialStationDef(64, 103005);
StationRotatingRingDefinition ringRingDef(45, 103100, RING_SPIN);
// The negative rate turns this ring the opposite way from the others.
StationRotatingRingDefinition delkRingDef(43, 103101, -RING_SPIN);
// 0.0625 * 1.5 gives 0.09375 degrees a cycle, a full turn in 3840 cycles.
StationRotatingRingDefinition kordanTransferRingDef(47, 103102, RING_SPIN * 1.5);
// The damaged ring still turns, haltingly slow.
StationRotatingRingDefinition damagedTransferRingDef(62, 103103, RING_SPIN * 0.25);

// Half-extents of a type's model at the definition's size; a type without
// a collision model counts as the cube of its half size.
Vector3d<double> ModelHalfExtents(int exactType) {
    // The cast gives null for a type whose definition is not a physical one; its half-extents then
    // come out as zero.
    const auto* def = dynamic_cast<const PhysicalDefinition*>(ObjectDef(exactType));
    CollisionModel* model = def && def->GetModelFlag() ? ObjectDatabase::GetCollisionModel(exactType) : nullptr;
    if (model == nullptr) {
        const double h = def ? def->halfSize : 0.0;
        return Vector3d<double>(h, h, h);
    }
    // The scale has to be set before the extents are read, since the extents wanted are those at
    // the definition's size.
    model->SetScale(def ? def->size : 1.0);
    return model->GetScaledExtents();
}

} // namespace

// ---- Definitions ----

void OrbitalStationDefinition::CopyFrom(const RecordReader& data) {
    ringType = data.Get<int32_t>(OFFSET_RING_TYPE);
    data.GetXYZ<double>(OFFSET_VECTOR, vector);
    PhysicalDefinition::CopyFrom(data);
}

// The base part goes first and the station's own two fields follow at their fixed offsets, the
// same ones CopyFrom reads.
void OrbitalStationDefinition::WriteRecord(RecordWriter& record) const {
    PhysicalDefinition::WriteRecord(record);
    record.Put<int32_t>(OFFSET_RING_TYPE, ringType);
    record.PutXYZ<double>(OFFSET_VECTOR, vector);
}

void StationRotatingRingDefinition::CopyFrom(const RecordReader& data) {
    spinRate = data.Get<double>(OFFSET_SPIN_RATE);
    data.GetXYZ<double>(OFFSET_RING_OFFSET, ringOffset);
    MoveableDefinition::CopyFrom(data);
}

void StationRotatingRingDefinition::WriteRecord(RecordWriter& record) const {
    MoveableDefinition::WriteRecord(record);
    record.Put<double>(OFFSET_SPIN_RATE, spinRate);
    record.PutXYZ<double>(OFFSET_RING_OFFSET, ringOffset);
}

// ---- OrbitalStation ----

const OrbitalStationDefinition& OrbitalStation::Definition() const {
    // The definition is looked up by exact type on each call. Callers get a reference and make no
    // null test, so a station needs an exact type that has a station definition.
    const auto* def = dynamic_cast<const OrbitalStationDefinition*>(ObjectDef(GetExactType()));
    ASSERT_AS(def, "dynamic_cast<const OrbitalStationDefinition*>(ObjectDef(GetExactType()))");
    return *def;
}

void OrbitalStation::Write(DataBuffer* buffer) const {
    ASSERT_AS(buffer, "buffer");
    PhysicalThing::Write(buffer);
}

AbstractThing* OrbitalStation::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const OrbitalStationInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const OrbitalStationInitialState*>(info)");
    // The unique pointer owns the station until it is complete, so an exception while the ring is
    // built frees it.
    auto station = std::make_unique<OrbitalStation>(state);
    const OrbitalStationDefinition& def = station->Definition();
    if (def.ringType != -1) {
        StationRotatingRingInitialState ring(station->GetTransform());
        ring.exactType = def.ringType;
        // Replaces the position copied from the station's transform: the ring is a component, so
        // its place is relative to the station. The ring's creation method then puts in its
        // definition's offset.
        ring.localTransform.SetTranslationMatrix(Vector3d<double>(0, 0, 0));
        ring.scale = state->scale;
        ring.objectId = ObjectArray::NextComponentId();
        // The ring belongs to the station and must not enter the universe as an object of its own.
        ring.addToUniverse = 0;
        MoveableThing* made = ObjectDatabase::CreateMoveableInstance(STATION_RING_CLASS, &ring);
        ASSERT_AS(made, "ring");
        station->AddComponent(made);
    }
    // The extents must be set before AddObject, so that the universe receives a station that
    // already has its bounds.
    station->ApplyDefinition();
    OrbitalStation* made = station.release();
    if (state->addToUniverse) TheCurrentUniverse().AddObject(made);
    return made;
}

void OrbitalStation::ApplyDefinition() {
    const OrbitalStationDefinition& def = Definition();
    const Vector3d<double> e = ModelHalfExtents(GetExactType());
    const Vector3d<double> r = def.ringType != -1 ? ModelHalfExtents(def.ringType) : Vector3d<double>(0, 0, 0);
    // Takes the larger half-extent on each axis: a station of (100, 40, 40) with a ring of (20,
    // 90, 90) gives (100, 90, 90).
    Vector3d<double> m(std::fmax(std::fabs(e.x), std::fabs(r.x)), std::fmax(std::fabs(e.y), std::fabs(r.y)),
                       std::fmax(std::fabs(e.z), std::fabs(r.z)));
    TransformByOrientation(m);
    // Rotation can turn components negative. A quarter turn about z makes (100, 90, 90) into (-90,
    // 100, 90); without the absolute values the lower x bound would lie above the upper one.
    m = Vector3d<double>(std::fabs(m.x), std::fabs(m.y), std::fabs(m.z));
    const Vector3d<double>& t = GetTransform().Translation();
    SetExtents(t - m, t + m);
    PhysicalThing::ApplyDefinition();
}

// ---- StationRotatingRing ----

void StationRotatingRing::Write(DataBuffer* buffer) const {
    ASSERT_AS(buffer, "buffer");
    MoveableThing::Write(buffer);
}

AbstractThing* StationRotatingRing::CreateFromInitialState(const InitialState* info) const {
    const auto* record = dynamic_cast<const StationRotatingRingInitialState*>(info);
    ASSERT_AS(record, "dynamic_cast<const StationRotatingRingInitialState*>(info)");
    // Works on a copy because the caller's record is const and the translation has to change
    // before the ring is constructed from it.
    StationRotatingRingInitialState state(*record);
    const auto* def = dynamic_cast<const StationRotatingRingDefinition*>(ObjectDef(state.exactType));
    ASSERT_AS(def, "dynamic_cast<const StationRotatingRingDefinition*>(ObjectDef(state.exactType))");
    if (def) state.localTransform.SetTranslation(def->ringOffset);
    auto ring = std::make_unique<StationRotatingRing>(&state);
    ring->ApplyDefinition();
    return ring.release();
}

void StationRotatingRing::ApplyDefinition() {
    PhysicalThing::ApplyDefinition();
    const auto* def = dynamic_cast<const StationRotatingRingDefinition*>(ObjectDef(GetExactType()));
    ASSERT_AS(def, "dynamic_cast<const StationRotatingRingDefinition*>(ObjectDef(GetExactType()))");
    // Only the z component is set, so the ring turns about its own axis and does not tumble.
    if (def) AddThrust(Vector3d<double>(0, 0, def->spinRate));
}
