/*
 * Builds, saves and restores hyperspace beacons and ties them to the regions they mark. A beacon
 * made from an initial state gets its definition, joins the current universe and is then entered
 * in the object database under its region; one read from a buffer is only entered there. The
 * creation record and the beacon's own record both put the region after what their base class
 * writes, so each reader and writer pair must keep the same order.
 */
#include "objects/HyperspaceBeacon.h"

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"
#include "world/RecordForms.h"

namespace {

HyperspaceBeacon beaconPrototype(HYPERSPACE_BEACON_CLASS);
HSpaceBeaconDefinition beaconDefinition(HYPERSPACE_BEACON_EXACT_TYPE, HYPERSPACE_BEACON_DEFINITION_ID);

} // namespace

HyperspaceBeaconInitialState::HyperspaceBeaconInitialState(DataBuffer* buffer) : PhysicalInitialState(buffer) {
    vector = ReadVectorItem(buffer);
    buffer->Read(region);
}

void HyperspaceBeaconInitialState::Write(DataBuffer* buffer) const {
    PhysicalInitialState::Write(buffer);
    WriteVectorItem(buffer, vector);
    buffer->Write(region, 4);
}

HyperspaceBeacon::HyperspaceBeacon(int classType) : PhysicalThing(classType), region(-1) {}

HyperspaceBeacon::HyperspaceBeacon(const HyperspaceBeaconInitialState* state)
    : PhysicalThing(INVALID_CLASS_TYPE, state), region(state->region) {}

HyperspaceBeacon::HyperspaceBeacon(DataBuffer* buffer) : PhysicalThing(buffer), region(-1) {
    buffer->Read(region);
    // A saved beacon names the region it marks; one outside the region table
    // is a broken record, refused before it reaches the table.
    if (buffer->IsChecked() && (region < 0 || region >= NUMBER_OF_SPACE_REGIONS))
        throw DataBufferError("a hyperspace beacon names no space region");
}

void HyperspaceBeacon::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    PhysicalThing::Write(buffer);
    buffer->Write(region, 4);
}

// The extent is a box two units a side around the beacon: at (10, 0, 0) it runs from (9, -1, -1)
// to (11, 1, 1).
void HyperspaceBeacon::ApplyDefinition() {
    const Vector3d<double> one(1, 1, 1);
    const Vector3d<double> position = GetPosition();
    SetExtents(position - one, position + one);
    PhysicalThing::ApplyDefinition();
}

AbstractThing* HyperspaceBeacon::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const HyperspaceBeaconInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const HyperspaceBeaconInitialState*>(info)");
    ASSERT(state);
    auto* beacon = new HyperspaceBeacon(state);
    beacon->ApplyDefinition();
    TheCurrentUniverse().AddObject(beacon);
    ObjectDatabase::SetRegionBeaconId(state->region, beacon->GetId());
    return beacon;
}

// Unlike creation from an initial state, this neither applies the definition nor adds the beacon
// to the universe.
AbstractThing* HyperspaceBeacon::CreateFromBuffer(DataBuffer* buffer) const {
    auto* beacon = new HyperspaceBeacon(buffer);
    ObjectDatabase::SetRegionBeaconId(beacon->region, beacon->GetId());
    return beacon;
}
