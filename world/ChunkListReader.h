#pragma once
// The text of the fall-apart side files: the chunk list ("<code>H.chl" or
// "<code>U.chl": a header word, the chunk count and one chunk file name per
// chunk) and each chunk file (label and scale, label and the three values of
// the centre, label and the sub-system count, then a label and a number per
// sub-system). Tokens are separated by white space, at most 99 characters
// each; labels are not compared. The readers never trust a count: they
// stop at the end of the text with an error naming what was missing.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Vector3d.h"

// A piece a physical thing breaks into: named "<model code><index>", placed
// and scaled by its chunk file, with the sub-systems it carries away and its
// collision model among the fall-apart ones.
struct FallApartChunk {
    std::string name;
    double scale = 0;
    Vector3d<double> centre{0, 0, 0};
    std::vector<int32_t> subSystems;
    int32_t fallApartIndex = -1;
};

namespace ChunkListReader {

constexpr unsigned MAX_TOKEN = 99;

// The count the list declares and the file names that follow it (at most
// `maxNames` of them are read). False with `error` set on a malformed list.
bool ReadList(const std::string& text, unsigned maxNames, unsigned long& count, std::vector<std::string>& names,
              std::string& error);
// A chunk file's scale, centre and sub-systems (the name and the model index
// are the caller's). A sub-system count of 0 is read as such.
bool ReadChunk(const std::string& text, FallApartChunk& chunk, std::string& error);
// A name from a list that stays inside the model directory.
bool IsPlainFileName(const std::string& name);

} // namespace ChunkListReader
