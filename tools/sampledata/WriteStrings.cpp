// The string tables: names of regions, game events, damage sections, sound
// looks and object types, and the sub-type names of object types.
#include <iterator>
#include <stdexcept>
#include <string>

#include "foundation/StringDatabase.h"
#include "tools/sampledata/SampleData.h"
#include "world/GeneratedContent.h"
#include "world/ObjectTypes.h"
#include "world/SpaceRegionTables.h"

namespace sampledata {

namespace {

struct Pair {
    const char* key;
    const char* value;
};

void Save(const std::filesystem::path& directory, const char* fileName, StringTable& table) {
    table.tableSize = uint32_t(table.keys.size());
    std::filesystem::create_directories(directory);
    if (!table.Save(directory.string(), fileName))
        throw std::runtime_error("cannot write " + (directory / fileName).string());
}

void WriteTable(const std::filesystem::path& directory, const char* fileName, std::initializer_list<Pair> pairs) {
    StringTable table;
    for (const Pair& p : pairs) {
        table.keys.emplace_back(p.key);
        table.values.emplace_back(p.value);
    }
    Save(directory, fileName, table);
}

// A table of names without values.
void WriteNameTable(const std::filesystem::path& directory, const char* fileName, const std::vector<std::string>& names) {
    StringTable table;
    for (const std::string& name : names) {
        table.keys.push_back(name);
        table.values.emplace_back();
    }
    Save(directory, fileName, table);
}

// The display names of the exact types, at their type numbers: the model
// viewer's "Model:" line and the cockpit's target line show them. Each fits
// the cockpit's target text (29 characters) with a sub-type's mark after it.
// clang-format off
const char* const kObjectNames[] = {
    "Launch Dummy", "Plasma Bolt", "Quelvar Bolt", "Drovan Bolt", "Stormvane Bolt",                 // 0
    "Heavy Plasma Bolt", "Raider Bolt", "Raider Heavy Bolt", "Nav Point", "Missile",                // 5
    "Heavy Missile", "Energy Beam", "Heavy Beam Emitter", "Beam Emitter", "Meridane Station",       // 10
    "Meridane Cylinder", "Upper Bay Door", "Lower Bay Door", "Left Service Hatch",                  // 15
    "Right Service Hatch", "Upper Hangar Door", "Lower Hangar Door", "Carrier", "Carrier Turret",   // 19
    "Carrier Flak Turret", "Carrier Aft Turret", "Carrier Keel Turret", "Turret Guns", "Destroyer", // 24
    "Destroyer Bridge", "Destroyer Turret", "Destroyer Turret Guns", "Heavy Turret",                // 29
    "Heavy Turret Guns", "Skyvane", "Skyvane Escape Pod", "Skyvane Hull", "Skyvane Missile",        // 33
    "Skyvane Missile Rack", "Kestrel", "Freighter", "Cruiser", "Orbital Station",                   // 38
    "Orbital Station Ring", "Trade Station", "Trade Station Ring", "Research Station",              // 43
    "Research Station Ring", "Tug", "Defence Platform", "Platform Turret", "Platform Flak Turret",  // 47
    "Platform Heavy Turret", "Hornet", "Battleship", "Battleship Turret", "Frigate",                // 52
    "Frigate Bridge", "Jump Gate", "Bulk Freighter", "Tanker", "Mining Station",                    // 57
    "Mining Station Ring", "Shipyard", "Depot", "Hyperspace Vortex", "Courier", "Shuttle",          // 62
    "Repair Tug", "Salvage Tug", "Armed Transport", "Transport Cargo Pod", "Gunboat Transport",     // 68
    "Transport Engine Pod", "Planet", "Explosion", "Large Explosion", "Dreadnought", "Lancer",      // 73
    "Wasp", "Fortress Platform", "Monitor", "Command Ship", "Escort Carrier", "Picket",             // 79
    "Heavy Cruiser", "Harrier", "Liner", "Bastion Platform", "Bastion Turret", "Falcon",            // 85
    "Ore Carrier", "Light Cruiser", "Assault Ship", "Viper", "Drone", "Raider", "Corvette",         // 91
    "Outer Hangar Door", "Inner Hangar Door", "Mothership", "Spectre", "Siege Ship",                // 98
    "Container Ship", "Colony Ship", "Talon", "Battlecruiser", "Corsair", "Tender", "Marauder",     // 103
    "Warden", "Bulwark", "Survey Tug", "Shrike", "Lance", "Gunship", "Sentinel", "Vanguard",        // 110
    "Hyperspace Beacon", "Double Door", "Bay", "Flagship", "Flagship Bridge",                       // 118
    "Flagship Engine Block", "Flagship Hangar", "Strike Carrier", "Pathfinder", "Interdictor",      // 123
    "Heavy Frigate", "Passenger Ship", "Hospital Ship", "Prison Ship", "Squadron", "Formation",     // 128
    "Wreckage", "Container", "Fire", "Faction", "Battle Group", "Task Group", "Captain", "Story",   // 134
};
// clang-format on
static_assert(std::size(kObjectNames) == NUMBER_OF_EXACT_TYPES);

// The planet's type: its sub-types are its looks.
constexpr int PLANET_TYPE = 74;

// Names of two syllables, 13 by 13.
const char* const kFirstSyllables[] = {"Ar", "Bel", "Cor", "Dra", "El", "Fen", "Gal",
                                       "Hal", "Ior", "Kar", "Lum", "Mor", "Nes"};
const char* const kSecondSyllables[] = {"a", "is", "on", "us", "ar", "eth", "ia", "or", "une", "ax", "ea", "im", "os"};

// A sub-type is a mark of its type; the planets are worlds of their own,
// named from two syllables (one name for each of the planet's looks).
std::string SubTypeName(int exactType, int subType) {
    static const char* const marks[] = {"Mk I", "Mk II", "Mk III", "Mk IV", "Mk V", "Mk VI", "Mk VII", "Mk VIII"};
    if (exactType == PLANET_TYPE)
        return std::string(kFirstSyllables[(subType / 13) % 13]) + kSecondSyllables[subType % 13];
    const std::string name = kObjectNames[exactType];
    if (subType >= 0 && subType < int(std::size(marks)))
        return name + " " + marks[subType];
    return name + " " + std::to_string(subType + 1);
}

} // namespace

// Every physical type of more than one sub-type has a table, named after the
// type's model code, as the object database asks for it.
std::vector<SampleSubTypeTable> SampleSubTypeTables() {
    std::vector<SampleSubTypeTable> tables;
    for (int type = 0; type < NUMBER_OF_EXACT_TYPES; ++type)
        if (const PhysicalContent* content = PhysicalTypeContent(type); content && content->numSubTypes > 1)
            tables.push_back({type, content->modelCode});
    return tables;
}

std::vector<std::string> SampleRegionNames() {
    static const char* const kinds[] = {"Reach", "Expanse", "Drift", "Deep"};
    std::vector<std::string> names = {"Hyperspace"};
    for (int i = 0; i + 1 < NUMBER_OF_SPACE_REGIONS; ++i)
        names.push_back(std::string(kFirstSyllables[i % 13]) + kSecondSyllables[(i / 13 + 2 * i) % 13] + " " +
                        kinds[i % 4]);
    return names;
}

std::vector<std::string> SampleObjectNames() { return {std::begin(kObjectNames), std::end(kObjectNames)}; }

std::vector<std::string> SampleSubTypeNames(int exactType) {
    std::vector<std::string> names;
    const PhysicalContent* content = PhysicalTypeContent(exactType);
    for (int k = 0; content && k < content->numSubTypes; ++k) names.push_back(SubTypeName(exactType, k));
    return names;
}

void WriteStringTables(const std::filesystem::path& dir) {
    // In the order of StringDatabase::StringArrayFiles.
    WriteNameTable(dir, "regions.sdb", SampleRegionNames());
    WriteTable(dir, "events.sdb", {{"GameStart", ""}, {"ShipDestroyed", ""}, {"MissionComplete", ""}});
    WriteTable(dir, "dmgsect.sdb", {{"Hull", ""}, {"Engines", ""}, {"Weapons", ""}, {"Shields", ""}});
    // The sound look-up tables: each sound's name at its number.
    WriteNameTable(dir, "sd2look.sdb", Sound2DNames());
    WriteNameTable(dir, "sd3look.sdb", Sound3DNames());
    WriteNameTable(dir, "objects.sdb", SampleObjectNames());
    WriteTable(dir, "test.sdb", {{"Alpha", "1"}, {"Beta", "2"}});
    // Sub-type tables: one per object type with more than one sub-type.
    for (const SampleSubTypeTable& table : SampleSubTypeTables())
        WriteNameTable(dir, (std::string(table.name) + ".sdb").c_str(), SampleSubTypeNames(table.exactType));
}

} // namespace sampledata
