#include "foundation/StringDatabase.h"

#include <fstream>
#include <strings.h>

#include "foundation/Assert.h"
#include "platform/archive/Archive.h"

const char* const StringDatabase::StringArrayFiles[MAX_ARRAY_TYPES] = {
    "regions.sdb", "events.sdb", "dmgsect.sdb", "sd2look.sdb", "sd3look.sdb", "objects.sdb", "test.sdb",
};

StringTable StringDatabase::stringTableArray[MAX_ARRAY_TYPES];
std::vector<std::unique_ptr<SubTypeStringTable>> StringDatabase::subTypeTables;
unsigned StringDatabase::subTypeTableIndex[EXACT_TYPE_COUNT];

plat::Archive& operator>>(plat::Archive& ar, StringTable& table) {
    uint32_t count = ar.ReadU32();
    // Every pair holds at least two length bytes.
    ar.RequireItems(count, 2, "string pairs");
    table.keys.clear();
    table.values.clear();
    table.keys.reserve(count);
    table.values.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        table.keys.push_back(ar.ReadString());
        table.values.push_back(ar.ReadString());
    }
    table.tableSize = count;
    return ar;
}

plat::Archive& operator<<(plat::Archive& ar, const StringTable& table) {
    ar.WriteU32(table.tableSize);
    for (uint32_t i = 0; i < table.tableSize; ++i)
        ar << table.keys[i] << table.values[i];
    return ar;
}

std::string StringTable::objectDataDirectory = "data";

bool StringTable::Load(const char* fileName) {
    const std::string path = objectDataDirectory + "/" + fileName;
    StringTable loaded;
    try {
        plat::Archive ar = plat::Archive::LoadFile(path);
        ar >> loaded;
    } catch (const plat::ArchiveError& e) {
        keys.clear();
        values.clear();
        tableSize = 0;
        lastError = e.what();
        return false;
    }
    keys = std::move(loaded.keys);
    values = std::move(loaded.values);
    tableSize = loaded.tableSize;
    lastError.clear();
    return true;
}

bool StringTable::Save(const std::string& directory, const char* fileName) const {
    std::ofstream out(directory + "/" + fileName, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    plat::Archive ar(fileName, &out);
    ar << *this;
    ar.Flush();
    return bool(out);
}

void StringDatabase::Load(const std::string& objectDataDir, const std::vector<SubTypeTableSource>& subTypeSources) {
    StringTable::objectDataDirectory = objectDataDir;
    for (unsigned i = 0; i < MAX_ARRAY_TYPES; ++i)
        ASSERT_MSG(stringTableArray[i].Load(StringArrayFiles[i]), stringTableArray[i].lastError.c_str());
    Release();
    for (unsigned& index : subTypeTableIndex)
        index = 0;
    for (const SubTypeTableSource& source : subTypeSources) {
        if (source.exactType < 0 || source.exactType >= EXACT_TYPE_COUNT)
            continue;
        auto table = std::make_unique<SubTypeStringTable>();
        if (!table->Load((source.name + ".sdb").c_str()))
            continue;
        table->exactType = source.exactType;
        subTypeTables.push_back(std::move(table));
        subTypeTableIndex[source.exactType] = unsigned(subTypeTables.size());
    }
}

void StringDatabase::Release() {
    subTypeTables.clear();
    for (unsigned& index : subTypeTableIndex)
        index = 0;
}

const char* StringDatabase::GetString(unsigned arrayIndex, unsigned stringIndex) {
    ASSERT(arrayIndex < MAX_ARRAY_TYPES);
    ASSERT(stringIndex < stringTableArray[arrayIndex].tableSize);
    return stringTableArray[arrayIndex].keys[stringIndex].c_str();
}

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

const char* StringDatabase::GetSubTypeString(int et, int st) {
    ASSERT(0 <= et && et < EXACT_TYPE_COUNT);
    ASSERT(subTypeTableIndex[et] != 0);
    const SubTypeStringTable* theTable = subTypeTables[subTypeTableIndex[et] - 1].get();
    ASSERT(static_cast<unsigned int>(st) < theTable->tableSize);
    return theTable->keys[st].c_str();
}
