#include "objects/Planet.h"

#include <memory>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"
#include "world/SpaceRegionTables.h"

namespace {

Planet planetPrototype(PLANET_CLASS);
PlanetDefinition planetDefinition(PLANET_EXACT_TYPE, PLANET_DEFINITION_ID);

// The planet record of a region: the one of the planet's look (its tag),
// else the region's first planet; null when the region has none.
const SpaceRegionPlanet* RegionPlanet(const SpaceRegionDefinition& region, uint32_t look) {
    const SpaceRegionPlanet* first = nullptr;
    for (const SpaceRegionPlanet& planet : region.planets) {
        if (planet.subType < 0) continue;
        if (uint32_t(planet.subType) == look) return &planet;
        if (!first) first = &planet;
    }
    return first;
}

} // namespace

void PlanetDefinition::CopyFrom(const RecordReader& data) {
    data.GetXYZ<double>(OFFSET_VECTOR, vector);
    MoveableDefinition::CopyFrom(data);
}

void PlanetDefinition::WriteRecord(RecordWriter& record) const {
    MoveableDefinition::WriteRecord(record);
    record.PutXYZ<double>(OFFSET_VECTOR, vector);
}

void Planet::Write(DataBuffer* buffer) const {
    ASSERT_AS(buffer, "buffer");
    MoveableThing::Write(buffer);
}

AbstractThing* Planet::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const PlanetInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const PlanetInitialState*>(info)");
    auto planet = std::make_unique<Planet>(state);
    planet->ApplyDefinition();
    Planet* made = planet.release();
    if (state->addToUniverse) TheCurrentUniverse().AddObject(made);
    return made;
}

// A planet outside the region table, or in a region without a planet
// record, keeps the orientation, spin and scale it has; a model of no size
// gives no scale to divide by, and the planet keeps its own.
void Planet::ApplyDefinition() {
    const double s = GetScaledSize();
    const Vector3d<double> p = GetPosition();
    SetExtents(p - Vector3d<double>(s, s, s), p + Vector3d<double>(s, s, s));
    const auto* def = dynamic_cast<const PlanetDefinition*>(ObjectDef(GetExactType()));
    ASSERT_AS(def, "dynamic_cast<const PlanetDefinition*>(ObjectDef(GetExactType()))");
    const int region = GetSpaceRegionId();
    const SpaceRegionPlanet* look = nullptr;
    if (region > INVALID_SPACE_REGION && region < NUMBER_OF_SPACE_REGIONS)
        look = RegionPlanet(ObjectDatabase::GetSpaceRegionDefinition(region), GetPhysicalTag());
    if (look == nullptr) {
        Trace(TRACE_SIM, "Planet %d: region %d has no planet record\n", GetId().Value(), region);
    } else {
        RotateAboutXAxis(look->orientation.x);
        RotateAboutYAxis(look->orientation.y);
        RotateAboutZAxis(look->orientation.z);
        AddThrust(Vector3d<double>(0, look->spinRate, 0));
        if (def && def->size != 0.0)
            SetScale(look->radius / def->size);
        else
            Trace(TRACE_SIM, "Planet %d: its model has no size to scale by\n", GetId().Value());
    }
    PhysicalThing::ApplyDefinition();
}
