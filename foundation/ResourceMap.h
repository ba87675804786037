#pragma once
// The master map "meridanemaster.map" and the ".map" of a loose texture: two
// lists of archive streams (hard disk, CD) and one block of resource headers
// per resource type, as white-space separated text.
//
// The map is outside input: every token is bounded, every count and index is
// checked before use, and a bad map throws ResourceMapError naming the file,
// the line and what is wrong.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ResourceTypes.h"

class ResourceMapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Longest keyword or name token of a map.
inline constexpr size_t MAX_MAP_TOKEN = 127;

inline constexpr const char* MASTER_MAP_NAME = "meridanemaster.map";

struct ResourceMap {
    std::vector<std::string> hdStreams; // numbered by resource_file_index
    std::vector<std::string> cdStreams;
    std::vector<ResourceRecord> records; // block i describes resource type i
};

// Parses a map. `fileName` names the file in errors. Checks that block i has
// type i, that there are at most RESOURCE_TYPE_COUNT blocks, and that every
// valid entry's resource_file_index names a hard-disk stream unless
// `checkStreamIndexes` is false (a loose texture's ".map" lists no streams of
// its own).
ResourceMap ParseResourceMap(std::string_view text, const std::string& fileName, bool checkStreamIndexes = true);

// Reads and parses a map file; a file that cannot be read is a ResourceMapError too.
ResourceMap LoadResourceMap(const std::string& path, bool checkStreamIndexes = true);

// The text form that ParseResourceMap reads.
std::string FormatResourceMap(const ResourceMap& map);
