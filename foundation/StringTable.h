#pragma once
// A table of (key, value) string pairs as a ".sdb" archive holds it: a 32-bit
// count, then the pairs, each string in the archive's string form.
#include <cstdint>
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

