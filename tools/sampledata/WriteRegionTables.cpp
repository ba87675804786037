// The hyperspace tables the game only reads: the beacon network of the 172
// regions and the travel distances between them, and the lights files of the
// region backgrounds.
//
// The network is a grid of 19 x 9 regions (region 0, hyperspace itself, has
// no beacon links), each linked both ways to its neighbours across, along and
// on a diagonal. Travel distances are shortest paths through the network, so
// from every region some link lies strictly nearer to any destination: the
// next hops of every route converge.
#include <cmath>
#include <queue>

#include "sim/MeleeScenario.h"
#include "tools/sampledata/SampleData.h"
#include "world/GeneratedContent.h"
#include "world/SpaceRegionTables.h"

namespace sampledata {

namespace fs = std::filesystem;

namespace {

constexpr int COLUMNS = 19;
constexpr int ROWS = 9;
static_assert(COLUMNS * ROWS == NUMBER_OF_SPACE_REGIONS - 1);

int RegionAt(int column, int row) { return 1 + row * COLUMNS + column; }

// The region of the combat start and where its beacon stands from the
// mission region's, in units of the hyperspace scale: 15000 units off, on
// the side away from the raiders' waiting point.
constexpr int START_REGION = 54;
const Vector3d<double> START_REGION_BEACON_OFFSET(0.08, 0.0, 0.06);

} // namespace

void BuildHyperspaceNetwork(HyperspaceBeaconDefinition (&beacons)[NUMBER_OF_SPACE_REGIONS],
                            TravelDistanceTable& distances, double& normalizationConstant) {
    for (int i = 0; i < NUMBER_OF_SPACE_REGIONS; ++i) {
        beacons[i] = HyperspaceBeaconDefinition();
        beacons[i].regionId = i;
    }
    // Positions in units of the hyperspace scale, slightly staggered so that
    // the map does not look ruled.
    for (int row = 0; row < ROWS; ++row)
        for (int column = 0; column < COLUMNS; ++column) {
            HyperspaceBeaconDefinition& beacon = beacons[RegionAt(column, row)];
            beacon.position = {column * 1.0 + 0.25 * std::sin(row * 1.7 + column), 0.1 * std::cos(column * 0.9),
                               row * 1.0 + 0.25 * std::cos(column * 1.3 + row)};
            const int steps[][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}};
            for (const auto& step : steps) {
                const int c = column + step[0], r = row + step[1];
                if (c < 0 || c >= COLUMNS || r < 0 || r >= ROWS)
                    continue;
                beacon.links[beacon.numberOfLinks++] = RegionAt(c, r);
            }
        }

    // The sample mission's raiders wait in hyperspace a few thousand units
    // short of the beacon of the region they are sent against: the grid is
    // set down so that this beacon stands there, and they arrive within a
    // minute (a step of the grid is 150000 units, half an hour of flight).
    const Vector3d<double> missionBeacon =
        Vector3d<double>(RAIDER_BEACON_POINT[0], RAIDER_BEACON_POINT[1], RAIDER_BEACON_POINT[2]) /
        HyperspaceBeaconDefinition::HYPERSPACE_SCALING_CONSTANT;
    const Vector3d<double> shift = missionBeacon - beacons[RAIDER_BEACON_REGION].position;
    for (int i = 1; i < NUMBER_OF_SPACE_REGIONS; ++i)
        beacons[i].position = beacons[i].position + shift;

    // The combat start's region stands beside the mission's region in
    // hyperspace, linked to it, so that the mission's first human formation,
    // which waits in the start region, reaches the region it is sent to
    // within minutes rather than hours; it keeps its links across the grid.
    beacons[START_REGION].position = beacons[RAIDER_BEACON_REGION].position + START_REGION_BEACON_OFFSET;
    beacons[START_REGION].links[beacons[START_REGION].numberOfLinks++] = RAIDER_BEACON_REGION;
    beacons[RAIDER_BEACON_REGION].links[beacons[RAIDER_BEACON_REGION].numberOfLinks++] = START_REGION;

    // Shortest paths (Dijkstra from every region), the link lengths being
    // the distances between the beacons.
    auto length = [&](int a, int b) {
        const Vector3d<double> d = beacons[a].position - beacons[b].position;
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    };
    double largest = 0;
    for (int i = 0; i < NUMBER_OF_SPACE_REGIONS; ++i)
        for (int j = 0; j < NUMBER_OF_SPACE_REGIONS; ++j)
            distances[i][j] = 0;
    for (int from = 1; from < NUMBER_OF_SPACE_REGIONS; ++from) {
        std::vector<double> best(NUMBER_OF_SPACE_REGIONS, INFINITY);
        using Item = std::pair<double, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
        best[from] = 0;
        open.push({0, from});
        while (!open.empty()) {
            const auto [d, at] = open.top();
            open.pop();
            if (d > best[at])
                continue;
            for (int l = 0; l < beacons[at].numberOfLinks; ++l) {
                const int next = beacons[at].links[l];
                const double through = d + length(at, next);
                if (through < best[next]) {
                    best[next] = through;
                    open.push({through, next});
                }
            }
        }
        for (int to = 1; to < NUMBER_OF_SPACE_REGIONS; ++to) {
            distances[from][to] = best[to];
            largest = std::max(largest, best[to]);
        }
    }
    // Dijkstra from each end can differ in the last bit: make the matrix
    // exactly symmetric.
    for (int i = 1; i < NUMBER_OF_SPACE_REGIONS; ++i)
        for (int j = i + 1; j < NUMBER_OF_SPACE_REGIONS; ++j)
            distances[j][i] = distances[i][j];
    normalizationConstant = largest;
}

void WriteRegionTables(const fs::path& objectDataDirectory, const fs::path& modelDirectory) {
    fs::create_directories(objectDataDirectory);
    fs::create_directories(modelDirectory);
    static HyperspaceBeaconDefinition beacons[NUMBER_OF_SPACE_REGIONS];
    static TravelDistanceTable distances;
    double normalization = 0;
    BuildHyperspaceNetwork(beacons, distances, normalization);
    WriteFile(objectDataDirectory / "beacons.def", BeaconFile::Image(beacons));
    WriteFile(objectDataDirectory / "hyperspaceDistance.def", DistanceFile::Image(distances, normalization));

    // Every background lights its region from three sides, so that a hull's
    // shape reads against black space whichever way it is seen: a strong key
    // light tinted by the region's star, a cooler fill from the other side
    // and a back light from behind and below. Directions are the way each
    // light shines.
    for (int region = 1; region < NUMBER_OF_SPACE_REGIONS; ++region) {
        const float tint = static_cast<float>(region % 7) / 14.0f;
        const std::vector<LightColor> colors = {{1.0f, 0.95f - tint * 0.3f, 0.85f - tint * 0.5f, 1.0f},
                                                {0.30f + tint * 0.2f, 0.38f, 0.55f, 1.0f},
                                                {0.55f, 0.50f + tint * 0.2f, 0.45f + tint * 0.3f, 1.0f}};
        const std::vector<Vector3d<double>> directions = {
            Vector3d<double>(-0.55, -0.45, -0.70).Normalized(), Vector3d<double>(0.80, 0.10, 0.30).Normalized(),
            Vector3d<double>(0.15, 0.55, 0.80).Normalized()};
        WriteFile(modelDirectory / (SpaceRegionBackgroundName(region) + ".nli"), LightsFileImage(colors, directions));
    }
}

} // namespace sampledata
