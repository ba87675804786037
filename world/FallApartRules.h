#pragma once
// How a physical thing breaks into chunks: the chunk list of its model
// ("<code>U.chl", or "<code>H.chl" at the higher model level) with one chunk
// file per chunk, and the rule base ("<code>.bar") that says, for a set of
// remaining chunks and a damaged chunk, whether the thing may break apart
// and which groups of chunks come off together. All three are text files in
// the model directory, read once when the definition is prepared.
//
// The readers take the text whole and refuse, with the line or token named,
// anything outside the format; the file readers then end the program with
// the file named. A missing rule file or chunk list is no error: the type
// then has no rules or no chunks.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Vector3d.h"

// A definition has at most this many chunks; every chunk index of a rule
// lies below it.
constexpr int MAX_FALL_APART_CHUNKS = 10;

// One group of chunks that come off together.
struct FallApartRuleList {
    std::vector<int32_t> items;
};

struct FallApartRule {
    bool canBreakApart = false;
    // Flag k is set when chunk k is named by "ifhas:".
    uint8_t ifHas[MAX_FALL_APART_CHUNKS] = {};
    // The rule applies whatever chunk was damaged.
    bool ignoreDamaged = false;
    // Flag k is set when chunk k is named by "damaged:".
    uint8_t damaged[MAX_FALL_APART_CHUNKS] = {};
    std::vector<FallApartRuleList> lists;
};

// One chunk as its chunk file describes it (the chunk thing that flies off
// is another: FallApartChunk).
struct FallApartChunkRecord {
    std::string name; // the model code and the chunk's index
    double scale = 0.0;
    Vector3d<double> centre{0, 0, 0};
    std::vector<int32_t> subSystems;
    // The chunk's collision model among the fall-apart ones; -1 until loaded.
    int32_t fallApartIndex = -1;
};

// The longest ".bar" line (line end included), and the longest token of the
// chunk lists and chunk files.
constexpr unsigned FALL_APART_LINE_LIMIT = 99;
constexpr unsigned FALL_APART_TOKEN_LIMIT = 99;

// The rules of a ".bar" text; false with the line and what is wrong.
bool ParseFallApartRules(std::string_view text, std::vector<FallApartRule>* rules, std::string* error);
// The file: false when it cannot be read (no rules); a file outside the
// format ends the program naming it.
bool ReadFallApartRules(const std::string& path, std::vector<FallApartRule>* rules);

// The rule a thing that has just broken starts with: the one rule that names
// exactly all its chunks and either ignores the damaged chunk or names it;
// -1 when none or more than one does (a damaged chunk of -1 matches only
// rules that ignore it).
int ChooseChunkSet(const std::vector<FallApartRule>& rules, unsigned numChunks, int damagedChunk);

// The chunk file names of a ".chl" text, at most MAX_FALL_APART_CHUNKS (the
// rest are dropped with a trace line); false with what is wrong. A name that
// could leave the model directory is refused.
bool ParseChunkList(std::string_view text, std::vector<std::string>* names, std::string* error);
// One chunk file's scale, centre and sub-systems; false with what is wrong.
bool ParseChunkFile(std::string_view text, FallApartChunkRecord* chunk, std::string* error);

// The chunk list of a model code in the model directory for a model level.
std::string ChunkListPath(const std::string& modelDirectory, const std::string& modelCode, int modelLevel);
// Chunk i's name: the model code and the index ("ab3", "ab12").
std::string ChunkName(const std::string& modelCode, int index);
// The collision model of chunk i: "<code><i>K" at a model level other than
// 0, "<code><i>C" at level 0.
std::string ChunkCollisionModelName(const std::string& modelCode, int index, int modelLevel);

// The chunks of a model code: false (no chunks) when there is no chunk list;
// a list or chunk file outside the format, or a chunk file that cannot be
// read, ends the program naming it. Collision models are not loaded here:
// LoadChunkCollisionModels does that with the object database's loader.
bool ReadFallApartChunks(const std::string& modelDirectory, const std::string& modelCode, int modelLevel,
                         std::vector<FallApartChunkRecord>* chunks);
void LoadChunkCollisionModels(const std::string& modelCode, int modelLevel, std::vector<FallApartChunkRecord>& chunks,
                              int (*load)(const char* collisionName));
