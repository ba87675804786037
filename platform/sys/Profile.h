#pragma once
// INI ("private profile") files with the semantics the game was written
// against:
// - section and key names compare ignoring case (and surrounding blanks);
// - values lose surrounding blanks and one pair of matching quotes;
// - a write replaces the first matching key in place, appends a new key at
//   the end of its section and a new section at the end of the file, so a
//   file built from nothing lists sections and keys in order of first write;
//   every other line (unknown keys, comments, blank lines) is kept as it was;
// - a file without write permission is never written: the write fails;
// - a section is read whole, with no size limit;
// - lines end with CR LF, LF or a lone CR; a file written keeps CR LF when
//   it has them; trailing NUL and Ctrl-Z bytes are not text;
// - a line "[name" without its ']' is an ordinary line, not a section.
// The file name is looked up case-insensitively. Each call reads the file
// afresh; calls are serialised within the process.
#include <string>
#include <vector>

namespace plat {

// The value of `key` in `section`, or `defaultValue` when the file, the
// section or the key is absent, or the key's line has no '='.
std::string ProfileReadString(const std::string& section, const std::string& key,
                              const std::string& defaultValue, const std::string& file);

// The value as an integer (decimal, optional sign, "0x" hex), or
// `defaultValue` when absent or empty. Text that is not a number gives 0,
// and trailing junk after the digits is ignored, as on the original platform.
int ProfileReadInt(const std::string& section, const std::string& key, int defaultValue,
                   const std::string& file);

// Whether the key exists, and its raw (trimmed, unquoted) value.
bool ProfileFindValue(const std::string& section, const std::string& key, const std::string& file,
                      std::string* value);

// One line of a section: the key and the value as the reader sees them.
struct ProfileEntry {
    std::string key;
    std::string value;
};

// Every key line of the first section of that name, in file order. Comment
// lines (';') and blank lines are left out; a line without '=' is a key with
// an empty value.
std::vector<ProfileEntry> ProfileReadSection(const std::string& section, const std::string& file);

// The section names of the file, in file order.
std::vector<std::string> ProfileSectionNames(const std::string& file);

// Sets key=value (creating the file, the section or the key as needed).
// False when the file is read-only or cannot be written.
bool ProfileWriteString(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& file);

} // namespace plat
