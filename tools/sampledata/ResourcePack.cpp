/*
 * Collects resources in memory and writes them out as archive streams with a map describing them.
 * Each addition appends bytes to a stream and a header to the record of its type, the header
 * holding the place of the bytes in that stream; nothing reaches the disk until Write.
 * WriteLooseTexture works from a filled pack, since it copies the headers that AddTexture made.
 */
#include "tools/sampledata/ResourcePack.h"

#include <fstream>
#include <stdexcept>

namespace sampledata {

namespace fs = std::filesystem;

// The streams are sized before the body moves the names away. A record's position equals its type,
// which the other methods rely on when indexing.
ResourcePack::ResourcePack(std::vector<std::string> streamNames) : streams_(streamNames.size()) {
    map_.hdStreams = std::move(streamNames);
    map_.records.resize(RESOURCE_TYPE_COUNT);
    for (int t = 0; t < RESOURCE_TYPE_COUNT; ++t)
        map_.records[t].type = t;
}

// The checks come before any change, so a refused resource leaves the pack as it was. Returns the
// position among the resources of the same type, not within the stream.
int ResourcePack::Add(unsigned stream, int type, const std::string& name, const std::vector<uint8_t>& bytes,
                      uint32_t flags) {
    // The name is one token of the map's text.
    if (stream >= streams_.size() || type < 0 || type >= RESOURCE_TYPE_COUNT || name.empty() ||
        name.size() > MAX_PATCH_FILE_NAME || name.find_first_of(" \t\r\n\v\f") != std::string::npos)
        throw std::invalid_argument("ResourcePack: bad resource \"" + name + "\"");
    ResourceHeader h;
    // Taken before the bytes are appended: 20 bytes added to a stream of 100 get offset 100.
    h.offset = uint32_t(streams_[stream].size());
    h.size = uint32_t(bytes.size());
    h.resource_file_index = stream;
    h.patch_file_name = name;
    h.flags = flags;
    streams_[stream].insert(streams_[stream].end(), bytes.begin(), bytes.end());
    map_.records[type].headers.push_back(h);
    return int(map_.records[type].Count()) - 1;
}

// Takes up an index in its type's record without adding bytes to a stream. A type out of range
// throws std::out_of_range.
int ResourcePack::AddInvalid(int type, const std::string& name) {
    ResourceHeader h;
    h.patch_file_name = name;
    h.valid = false;
    map_.records.at(type).headers.push_back(h);
    return int(map_.records[type].Count()) - 1;
}

// Each level becomes a resource of its own under the same name. They are added in a row, so the
// index returned is the last level's, and with four levels the first is 3 lower.
int ResourcePack::AddTexture(unsigned stream, const std::string& name,
                             const std::vector<std::vector<uint8_t>>& levels, uint32_t flags) {
    const size_t n = (flags & TEXTURE_FLAG_TWELVE_LEVELS) ? 12 : 4;
    if (levels.size() != n)
        throw std::invalid_argument("ResourcePack: texture " + name + " needs " + std::to_string(n) + " levels");
    // A loose copy holds the levels one after another, like the archive.
    uint32_t looseOffset = 0;
    int index = -1;
    for (const std::vector<uint8_t>& level : levels) {
        index = Add(stream, TEXTURE_RES, name, level, flags);
        // Levels of 100, 50 and 20 bytes get loose offsets 0, 100 and 150, wherever they lie in
        // the stream.
        map_.records[TEXTURE_RES][index].patch_file_offset = looseOffset;
        looseOffset += uint32_t(level.size());
    }
    return index;
}

void ResourcePack::Write(const fs::path& game, const std::string& objectData) const {
    for (size_t i = 0; i < streams_.size(); ++i)
        WriteFile(game / map_.hdStreams[i], streams_[i]);
    WriteFile(game / objectData / MASTER_MAP_NAME, FormatResourceMap(map_));
}

void WriteLooseTexture(const fs::path& patchDirectory, const ResourcePack& pack, const std::string& name,
                       const std::vector<std::vector<uint8_t>>& levels, uint32_t flags) {
    const ResourceRecord& textures = pack.Map().records.at(TEXTURE_RES);
    std::vector<const ResourceHeader*> entries;
    // Entries are matched by name alone, in the order they were added; a four-level texture added
    // twice has eight and is refused below.
    for (const ResourceHeader& h : textures.headers)
        if (h.patch_file_name == name)
            entries.push_back(&h);
    if (entries.size() != levels.size())
        throw std::invalid_argument("WriteLooseTexture: " + name + " has " + std::to_string(entries.size()) +
                                    " entries in the pack");
    ResourceMap looseMap;
    // The lower types stay as empty records, so that position still equals type.
    looseMap.records.resize(TEXTURE_RES + 1);
    looseMap.records[TEXTURE_RES].type = TEXTURE_RES;
    std::vector<uint8_t> file;
    for (size_t j = 0; j < levels.size(); ++j) {
        if (levels[j].size() > entries[j]->size)
            throw std::invalid_argument("WriteLooseTexture: a level of " + name + " is longer than the pack's");
        // Pads with zeros up to the level's offset in the pack's layout. If the pack's first level
        // has 100 bytes and the loose one 80, the second still starts at 100. The length check
        // above keeps this from cutting into the level before.
        file.resize(entries[j]->patch_file_offset);
        file.insert(file.end(), levels[j].begin(), levels[j].end());
        ResourceHeader h = *entries[j];
        h.size = uint32_t(levels[j].size());
        h.flags = flags;
        looseMap.records[TEXTURE_RES].headers.push_back(h);
    }
    WriteFile(patchDirectory / name, file);
    // Swaps a four-character ending: "ASS0101.bmp" gets "ASS0101.map".
    WriteFile(patchDirectory / (name.substr(0, name.size() - 4) + ".map"), FormatResourceMap(looseMap));
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

void WriteFile(const fs::path& path, const std::string& text) {
    // An error in creating the directory is not reported here; opening the file then fails and the
    // test at the end throws.
    std::error_code ec;
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    // Closing flushes the buffer, so a late write error shows in the test below.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace sampledata
