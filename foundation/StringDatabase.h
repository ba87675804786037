#pragma once
// The program's name tables (regions, events, damage sections, sound looks,
// object types) and the sub-type names of object types, loaded from ".sdb"
// archives in the object data directory.
#include <memory>
#include <string>
#include <vector>

#include "foundation/StringTable.h"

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
    // The same from the ObjectData setting's directory.
    static void Load(const std::vector<SubTypeTableSource>& subTypeSources);
    static void Release();

    static const char* GetString(unsigned arrayIndex, unsigned stringIndex);
    // The number of strings of a table (0 before loading).
    static unsigned GetTableSize(unsigned arrayIndex);
    static bool FindString(unsigned arrayIndex, const char* string, unsigned* index);
    static const char* GetSubTypeString(int et, int st);
    // Whether GetSubTypeString(et, st) has a string to give.
    static bool HasSubTypeString(int et, int st);

    static StringTable stringTableArray[MAX_ARRAY_TYPES];

private:
    static std::vector<std::unique_ptr<SubTypeStringTable>> subTypeTables;
    // Per exact type: 1 + the position of its table in subTypeTables, 0 for none.
    static unsigned subTypeTableIndex[EXACT_TYPE_COUNT];
};
