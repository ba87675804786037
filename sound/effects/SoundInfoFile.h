#pragma once
// The reader of the two sound description files, "soundinfo.txt" (the
// cockpit sounds) and "sound3dinfo.txt" (the positional sound types). Both
// are records of a '#' header line and five "Key: value" lines; the first
// key line names the sound, which the caller looks up in its name table.
//
// The files come from outside the program: a line longer than the reader's
// 100-character buffer is taken in pieces, a name the table lacks or one
// whose position is beyond the caller's table skips its record, and every
// such fault is reported as one line for the trace instead of stopping the
// game.
#include <functional>
#include <string>
#include <vector>

namespace soundinfo {

struct Record {
    // The sound's index, below the caller's count.
    int index = 0;
    // The value token of each key line after the name, in key order; empty
    // where the line had none.
    std::vector<std::string> values;
};

// Answers the position of a name in the caller's table, or false.
using NameLookup = std::function<bool(const char* name, unsigned* index)>;

// Reads records from `text` until its end or a line, where a header is due,
// that does not begin with '#'. `keys` are the five keys in their order
// ("SoundID:" first), compared without regard to case; `count` bounds the
// indices. `problems` receives one line per fault.
std::vector<Record> Parse(const std::string& text, const std::vector<std::string>& keys, const NameLookup& lookup,
                          int count, std::vector<std::string>* problems);

// A value read as the C library's atoi reads it (an optional sign and the
// leading digits, 0 without digits), held within the int range.
int ReadInt(const std::string& value);

// The whole file, or false when it cannot be opened.
bool LoadText(const std::string& path, std::string* text);

} // namespace soundinfo
