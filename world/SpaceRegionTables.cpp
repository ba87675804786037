/*
 * Turns the bytes of the region, beacon, distance and lights files into tables and back. The three
 * Parse functions work alike: they check the header and the exact file length, read into a
 * temporary, check the values there and copy to the caller's table only when nothing was refused;
 * otherwise they return false with the reason in the error string. The Image functions write the
 * same layouts. CheckRoutes follows NextHop through the distance matrix from region to region, so
 * it needs beacons and distances that have already passed their Parse.
 */
#include "world/SpaceRegionTables.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/Scalar.h"

// The setter asks for a positive value, so a negative one means that no constant has been set yet.
double HyperspaceBeaconDefinition::normalizationConstant = -1.0;

namespace {

// The attribute lets the compiler check the arguments against the format. Text beyond 255
// characters is cut off, since vsnprintf keeps the last byte of the buffer for the terminating
// zero.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Copies the bytes instead of casting the pointer, so the word may stand at any address. The bytes
// are taken in the machine's own order, which matches the files on a little-endian machine.
uint32_t Word(const uint8_t* bytes) {
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

void PutWord(std::vector<uint8_t>& out, uint32_t value) {
    // The old size is where the new bytes go. The data pointer is fetched after the resize,
    // because growing may move the storage.
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &value, 4);
}

void PutDouble(std::vector<uint8_t>& out, double value) {
    const size_t at = out.size();
    out.resize(at + 8);
    std::memcpy(out.data() + at, &value, 8);
}

// False for both infinities as well as for NaN, so the messages that say "not a number" cover
// infinite values too.
bool Usable(double d) { return std::isfinite(d); }

} // namespace

// ---------------------------------------------------------------------------
// Region records

void SpaceRegionPlanet::Read(const RecordReader& data, unsigned offset) {
    // Takes the values as they stand. Bytes 4 to 7 of the record lie between the sub-type and the
    // radius and belong to no field.
    subType = data.Get<int32_t>(offset + OFFSET_SUB_TYPE);
    radius = data.Get<double>(offset + OFFSET_RADIUS);
    data.GetXYZ<double>(offset + OFFSET_ORIENTATION, orientation);
    spinRate = data.Get<double>(offset + OFFSET_SPIN_RATE);
    data.GetXYZ<double>(offset + OFFSET_POSITION, position);
}

void SpaceRegionPlanet::Write(RecordWriter& record, unsigned offset) const {
    record.Put<int32_t>(offset + OFFSET_SUB_TYPE, subType);
    record.Put<double>(offset + OFFSET_RADIUS, radius);
    record.PutXYZ<double>(offset + OFFSET_ORIENTATION, orientation);
    record.Put<double>(offset + OFFSET_SPIN_RATE, spinRate);
    record.PutXYZ<double>(offset + OFFSET_POSITION, position);
}

void SpaceRegionDefinition::SetNebulaName(const char* name) {
    // Clearing all 24 bytes first leaves no remains of a longer old name, which matters because
    // Write stores the whole array. At most 23 characters are copied, so the last byte stays zero:
    // a name of 30 characters keeps its first 23.
    std::memset(nebulaName, 0, sizeof nebulaName);
    std::strncpy(nebulaName, name, NAME_SIZE - 1);
}

// Both checks come before the first assignment to a member, so a refused record leaves this
// definition unchanged.
bool SpaceRegionDefinition::Read(const RecordReader& data, std::string& error) {
    char name[NAME_SIZE];
    data.GetBytes(OFFSET_NEBULA_NAME, name, NAME_SIZE);
    // The search covers just the 24 bytes of the field; a zero in byte 23 is the last one that
    // will do.
    if (std::memchr(name, 0, NAME_SIZE) == nullptr) {
        error = "background name without its terminating zero";
        return false;
    }
    const uint32_t lights = data.Get<uint32_t>(OFFSET_NUMBER_OF_LIGHTS);
    // The count is unsigned, so a stored -1 reads as 4294967295 and is refused here as well.
    if (lights > MAX_LIGHTS) {
        error = Format("%u lights (a region holds at most %u)", lights, MAX_LIGHTS);
        return false;
    }
    std::memcpy(nebulaName, name, NAME_SIZE);
    data.GetXYZ<double>(OFFSET_BACKGROUND_ANGLES, backgroundAngles);
    data.GetXYZ<double>(OFFSET_JUMP_GATE_POSITION, jumpGatePosition);
    hasJumpGate = data.GetBool(OFFSET_HAS_JUMP_GATE);
    jumpGateId = ObjId::FromWord(data.Get<uint32_t>(OFFSET_JUMP_GATE_ID));
    // All ten slots are read, whether or not they hold a planet. Slot 2 starts at 80 + 2 * 72 =
    // 224.
    for (int i = 0; i < MAX_PLANETS; ++i)
        planets[i].Read(data, OFFSET_PLANETS + i * SpaceRegionPlanet::RECORD_SIZE);
    numberOfLights = lights;
    // All three light slots are read whatever the count says, so that Write gives back the unused
    // ones too. Light 1 has its colour at 804 + 16 = 820 and its direction at 856 + 24 = 880.
    for (unsigned i = 0; i < MAX_LIGHTS; ++i) {
        const unsigned at = OFFSET_LIGHT_COLORS + i * 16;
        lightColors[i] = {data.Get<float>(at), data.Get<float>(at + 4), data.Get<float>(at + 8),
                          data.Get<float>(at + 12)};
        data.GetXYZ<double>(OFFSET_LIGHT_DIRECTIONS + i * 24, lightDirections[i]);
    }
    return true;
}

// Must use the same offsets and types as Read. Bytes that belong to no field, such as 852 to 855
// between the colours and the directions, are not touched; SpaceRegionFile::Image has zeroed them
// beforehand.
void SpaceRegionDefinition::Write(RecordWriter& record) const {
    record.PutBytes(OFFSET_NEBULA_NAME, nebulaName, NAME_SIZE);
    record.PutXYZ<double>(OFFSET_BACKGROUND_ANGLES, backgroundAngles);
    record.PutXYZ<double>(OFFSET_JUMP_GATE_POSITION, jumpGatePosition);
    record.PutBool(OFFSET_HAS_JUMP_GATE, hasJumpGate);
    record.Put<uint32_t>(OFFSET_JUMP_GATE_ID, jumpGateId.Word());
    for (int i = 0; i < MAX_PLANETS; ++i)
        planets[i].Write(record, OFFSET_PLANETS + i * SpaceRegionPlanet::RECORD_SIZE);
    record.Put<uint32_t>(OFFSET_NUMBER_OF_LIGHTS, numberOfLights);
    for (unsigned i = 0; i < MAX_LIGHTS; ++i) {
        const unsigned at = OFFSET_LIGHT_COLORS + i * 16;
        record.Put<float>(at, lightColors[i].red);
        record.Put<float>(at + 4, lightColors[i].green);
        record.Put<float>(at + 8, lightColors[i].blue);
        record.Put<float>(at + 12, lightColors[i].alpha);
        record.PutXYZ<double>(OFFSET_LIGHT_DIRECTIONS + i * 24, lightDirections[i]);
    }
}

bool SpaceRegionFile::Parse(const uint8_t* bytes, size_t size,
                            SpaceRegionDefinition (&regions)[NUMBER_OF_SPACE_REGIONS], std::string& error) {
    // The two header words may be read only once the file is known to hold them.
    if (size < 8) {
        error = "shorter than its count and size words";
        return false;
    }
    if (Word(bytes) != NUMBER_OF_SPACE_REGIONS) {
        error = Format("holds %u regions, not %d", Word(bytes), NUMBER_OF_SPACE_REGIONS);
        return false;
    }
    if (Word(bytes + 4) != TABLE_SIZE) {
        error = Format("declares a table of %u bytes, not %u", Word(bytes + 4), TABLE_SIZE);
        return false;
    }
    // The length must match exactly, 8 + 159616 = 159624 bytes. This keeps the record pointers in
    // the loop below inside the buffer and refuses trailing bytes.
    if (size != FILE_SIZE) {
        error = Format("is %zu bytes long, not %u", size, FILE_SIZE);
        return false;
    }
    // Read into a copy, so that a refused file leaves the tables as they were.
    std::vector<SpaceRegionDefinition> read(NUMBER_OF_SPACE_REGIONS);
    for (int i = 0; i < NUMBER_OF_SPACE_REGIONS; ++i) {
        // Records follow the two header words without gaps: region 2 starts at 8 + 2 * 928 = 1864.
        RecordReader record(bytes + 8 + i * SpaceRegionDefinition::RECORD_SIZE, SpaceRegionDefinition::RECORD_SIZE);
        std::string why;
        if (!read[i].Read(record, why)) {
            error = Format("region %d: %s", i, why.c_str());
            return false;
        }
    }
    std::copy(read.begin(), read.end(), regions);
    return true;
}

std::vector<uint8_t> SpaceRegionFile::Image(const SpaceRegionDefinition (&regions)[NUMBER_OF_SPACE_REGIONS]) {
    std::vector<uint8_t> out;
    PutWord(out, NUMBER_OF_SPACE_REGIONS);
    PutWord(out, TABLE_SIZE);
    // Grows to the final size before the records are written: the writers point into this storage,
    // which must not move under them, and the bytes between the fields become zero. The two header
    // words are kept.
    out.resize(FILE_SIZE, 0);
    for (int i = 0; i < NUMBER_OF_SPACE_REGIONS; ++i) {
        RecordWriter record(out.data() + 8 + i * SpaceRegionDefinition::RECORD_SIZE,
                            SpaceRegionDefinition::RECORD_SIZE);
        regions[i].Write(record);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Beacon records

HyperspaceBeaconDefinition::HyperspaceBeaconDefinition() {
    // No region has index -1, so an unset link cannot be taken for a link to hyperspace, which is
    // region 0.
    for (int32_t& link : links)
        link = -1;
}

// Reads all twenty link slots, used or not, and checks nothing; BeaconFile::Parse judges the
// values afterwards.
void HyperspaceBeaconDefinition::ReadFrom(const RecordReader& data) {
    data.GetXYZ<double>(OFFSET_POSITION, position);
    numberOfLinks = data.Get<int32_t>(OFFSET_NUMBER_OF_LINKS);
    for (int i = 0; i < MAX_LINKS; ++i)
        links[i] = data.Get<int32_t>(OFFSET_LINKS + 4 * i);
    regionId = data.Get<int32_t>(OFFSET_REGION_ID);
}

void HyperspaceBeaconDefinition::WriteTo(RecordWriter& record) const {
    record.PutXYZ<double>(OFFSET_POSITION, position);
    record.Put<int32_t>(OFFSET_NUMBER_OF_LINKS, numberOfLinks);
    for (int i = 0; i < MAX_LINKS; ++i)
        record.Put<int32_t>(OFFSET_LINKS + 4 * i, links[i]);
    record.Put<int32_t>(OFFSET_REGION_ID, regionId);
}

// Compares only the distances from the linked regions to the destination; the way from here to the
// linked region does not count. The links serve as row numbers of the matrix and must therefore be
// valid regions.
int HyperspaceBeaconDefinition::NextHop(int destination, const double (*distances)[NUMBER_OF_SPACE_REGIONS]) const {
    ASSERT(destination != regionId);
    ASSERT(numberOfLinks > 0);
    ASSERT(destination > INVALID_SPACE_REGION && destination < NUMBER_OF_SPACE_REGIONS);
    // The strict comparison keeps the earlier link on a tie: links 5, 9 and 12 with distances 40,
    // 25 and 25 give 9.
    int best = links[0];
    for (int i = 1; i < numberOfLinks; ++i)
        if (distances[links[i]][destination] < distances[best][destination])
            best = links[i];
    return best;
}

void HyperspaceBeaconDefinition::SetNormalizationConstant(double nC) {
    // DistanceFile::Parse demands at least as much, so a constant it has accepted passes here.
    ASSERT_AS((nC > 0.0) && (!isEqual(nC, DBL_MAX)), "(nC>0.0)&&(!isEqual(nC,DBL_MAX))");
    normalizationConstant = nC;
}

bool BeaconFile::Parse(const uint8_t* bytes, size_t size,
                       HyperspaceBeaconDefinition (&beacons)[NUMBER_OF_SPACE_REGIONS], std::string& error) {
    if (size < 8) {
        error = "shorter than its count and size words";
        return false;
    }
    if (Word(bytes) != NUMBER_OF_SPACE_REGIONS) {
        error = Format("holds %u records, not %d", Word(bytes), NUMBER_OF_SPACE_REGIONS);
        return false;
    }
    // Here the second header word is the size of one record, unlike in region.def, where it is the
    // size of the whole table.
    if (Word(bytes + 4) != HyperspaceBeaconDefinition::RECORD_SIZE) {
        error = Format("declares records of %u bytes, not %u", Word(bytes + 4), HyperspaceBeaconDefinition::RECORD_SIZE);
        return false;
    }
    if (size != FILE_SIZE) {
        error = Format("is %zu bytes long, not %u", size, FILE_SIZE);
        return false;
    }
    std::vector<HyperspaceBeaconDefinition> read(NUMBER_OF_SPACE_REGIONS);
    for (int i = 0; i < NUMBER_OF_SPACE_REGIONS; ++i) {
        HyperspaceBeaconDefinition& beacon = read[i];
        beacon.ReadFrom(RecordReader(bytes + 8 + i * HyperspaceBeaconDefinition::RECORD_SIZE,
                                     HyperspaceBeaconDefinition::RECORD_SIZE));
        // The tables are indexed by region, so a record out of its place would describe the wrong
        // region.
        if (beacon.regionId != i) {
            error = Format("record %d belongs to region %d", i, beacon.regionId);
            return false;
        }
        // This check must precede the loop over the links, which runs up to this count in an array
        // of twenty.
        if (beacon.numberOfLinks < 0 || beacon.numberOfLinks > HyperspaceBeaconDefinition::MAX_LINKS) {
            error = Format("region %d has %d links (at most %d)", i, beacon.numberOfLinks,
                           HyperspaceBeaconDefinition::MAX_LINKS);
            return false;
        }
        // Only the used links are checked. For region 7, links from 0 to 171 other than 7 itself
        // are accepted, so NextHop can index the matrix with them.
        for (int l = 0; l < beacon.numberOfLinks; ++l)
            if (beacon.links[l] < 0 || beacon.links[l] >= NUMBER_OF_SPACE_REGIONS || beacon.links[l] == i) {
                error = Format("region %d links to region %d", i, beacon.links[l]);
                return false;
            }
        if (!Usable(beacon.position.x) || !Usable(beacon.position.y) || !Usable(beacon.position.z)) {
            error = Format("region %d: the beacon's position is not a number", i);
            return false;
        }
    }
    std::copy(read.begin(), read.end(), beacons);
    return true;
}

std::vector<uint8_t> BeaconFile::Image(const HyperspaceBeaconDefinition (&beacons)[NUMBER_OF_SPACE_REGIONS]) {
    std::vector<uint8_t> out;
    PutWord(out, NUMBER_OF_SPACE_REGIONS);
    PutWord(out, HyperspaceBeaconDefinition::RECORD_SIZE);
    out.resize(FILE_SIZE, 0);
    for (int i = 0; i < NUMBER_OF_SPACE_REGIONS; ++i) {
        RecordWriter record(out.data() + 8 + i * HyperspaceBeaconDefinition::RECORD_SIZE,
                            HyperspaceBeaconDefinition::RECORD_SIZE);
        beacons[i].WriteTo(record);
    }
    return out;
}

bool BeaconFile::CheckRoutes(const HyperspaceBeaconDefinition (&beacons)[NUMBER_OF_SPACE_REGIONS],
                             const TravelDistanceTable& distances, std::string& error) {
    // For each destination the next hops form one successor per region; every
    // region with links must reach the destination along them. A region known
    // to reach it is marked, so each destination costs one pass.
    for (int to = 0; to < NUMBER_OF_SPACE_REGIONS; ++to) {
        // A region without links is neither a destination nor a start here.
        if (beacons[to].numberOfLinks == 0)
            continue;
        signed char reaches[NUMBER_OF_SPACE_REGIONS] = {}; // 0 unknown, 1 yes
        // Marking the destination ends a walk on arrival. It also skips the start that equals the
        // destination, so NextHop is not asked for a route to its own region.
        reaches[to] = 1;
        for (int from = 0; from < NUMBER_OF_SPACE_REGIONS; ++from) {
            if (beacons[from].numberOfLinks == 0 || reaches[from])
                continue;
            int path[NUMBER_OF_SPACE_REGIONS];
            int length = 0;
            int at = from;
            while (!reaches[at]) {
                // There are only 171 regions besides the destination, so 172 steps without
                // arriving mean the route runs in a circle. The test also keeps the path array
                // within bounds, and a region without links is caught before NextHop, which needs
                // at least one.
                if (length == NUMBER_OF_SPACE_REGIONS || beacons[at].numberOfLinks == 0) {
                    error = Format("the route from region %d to region %d does not arrive", from, to);
                    return false;
                }
                path[length++] = at;
                at = beacons[at].NextHop(to, distances);
            }
            // The walk ended at a marked region, so everything on its path arrives too. After a
            // walk 3, 7, 2 to the destination, a later one from 5 to 7 stops at 7.
            for (int i = 0; i < length; ++i)
                reaches[path[i]] = 1;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Distances

bool DistanceFile::Parse(const uint8_t* bytes, size_t size, TravelDistanceTable& distances,
                         double& normalizationConstant, std::string& error) {
    if (size < 16) {
        error = "shorter than its header";
        return false;
    }
    if (Word(bytes) != ENTRIES) {
        error = Format("holds %u entries, not %u", Word(bytes), ENTRIES);
        return false;
    }
    double constant;
    // The constant starts at byte 4, right behind the count, where a double need not be aligned;
    // hence the copy.
    std::memcpy(&constant, bytes + 4, 8);
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused too.
    if (!(constant > 0.0) || !Usable(constant) || isEqual(constant, DBL_MAX)) {
        error = "its normalization constant is not a positive number";
        return false;
    }
    if (Word(bytes + 12) != MATRIX_SIZE) {
        error = Format("declares a matrix of %u bytes, not %u", Word(bytes + 12), MATRIX_SIZE);
        return false;
    }
    if (size != FILE_SIZE) {
        error = Format("is %zu bytes long, not %u", size, FILE_SIZE);
        return false;
    }
    std::vector<double> matrix(ENTRIES);
    std::memcpy(matrix.data(), bytes + 16, MATRIX_SIZE);
    // The matrix lies row by row: the distance from region 2 to region 5 is entry 2 * 172 + 5 =
    // 349.
    auto at = [&](int i, int j) { return matrix[i * NUMBER_OF_SPACE_REGIONS + j]; };
    for (int i = 0; i < NUMBER_OF_SPACE_REGIONS; ++i)
        for (int j = 0; j < NUMBER_OF_SPACE_REGIONS; ++j) {
            // Applies to all entries, including the diagonal and the row and column of hyperspace,
            // which the range check below leaves out.
            if (!Usable(at(i, j))) {
                error = Format("the distance from region %d to region %d is not a number", i, j);
                return false;
            }
            // Between two ordinary regions a distance is positive and below
            // the largest double even after scaling.
            if (i != 0 && j != 0 && i != j &&
                (!(at(i, j) > 0.0) || at(i, j) > DBL_MAX / HyperspaceBeaconDefinition::HYPERSPACE_SCALING_CONSTANT)) {
                error = Format("the distance from region %d to region %d is %g", i, j, at(i, j));
                return false;
            }
            if (!isEqual(at(i, j), at(j, i))) {
                error = Format("the distances between regions %d and %d differ", i, j);
                return false;
            }
        }
    for (int i = 0; i < NUMBER_OF_SPACE_REGIONS; ++i)
        for (int j = 0; j < NUMBER_OF_SPACE_REGIONS; ++j)
            distances[i][j] = at(i, j);
    // Set only now, together with the table, so a refused file changes neither. Passing the
    // constant on to the beacon definitions is left to the caller.
    normalizationConstant = constant;
    return true;
}

std::vector<uint8_t> DistanceFile::Image(const TravelDistanceTable& distances, double normalizationConstant) {
    std::vector<uint8_t> out;
    PutWord(out, ENTRIES);
    // Appended directly behind the 4-byte count without padding, as Parse expects it.
    PutDouble(out, normalizationConstant);
    PutWord(out, MATRIX_SIZE);
    for (int i = 0; i < NUMBER_OF_SPACE_REGIONS; ++i)
        for (int j = 0; j < NUMBER_OF_SPACE_REGIONS; ++j)
            PutDouble(out, distances[i][j]);
    return out;
}

// ---------------------------------------------------------------------------
// Lights files

bool ReadLightsFile(const uint8_t* bytes, size_t size, SpaceRegionDefinition& region, unsigned& dropped) {
    // Set before the first return, so the caller finds a defined value on failure too.
    dropped = 0;
    if (size < 4)
        return false;
    const uint32_t declared = Word(bytes);
    constexpr size_t LIGHT_SIZE = 4 * 4 + 3 * 8;
    // Only the lights that fit must be present: a file declaring five keeps three, reports two
    // dropped and needs 4 + 3 * 40 = 124 bytes.
    const uint32_t kept = std::min<uint32_t>(declared, SpaceRegionDefinition::MAX_LIGHTS);
    // The subtraction cannot wrap below zero, because sizes under 4 have already returned.
    if (size - 4 < kept * LIGHT_SIZE)
        return false;
    for (uint32_t i = 0; i < kept; ++i) {
        const uint8_t* light = bytes + 4 + i * LIGHT_SIZE;
        RecordReader data(light, LIGHT_SIZE);
        region.lightColors[i] = {data.Get<float>(0), data.Get<float>(4), data.Get<float>(8), data.Get<float>(12)};
        data.GetXYZ<double>(16, region.lightDirections[i]);
    }
    // Slots from this count on keep whatever the region held before.
    region.numberOfLights = kept;
    dropped = declared - kept;
    return true;
}

std::vector<uint8_t> LightsFileImage(const std::vector<LightColor>& colors,
                                     const std::vector<Vector3d<double>>& directions) {
    // Colour and direction of a light are paired by index, so both lists must be equally long.
    // Their length is not limited to three here, while ReadLightsFile keeps only the first three.
    ASSERT(colors.size() == directions.size());
    std::vector<uint8_t> out;
    PutWord(out, static_cast<uint32_t>(colors.size()));
    for (size_t i = 0; i < colors.size(); ++i) {
        for (float c : {colors[i].red, colors[i].green, colors[i].blue, colors[i].alpha}) {
            const size_t at = out.size();
            out.resize(at + 4);
            std::memcpy(out.data() + at, &c, 4);
        }
        PutDouble(out, directions[i].x);
        PutDouble(out, directions[i].y);
        PutDouble(out, directions[i].z);
    }
    return out;
}
