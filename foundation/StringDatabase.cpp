/*
 * Fills a fixed set of string tables and a sparse set of sub-type tables, then answers lookups by
 * number or by name from static storage. Loading has to come before the lookups. The string
 * pointers handed out point into the tables, so a later load, or for sub-type strings a release,
 * ends their life.
 */
#include "foundation/StringDatabase.h"

#include <strings.h>

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"

const char* const StringDatabase::StringArrayFiles[MAX_ARRAY_TYPES] = {
    "regions.sdb", "events.sdb", "dmgsect.sdb", "sd2look.sdb", "sd3look.sdb", "objects.sdb", "test.sdb",
};

StringTable StringDatabase::stringTableArray[MAX_ARRAY_TYPES];
std::vector<std::unique_ptr<SubTypeStringTable>> StringDatabase::subTypeTables;
unsigned StringDatabase::subTypeTableIndex[EXACT_TYPE_COUNT];

void StringDatabase::Load(const std::string& objectDataDir, const std::vector<SubTypeTableSource>& subTypeSources) {
    StringTable::objectDataDirectory = objectDataDir;
    for (unsigned i = 0; i < MAX_ARRAY_TYPES; ++i)
        ASSERT_MSG(stringTableArray[i].Load(StringArrayFiles[i]), stringTableArray[i].lastError.c_str());
    // Drops the sub-type tables of an earlier load, so a type absent from the new sources does not
    // keep its old names.
    Release();
    for (const SubTypeTableSource& source : subTypeSources) {
        if (source.exactType < 0 || source.exactType >= EXACT_TYPE_COUNT)
            continue;
        auto table = std::make_unique<SubTypeStringTable>();
        if (!table->Load((source.name + ".sdb").c_str()))
            continue;
        table->exactType = source.exactType;
        subTypeTables.push_back(std::move(table));
        // The size after the push is the position plus one: the first table loaded stores 1, which
        // leaves 0 to mean none.
        subTypeTableIndex[source.exactType] = unsigned(subTypeTables.size());
    }
}

void StringDatabase::Load(const std::vector<SubTypeTableSource>& subTypeSources) {
    Load(TheApplicationSettings().GetObjectData(), subTypeSources);
}

void StringDatabase::Release() {
    subTypeTables.clear();
    // A nonzero index left behind would point into the emptied vector.
    for (unsigned& index : subTypeTableIndex)
        index = 0;
}

const char* StringDatabase::GetString(unsigned arrayIndex, unsigned stringIndex) {
    ASSERT(arrayIndex < MAX_ARRAY_TYPES);
    ASSERT(stringIndex < stringTableArray[arrayIndex].tableSize);
    return stringTableArray[arrayIndex].keys[stringIndex].c_str();
}

unsigned StringDatabase::GetTableSize(unsigned arrayIndex) {
    return arrayIndex < MAX_ARRAY_TYPES ? stringTableArray[arrayIndex].tableSize : 0;
}

// A linear scan that ignores case and reports the first match; when nothing matches, *index is
// left as it was.
bool StringDatabase::FindString(unsigned arrayIndex, const char* string, unsigned* index) {
    ASSERT(arrayIndex < MAX_ARRAY_TYPES);
    ASSERT(string);
    const StringTable& table = stringTableArray[arrayIndex];
    for (unsigned i = 0; i < table.tableSize; ++i) {
        if (strcasecmp(table.keys[i].c_str(), string) == 0) {
            *index = i;
            return true;
        }
    }
    return false;
}

bool StringDatabase::HasSubTypeString(int et, int st) {
    if (et < 0 || et >= EXACT_TYPE_COUNT || subTypeTableIndex[et] == 0)
        return false;
    return st >= 0 && static_cast<unsigned>(st) < subTypeTables[subTypeTableIndex[et] - 1]->tableSize;
}

const char* StringDatabase::GetSubTypeString(int et, int st) {
    ASSERT(0 <= et && et < EXACT_TYPE_COUNT);
    ASSERT(subTypeTableIndex[et] != 0);
    const SubTypeStringTable* theTable = subTypeTables[subTypeTableIndex[et] - 1].get();
    // The cast lets one comparison reject both ends: -1 becomes 4294967295, which is beyond the
    // table.
    ASSERT(static_cast<unsigned int>(st) < theTable->tableSize);
    return theTable->keys[st].c_str();
}
