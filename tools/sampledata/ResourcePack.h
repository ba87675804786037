#pragma once
// Collects resources into archive streams and writes them with the master map
// that describes them, as the loader reads them. Each sample-data writer adds
// its resources; the tool writes the pack once at the end.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ResourceMap.h"

namespace sampledata {

class ResourcePack {
public:
    // Stream names are paths relative to the game directory (they stand in the map as they are).
    explicit ResourcePack(std::vector<std::string> streamNames);

    // Appends a resource to a stream; returns its index in the table of its type.
    int Add(unsigned stream, int type, const std::string& name, const std::vector<uint8_t>& bytes,
            uint32_t flags = 0);
    // Appends an entry that no reader may read (valid false, in no stream).
    int AddInvalid(int type, const std::string& name);
    // A texture: its levels as consecutive entries of one name (the last one
    // is the one found by name). Four levels, or twelve with the flag set.
    int AddTexture(unsigned stream, const std::string& name, const std::vector<std::vector<uint8_t>>& levels,
                   uint32_t flags = 0);

    const ResourceMap& Map() const { return map_; }

    // Writes the streams and "<objectData>/meridanemaster.map" under `game`.
    // Throws std::runtime_error naming the file that could not be written.
    void Write(const std::filesystem::path& game, const std::string& objectData = "data") const;

private:
    ResourceMap map_;
    std::vector<std::vector<uint8_t>> streams_;
};

// A loose texture for the patch directory, replacing the pack's texture of
// that name: its file holds the levels at the loose-file offsets the pack's
// entries give (each level at most as long as the pack's), and its ".map"
// gives their sizes and flags (block 1, in entry order).
void WriteLooseTexture(const std::filesystem::path& patchDirectory, const ResourcePack& pack,
                       const std::string& name, const std::vector<std::vector<uint8_t>>& levels,
                       uint32_t flags = 0);

// Writes bytes to a file, creating its directory; throws std::runtime_error on failure.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void WriteFile(const std::filesystem::path& path, const std::string& text);

} // namespace sampledata
