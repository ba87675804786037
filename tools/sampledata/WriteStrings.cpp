// The string tables: names of regions, game events, damage sections, sound
// looks and object types, and the sub-type names of object types.
#include <stdexcept>

#include "foundation/StringDatabase.h"
#include "tools/sampledata/SampleData.h"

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

// The names of object types, at their exact types; the cockpit names a
// target by them. Types without a name here have an empty one.
void WriteObjectNames(const std::filesystem::path& directory) {
    constexpr int JUMP_GATE = 58;
    StringTable table;
    const Pair first[] = {{"Fighter", "small ship"}, {"Station", "base"}, {"Asteroid", "rock"}};
    for (const Pair& p : first) {
        table.keys.emplace_back(p.key);
        table.values.emplace_back(p.value);
    }
    while (table.keys.size() <= size_t(JUMP_GATE)) {
        table.keys.emplace_back();
        table.values.emplace_back();
    }
    table.keys[JUMP_GATE] = "Jump Gate";
    Save(directory, "objects.sdb", table);
}

} // namespace

std::vector<SampleSubTypeTable> SampleSubTypeTables() { return {{1, "Fighter"}}; }

void WriteStringTables(const std::filesystem::path& dir) {
    // In the order of StringDatabase::StringArrayFiles.
    WriteTable(dir, "regions.sdb", {{"Sol", "home system"}, {"Vega", "frontier"}, {"Altair", "border"}});
    WriteTable(dir, "events.sdb", {{"GameStart", ""}, {"ShipDestroyed", ""}, {"MissionComplete", ""}});
    WriteTable(dir, "dmgsect.sdb", {{"Hull", ""}, {"Engines", ""}, {"Weapons", ""}, {"Shields", ""}});
    // The sound look-up tables: each sound's name at its number.
    WriteNameTable(dir, "sd2look.sdb", Sound2DNames());
    WriteNameTable(dir, "sd3look.sdb", Sound3DNames());
    WriteObjectNames(dir);
    WriteTable(dir, "test.sdb", {{"Alpha", "1"}, {"Beta", "2"}});
    // Sub-type tables: one per object type with more than one sub-type.
    WriteTable(dir, "Fighter.sdb", {{"Fighter Mk I", ""}, {"Fighter Mk II", ""}});
}

} // namespace sampledata
