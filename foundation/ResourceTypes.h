#pragma once
// Resource types, the record that says where one resource lies, and the
// per-type tables of such records.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum ResourceType {
    UNKNOWN_RES = 0,
    TEXTURE_RES = 1,
    BITMAP_RES = 2,
    AUDIO_RES = 3,
    SSM_RES = 4,
    COLLISION_RES = 5,
    DM_FILE_RES = 6,
    DEF_FILE_RES = 7,
    BIN_SKIN_RES = 8,
    ASC_SKIN_RES = 9,
    SKIN_LIST_RES = 10,
    COCKPIT_RES = 11,
    MODEL_RES = 12,
    AVI_RES = 13,
    FONT_DESC_RES = 14,
};

inline constexpr int RESOURCE_TYPE_COUNT = 15;

// Display names indexed by type number ("UNKNOWN", "Texture", ...).
extern const char* const ResourceTypeNames[RESOURCE_TYPE_COUNT];

// Longest name of a resource (its loose file name) in the tables.
inline constexpr size_t MAX_PATCH_FILE_NAME = 79;

// Texture table flags.
inline constexpr uint32_t TEXTURE_FLAG_TWELVE_LEVELS = 1u << 0; // 12 consecutive entries instead of 4
inline constexpr uint32_t TEXTURE_FLAG_UNCOMPRESSED = 1u << 1;

int GetResourceTypeFromExtension(std::string_view extension);
int GetResourceTypeFromFileName(std::string_view fileName);
bool IsTextureType(int type);
const char* GetResourceTypeName(int type);

struct ResourceHeader {
    uint32_t offset = 0;              // in its archive stream
    uint32_t size = 0;
    uint32_t resource_file_index = 0; // which archive stream
    std::string patch_file_name;      // the resource's name, also the name of its loose file
    uint32_t patch_file_offset = 0;   // in the loose file
    bool patch = false;               // read from the loose file
    bool valid = true;                // may be read
    int32_t data = 0;                 // carried for the table's users
    uint32_t flags = 0;

    bool operator==(const ResourceHeader&) const = default;
};

struct ResourceRecord {
    int type = 0;
    std::vector<ResourceHeader> headers;

    uint32_t Count() const { return uint32_t(headers.size()); }
    ResourceHeader& operator[](uint32_t index) { return headers[index]; }
    const ResourceHeader& operator[](uint32_t index) const { return headers[index]; }
};

// The text forms ("offset= 12" ...), as the master map and a loose texture's
// ".map" hold them. Reading is in ResourceMap.h.
void WriteResourceHeader(std::string& out, const ResourceHeader& header);
void WriteResourceRecord(std::string& out, const ResourceRecord& record);
