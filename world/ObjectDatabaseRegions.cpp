// The object database's tables about the space regions: the region records,
// the beacon network and the hyperspace distances, the route finder over
// them, and the ids of each region's beacon and jump gate at run time.
#include <cfloat>

#include "foundation/AssertAs.h"
#include "foundation/Scalar.h"
#include "foundation/Trace.h"
#include "objects/HyperspaceBeacon.h"
#include "platform/sys/Files.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"
#include "world/PhysicalDefinition.h"
#include "world/SwitchPointsFile.h"

// The tables are indexed by region id, so records with the same index in different tables belong
// to the same region.
SpaceRegionDefinition ObjectDatabase::spaceRegionDefs[NUMBER_OF_SPACE_REGIONS];
HyperspaceBeaconDefinition ObjectDatabase::hyperspaceBeaconDefs[NUMBER_OF_SPACE_REGIONS];
TravelDistanceTable ObjectDatabase::travelDistance;
ObjId ObjectDatabase::regionBeaconIds[NUMBER_OF_SPACE_REGIONS];

namespace {

const char* const REGION_RANGE = "id > INVALID_SPACE_REGION && id < NUMBER_OF_SPACE_REGIONS";
const char* const REGION_ID_RANGE = "regionId > INVALID_SPACE_REGION && regionId < NUMBER_OF_SPACE_REGIONS";

// A missing file ends in ReleaseFatal with the caller's message; the dereference below relies on
// that call not returning.
std::vector<uint8_t> ReadOrStop(const std::string& path, const char* missingMessage) {
    auto bytes = plat::ReadWholeFile(path);
    if (!bytes)
        ReleaseFatal("%s", missingMessage);
    return std::move(*bytes);
}

} // namespace

SpaceRegionDefinition& SpaceRegionDef(int regionId) { return ObjectDatabase::GetSpaceRegionDefinition(regionId); }

SpaceRegionDefinition& ObjectDatabase::GetSpaceRegionDefinition(int id) {
    ASSERT_AS(id > INVALID_SPACE_REGION && id < NUMBER_OF_SPACE_REGIONS, REGION_RANGE);
    return spaceRegionDefs[id];
}

HyperspaceBeaconDefinition& ObjectDatabase::GetHyperspaceBeaconDefinition(int id) {
    ASSERT_AS(id > INVALID_SPACE_REGION && id < NUMBER_OF_SPACE_REGIONS, REGION_RANGE);
    return hyperspaceBeaconDefs[id];
}

// Supplies the database's own distance table to the overload that chooses the hop, so the answer
// follows whatever distances are loaded and scaled at the time of the call.
int HyperspaceBeaconDefinition::NextHop(int destination) const {
    return NextHop(destination, ObjectDatabase::TravelDistances());
}

void ObjectDatabase::ReadSpaceRegionDefinitions() {
    const std::vector<uint8_t> bytes =
        ReadOrStop(DataFile("region.def"), "Unable to open space region definition file!");
    std::string error;
    if (!SpaceRegionFile::Parse(bytes.data(), bytes.size(), spaceRegionDefs, error))
        ReleaseFatal("Invalid space region definition file region.def: %s", error.c_str());
}

// Leaves the distances and the normalization constant as the file gives them; ScaleHyperspaceData
// must follow before they are used with scaled beacon positions.
void ObjectDatabase::ReadHyperspaceDistances() {
    const std::vector<uint8_t> bytes =
        ReadOrStop(DataFile("hyperspaceDistance.def"), "Unable to locate hyperspace distance definition file!");
    std::string error;
    double constant = 0;
    if (!DistanceFile::Parse(bytes.data(), bytes.size(), travelDistance, constant, error))
        ReleaseFatal("Invalid hyperspace distance file hyperspaceDistance.def: %s", error.c_str());
    HyperspaceBeaconDefinition::SetNormalizationConstant(constant);
}

// The order matters: scaling needs the distances, the constant and the beacon positions all
// loaded, and the route check needs the scaled table.
void ObjectDatabase::ReadHyperspaceBeaconDefinitions() {
    ReadHyperspaceDistances();
    const std::vector<uint8_t> bytes =
        ReadOrStop(DataFile("beacons.def"), "Unable to open hyperspace beacon definition file!");
    std::string error;
    if (!BeaconFile::Parse(bytes.data(), bytes.size(), hyperspaceBeaconDefs, error))
        ReleaseFatal("Invalid hyperspace beacon file beacons.def: %s", error.c_str());
    ScaleHyperspaceData();
    // Routes follow the scaled distances, in which a region is at distance 0
    // from itself.
    if (!BeaconFile::CheckRoutes(hyperspaceBeaconDefs, travelDistance, error))
        ReleaseFatal("Invalid hyperspace beacon file beacons.def: %s", error.c_str());
}

// Multiplies positions, distances and the constant by one factor, so their ratios stay as they
// were: a distance of 6 over a constant of 3 is 2, and with a factor of 10 it is 60 over 30, still
// 2. A second call without reading the files again would scale everything twice.
void ObjectDatabase::ScaleHyperspaceData() {
    constexpr double SCALE = HyperspaceBeaconDefinition::HYPERSPACE_SCALING_CONSTANT;
    ASSERT_AS(HyperspaceBeaconDefinition::GetNormalizationConstant() > 0.0,
              "HyperspaceBeaconDefinition::GetNormalizationConstant()>0.0");
    static_assert(SCALE > 0.0 && SCALE < DBL_MAX);
    for (HyperspaceBeaconDefinition& beacon : hyperspaceBeaconDefs)
        beacon.position = beacon.position * SCALE;
    ScaleTravelDistances();
    HyperspaceBeaconDefinition::SetNormalizationConstant(HyperspaceBeaconDefinition::GetNormalizationConstant() *
                                                         SCALE);
}

// Visits each pair above the diagonal once and scales both mirrored cells. With regions 1 to 3 the
// pairs are (1,2), (1,3) and (2,3); the last row has no pair left but still gets its diagonal
// zeroed.
void ObjectDatabase::ScaleTravelDistances() {
    constexpr double SCALE = HyperspaceBeaconDefinition::HYPERSPACE_SCALING_CONSTANT;
    // Row and column 0, hyperspace itself, keep their stored values.
    for (int i = 1; i < NUMBER_OF_SPACE_REGIONS; ++i) {
        for (int j = i + 1; j < NUMBER_OF_SPACE_REGIONS; ++j) {
            ASSERT_AS(travelDistance[i][j] > 0.0, "travelDistance[i][j] > 0.0");
            // DBL_MAX must not be scaled: a factor above 1 would turn it into infinity.
            ASSERT_AS(!isEqual(travelDistance[i][j], DBL_MAX), "!isEqual(travelDistance[i][j],DBL_MAX)");
            ASSERT_AS(travelDistance[j][i] > 0.0, "travelDistance[j][i] > 0.0");
            ASSERT_AS(!isEqual(travelDistance[j][i], DBL_MAX), "!isEqual(travelDistance[j][i],DBL_MAX)");
            travelDistance[i][j] *= SCALE;
            travelDistance[j][i] *= SCALE;
        }
        travelDistance[i][i] = 0.0;
    }
    // Includes row and column 0, so the unscaled hyperspace values have to be symmetric in the
    // file too.
    for (int i = 0; i < NUMBER_OF_SPACE_REGIONS; ++i)
        for (int j = 0; j < NUMBER_OF_SPACE_REGIONS; ++j)
            ASSERT_AS(isEqual(travelDistance[i][j], travelDistance[j][i]),
                      "isEqual(travelDistance[i][j],travelDistance[j][i])");
}

void ObjectDatabase::SetRegionBeaconId(int regionId, ObjId id) {
    ASSERT_AS(regionId > INVALID_SPACE_REGION && regionId < NUMBER_OF_SPACE_REGIONS, REGION_ID_RANGE);
    ASSERT_AS(id != nullId, "id != nullId");
    regionBeaconIds[regionId] = id;
}

ObjId ObjectDatabase::GetRegionBeaconId(int regionId) {
    ASSERT_AS(regionId > INVALID_SPACE_REGION && regionId < NUMBER_OF_SPACE_REGIONS, REGION_ID_RANGE);
    return regionBeaconIds[regionId];
}

// Asks the object itself for its region rather than searching regionBeaconIds. An id that the
// current universe cannot resolve gives -1, while the id of some other kind of thing fails the
// assertion.
int ObjectDatabase::GetBeaconRegion(const ObjId& beaconId) {
    ASSERT_AS(beaconId != nullId, "id != nullId");
    AbstractThing* thing = nullptr;
    if (!TheCurrentUniverse().GetPointer(beaconId, &thing)) return -1;
    const auto* beacon = dynamic_cast<const HyperspaceBeacon*>(thing);
    ASSERT_AS(beacon, "dynamic_cast<const HyperspaceBeacon*>(thing)");
    return beacon->GetRegionValue();
}

// The id is kept in the region record, not in a table of its own, and hasJumpGate is set along
// with it so that the two agree.
void ObjectDatabase::SetRegionJumpGateId(int regionId, ObjId id) {
    ASSERT_AS(regionId > INVALID_SPACE_REGION && regionId < NUMBER_OF_SPACE_REGIONS, REGION_ID_RANGE);
    ASSERT_AS(id != nullId, "id != nullId");
    spaceRegionDefs[regionId].jumpGateId = id;
    spaceRegionDefs[regionId].hasJumpGate = true;
}

// Equal ends return false before any check and leave route untouched. Otherwise the regions are
// appended, both ends included, without clearing what the list held: going from 2 to 5 by way of 3
// adds 2, 3, 5.
bool ObjectDatabase::FindHyperspaceRoute(int from, int to, std::vector<int>* route, std::vector<int>* hotspots) {
    if (from == to)
        return false;
    ASSERT_AS(route != nullptr, "list != NULL");
    (void)hotspots;
    ASSERT_AS(from > INVALID_SPACE_REGION && from < NUMBER_OF_SPACE_REGIONS, REGION_RANGE);
    ASSERT_AS(to > INVALID_SPACE_REGION && to < NUMBER_OF_SPACE_REGIONS, REGION_RANGE);
    route->push_back(from);
    // The loaded beacons are proven to arrive; the bound keeps a route over
    // tables changed since from looping.
    const HyperspaceBeaconDefinition* at = &hyperspaceBeaconDefs[from];
    // The end is recognised by the region id stored in the beacon record, not by the index, so
    // record n must carry region id n.
    for (int steps = 0; at->GetRegionId() != to; ++steps) {
        ASSERT_MSG(steps < NUMBER_OF_SPACE_REGIONS, "a hyperspace route longer than the number of regions");
        const int next = at->NextHop(to);
        route->push_back(next);
        at = &hyperspaceBeaconDefs[next];
    }
    return true;
}

// Must run after the definitions are loaded, since PhysicalDefinition::CopyFrom overwrites the
// same switch points. A disabled option or an absent file leaves the loaded values; a malformed
// file is fatal.
void ObjectDatabase::ReadSwitchPoints() {
    if (!files.readSwitchPoints)
        return;
    auto bytes = plat::ReadWholeFile(plat::JoinPath(files.dataPath, SwitchPointsFile::FILE_NAME));
    if (!bytes)
        return;
    int32_t count = 0;
    std::vector<SwitchPointsFile::Record> records;
    std::string error;
    // Read whole before anything is applied: a broken file changes nothing.
    if (!SwitchPointsFile::Parse(bytes->data(), bytes->size(), count, records, error))
        ReleaseFatal("Invalid SwitchPoints.lod file: %s", error.c_str());
    if (count != NUMBER_OF_EXACT_TYPES)
        ReleaseFatal("Invalid SwitchPoints.def file:  %d, %d", count, NUMBER_OF_EXACT_TYPES);
    // dynamic_cast of a null pointer gives null, so a record whose lookup yields null is passed
    // over like one for a non-physical definition. If an id occurs twice, the later record wins.
    for (const SwitchPointsFile::Record& r : records) {
        // Only the physical definitions have switch points.
        if (auto* def = dynamic_cast<PhysicalDefinition*>(FindDefinitionById(r.definitionId)))
            def->SetSwitchPoints(r.model, r.texture);
    }
}
