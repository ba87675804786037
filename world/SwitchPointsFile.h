#pragma once
// The level-of-detail switch points file ("SwitchPoints.lod"): what the model
// viewer writes when it ends and what the object database reads back at the
// next start. One module frames both, so the two cannot drift apart. The
// file is a count (the number of exact types, not of records), then one
// record per physical definition: its id, 5 model and 4 texture switch
// points, and a display name for the people who edit the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SwitchPointsFile {

constexpr const char* FILE_NAME = "SwitchPoints.lod";
constexpr int MODEL_POINTS = 5;
constexpr int TEXTURE_POINTS = 4;
// id, 9 floats and the shortest name (one length byte).
constexpr size_t MIN_RECORD_SIZE = 4 + 4 * (MODEL_POINTS + TEXTURE_POINTS) + 1;

struct Record {
    int32_t definitionId = 0;
    float model[MODEL_POINTS] = {};
    float texture[TEXTURE_POINTS] = {};
    std::string name;
};

// The whole file's bytes (little-endian; the name in the archive's string
// form: one length byte, or 0xFF and 16 bits, or 0xFF 0xFFFF and 32 bits).
std::vector<uint8_t> Write(int32_t count, const std::vector<Record>& records);

// Reads the whole file before anything is applied: every length is checked
// against the bytes left, and a file that ends inside a record or holds a
// name longer than what follows is refused whole (false, `error` says why).
// The count is handed back as read; the caller judges it.
bool Parse(const uint8_t* data, size_t size, int32_t& count, std::vector<Record>& records, std::string& error);

} // namespace SwitchPointsFile
