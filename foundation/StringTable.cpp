/*
 * Reads and writes string tables as a count followed by alternating keys and values. Loading
 * parses into a temporary table and moves it over only after the whole read has succeeded, so a
 * bad file leaves an empty table and not a half-filled one.
 */
#include "foundation/StringTable.h"

#include <fstream>

#include "platform/archive/Archive.h"

plat::Archive& operator>>(plat::Archive& ar, StringTable& table) {
    uint32_t count = ar.ReadU32();
    // Every pair holds at least two length bytes.
    ar.RequireItems(count, 2, "string pairs");
    table.keys.clear();
    table.values.clear();
    // Reserving waits until the count has been checked against the data left, so a corrupt count
    // does not ask for a huge allocation.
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
    // Both vectors must hold at least tableSize strings, since the loop does not look at their own
    // sizes.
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
    // Flushed before the stream is tested, so that an error met while writing shows in the result.
    ar.Flush();
    return bool(out);
}
