#pragma once
// The writers of the sample game directory, one file per format. The tool
// (SampleData.cpp) runs them all; tests run them to build game directories
// of their own.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/sampledata/ResourcePack.h"

namespace sampledata {

// The archive streams of the sample directory.
std::vector<std::string> SampleStreamNames();

// Deterministic filler bytes: the same (n, seed) always gives the same bytes.
std::vector<uint8_t> PatternBytes(size_t n, uint32_t seed);

// The loader's samples (WriteResources.cpp): a 200,000-byte resource, a
// 40,000-byte one, a resource with a loose replacement and a texture with a
// loose replacement and its ".map" in `patchDirectory`.
void AddLoaderSamples(ResourcePack& pack, const std::filesystem::path& patchDirectory);

// The string tables (WriteStrings.cpp): the seven ".sdb" tables and the
// sub-type tables, into the object data directory.
void WriteStringTables(const std::filesystem::path& objectDataDirectory);

// The names of the sample's sub-type tables ("<name>.sdb") with the exact
// types they belong to.
struct SampleSubTypeTable {
    int exactType;
    const char* name;
};
std::vector<SampleSubTypeTable> SampleSubTypeTables();

// Writes everything into `game`; hand-written files are copied from `gamedata`.
void WriteGameDirectory(const std::filesystem::path& game, const std::filesystem::path& gamedata);

} // namespace sampledata
