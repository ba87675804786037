#pragma once
// The three tables about the 172 space regions that the object database
// loads at start-up: one region record per region (region.def: background,
// jump gate, planet, lights), one hyperspace beacon record per region
// (beacons.def: beacon position and the links of the beacon network) and the
// matrix of hyperspace travel distances (hyperspaceDistance.def).
//
// The files are little-endian images of the records the 32-bit program kept
// in memory. Each record is read and written field by field at its offset;
// the readers here take the bytes of a whole file and answer either the
// tables or the reason the file is refused, so that bad data never reaches
// the simulation.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/RecordImage.h"
#include "foundation/Vector3d.h"
#include "world/InitialState.h"
#include "world/LocationThing.h"
#include "world/ObjId.h"

constexpr int HYPER_SPACE_REGION = 0;

// One planet of a region record; 72 bytes.
struct SpaceRegionPlanet {
    static constexpr unsigned OFFSET_SUB_TYPE = 0;
    static constexpr unsigned OFFSET_RADIUS = 8;
    static constexpr unsigned OFFSET_ORIENTATION = 16;
    static constexpr unsigned OFFSET_SPIN_RATE = 40;
    static constexpr unsigned OFFSET_POSITION = 48;
    static constexpr unsigned RECORD_SIZE = 72;

    int32_t subType = -1; // -1: no planet
    double radius = 0;
    Vector3d<double> orientation{0, 0, 0}; // degrees about x, y, z, in that order
    double spinRate = 0;                   // degrees per cycle about the vertical axis
    Vector3d<double> position{0, 0, 0};

    void Read(const RecordReader& data, unsigned offset);
    void Write(RecordWriter& record, unsigned offset) const;
};

struct LightColor {
    float red = 0, green = 0, blue = 0, alpha = 0;
};

// The record of one space region; 928 bytes.
struct SpaceRegionDefinition {
    static constexpr int MAX_PLANETS = 10;
    static constexpr unsigned MAX_LIGHTS = 3;
    static constexpr unsigned NAME_SIZE = 24;
    static constexpr unsigned OFFSET_NEBULA_NAME = 0;
    static constexpr unsigned OFFSET_BACKGROUND_ANGLES = 24;
    static constexpr unsigned OFFSET_JUMP_GATE_POSITION = 48;
    static constexpr unsigned OFFSET_HAS_JUMP_GATE = 72;
    static constexpr unsigned OFFSET_JUMP_GATE_ID = 76;
    static constexpr unsigned OFFSET_PLANETS = 80;
    static constexpr unsigned OFFSET_NUMBER_OF_LIGHTS = 800;
    static constexpr unsigned OFFSET_LIGHT_COLORS = 804;
    static constexpr unsigned OFFSET_LIGHT_DIRECTIONS = 856;
    static constexpr unsigned RECORD_SIZE = 928;
    static_assert(OFFSET_PLANETS + MAX_PLANETS * SpaceRegionPlanet::RECORD_SIZE == OFFSET_NUMBER_OF_LIGHTS);
    static_assert(OFFSET_LIGHT_COLORS + MAX_LIGHTS * 16 + 4 == OFFSET_LIGHT_DIRECTIONS);
    static_assert(OFFSET_LIGHT_DIRECTIONS + MAX_LIGHTS * 24 == RECORD_SIZE);

    char nebulaName[NAME_SIZE] = {}; // zero-terminated
    Vector3d<double> backgroundAngles{0, 0, 0};
    Vector3d<double> jumpGatePosition{0, 0, 0};
    bool hasJumpGate = false;
    ObjId jumpGateId; // set at run time; null in the file
    SpaceRegionPlanet planets[MAX_PLANETS];
    uint32_t numberOfLights = 0;
    LightColor lightColors[MAX_LIGHTS];
    Vector3d<double> lightDirections[MAX_LIGHTS] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

    void SetNebulaName(const char* name);
    // Reads a record; false (with the reason) when it cannot be one.
    bool Read(const RecordReader& data, std::string& error);
    void Write(RecordWriter& record) const;
};

// The beacon record of one region; 112 bytes.
class HyperspaceBeaconDefinition {
public:
    static constexpr int MAX_LINKS = 20;
    static constexpr unsigned OFFSET_POSITION = 0;
    static constexpr unsigned OFFSET_NUMBER_OF_LINKS = 24;
    static constexpr unsigned OFFSET_LINKS = 28;
    static constexpr unsigned OFFSET_REGION_ID = 108;
    static constexpr unsigned RECORD_SIZE = 112;
    static_assert(OFFSET_LINKS + MAX_LINKS * 4 == OFFSET_REGION_ID);
    // Beacon positions, travel distances and the normalization constant are
    // stored in units of this many world units.
    static constexpr double HYPERSPACE_SCALING_CONSTANT = 150000.0;

    HyperspaceBeaconDefinition();

    static unsigned DataSize() { return RECORD_SIZE; }
    int GetRegionId() const { return regionId; }
    // Takes the fields of a 112-byte record as they stand.
    void ReadFrom(const RecordReader& data);
    void WriteTo(RecordWriter& record) const;
    // The link to take towards a destination: of the used links, the first
    // whose travel distance to the destination is smallest.
    int NextHop(int destination) const;
    int NextHop(int destination, const double (*distances)[NUMBER_OF_SPACE_REGIONS]) const;

    static double GetNormalizationConstant() { return normalizationConstant; }
    static void SetNormalizationConstant(double nC);

    Vector3d<double> position{0, 0, 0};
    int32_t numberOfLinks = 0;
    int32_t links[MAX_LINKS];
    int32_t regionId = -1;

private:
    static double normalizationConstant;
};

// The distance matrix: row = from-region, column = to-region.
using TravelDistanceTable = double[NUMBER_OF_SPACE_REGIONS][NUMBER_OF_SPACE_REGIONS];

// region.def: the count 172, the table's byte size, the 172 records.
namespace SpaceRegionFile {
constexpr unsigned TABLE_SIZE = NUMBER_OF_SPACE_REGIONS * SpaceRegionDefinition::RECORD_SIZE;
constexpr unsigned FILE_SIZE = 8 + TABLE_SIZE;
static_assert(TABLE_SIZE == 159616);
bool Parse(const uint8_t* bytes, size_t size, SpaceRegionDefinition (&regions)[NUMBER_OF_SPACE_REGIONS],
           std::string& error);
std::vector<uint8_t> Image(const SpaceRegionDefinition (&regions)[NUMBER_OF_SPACE_REGIONS]);
} // namespace SpaceRegionFile

// beacons.def: the count 172, the record size 112, the 172 records. Every
// record belongs to the region of its index, holds at most 20 links and
// links only to regions.
namespace BeaconFile {
constexpr unsigned FILE_SIZE = 8 + NUMBER_OF_SPACE_REGIONS * HyperspaceBeaconDefinition::RECORD_SIZE;
bool Parse(const uint8_t* bytes, size_t size, HyperspaceBeaconDefinition (&beacons)[NUMBER_OF_SPACE_REGIONS],
           std::string& error);
std::vector<uint8_t> Image(const HyperspaceBeaconDefinition (&beacons)[NUMBER_OF_SPACE_REGIONS]);
// Every route between two regions that have links must reach its
// destination by next hops within the number of regions.
bool CheckRoutes(const HyperspaceBeaconDefinition (&beacons)[NUMBER_OF_SPACE_REGIONS],
                 const TravelDistanceTable& distances, std::string& error);
} // namespace BeaconFile

// hyperspaceDistance.def: the entry count 29584, the normalization constant,
// the matrix's byte size and the matrix row by row. Distances between two
// regions other than hyperspace are positive and finite, and the matrix is
// symmetric.
namespace DistanceFile {
constexpr unsigned ENTRIES = NUMBER_OF_SPACE_REGIONS * NUMBER_OF_SPACE_REGIONS;
constexpr unsigned MATRIX_SIZE = 8 * ENTRIES;
constexpr unsigned FILE_SIZE = 16 + MATRIX_SIZE;
bool Parse(const uint8_t* bytes, size_t size, TravelDistanceTable& distances, double& normalizationConstant,
           std::string& error);
std::vector<uint8_t> Image(const TravelDistanceTable& distances, double normalizationConstant);
} // namespace DistanceFile

// A region's lights file ("<background>.nli"): the number of lights, then for
// each light four float colour components and three double direction
// components. A record holds three lights: further ones are dropped and
// counted in `dropped`. False when the file is too short for what it declares.
bool ReadLightsFile(const uint8_t* bytes, size_t size, SpaceRegionDefinition& region, unsigned& dropped);
std::vector<uint8_t> LightsFileImage(const std::vector<LightColor>& colors,
                                     const std::vector<Vector3d<double>>& directions);
