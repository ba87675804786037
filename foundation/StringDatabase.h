#pragma once
// The program's name tables (regions, events, damage sections, sound looks,
// object types) and the sub-type names of object types, loaded from ".sdb"
// archives in the object data directory.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class Archive;
}

struct StringTable {
    virtual ~StringTable() = default;

    // Reads "<objectDataDirectory>/<fileName>". On failure the table stays
    // empty, `lastError` says why (naming the file) and the result is false.
    bool Load(const char* fileName);
    // Stores the table in the same form (the sample-data writer and tests use it).
    bool Save(const std::string& directory, const char* fileName) const;

    std::vector<std::string> keys;
    std::vector<std::string> values;
    uint32_t tableSize = 0;
    std::string lastError;

    // Where the tables are read from: the object data directory.
    static std::string objectDataDirectory;
};

// Throws plat::ArchiveError on a bad table; the count is checked against the data left.
plat::Archive& operator>>(plat::Archive& ar, StringTable& table);
plat::Archive& operator<<(plat::Archive& ar, const StringTable& table);

struct SubTypeStringTable : StringTable {
    int exactType = -1;
};

// An object type whose sub-types have names: its exact type and its
// definition's name (the table is "<name>.sdb").
struct SubTypeTableSource {
    int exactType;
    std::string name;
};

class StringDatabase {
public:
    enum : unsigned { MAX_ARRAY_TYPES = 7 };
    static constexpr int EXACT_TYPE_COUNT = 142;
    static const char* const StringArrayFiles[MAX_ARRAY_TYPES];

    // Loads the seven tables from `objectDataDir`, then the sub-type table of
    // every type in `subTypeSources` that has one. A missing or bad fixed
    // table is the assertion "stringTableArray[i].Load(StringArrayFiles[i])"
    // with the reason as its message; a missing sub-type table is silent.
    static void Load(const std::string& objectDataDir, const std::vector<SubTypeTableSource>& subTypeSources);
    static void Release();

    static const char* GetString(unsigned arrayIndex, unsigned stringIndex);
    static bool FindString(unsigned arrayIndex, const char* string, unsigned* index);
    static const char* GetSubTypeString(int et, int st);

    static StringTable stringTableArray[MAX_ARRAY_TYPES];

private:
    static std::vector<std::unique_ptr<SubTypeStringTable>> subTypeTables;
    // Per exact type: 1 + the position of its table in subTypeTables, 0 for none.
    static unsigned subTypeTableIndex[EXACT_TYPE_COUNT];
};
