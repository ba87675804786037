#pragma once
// Chunk names as the model tools write them: a list of three-character chunk
// codes, each behind an underscore ("_ab1_ab2"), and the list of a model's
// chunk names.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// The position of the second '_' of `s`, or 65535 when it has fewer than two.
uint32_t FindSecondUnderscore(const char* s);

// The code at `index` of a code list: false at the end of the list (or when
// fewer than three characters follow the underscore); else copies the three
// characters behind the '_' into `code` and moves `index` past them.
bool NextChunkCode(const char* list, uint32_t& index, char (&code)[3]);

class ChunkNameList {
public:
    void Add(const std::string& name) { names.push_back(name); }
    uint32_t GetCount() const { return uint32_t(names.size()); }
    const std::string& GetName(uint32_t i) const { return names[i]; }
    // "TotalChunks: <n>", then a name a line.
    void Print(std::ostream& os) const;

private:
    std::vector<std::string> names;
};
