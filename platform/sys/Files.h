#pragma once
// File names and small file helpers. Paths are joined with '/'. The game's
// writers and readers spell data names in different cases, so data files are
// found case-insensitively, one path component at a time.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plat {

// Turns '\' separators into '/'.
std::string NormalizeSeparators(std::string path);

// Joins two path parts with exactly one '/' between them; an empty part is skipped.
std::string JoinPath(const std::string& a, const std::string& b);

// The existing file or directory whose name matches `path` ignoring case,
// component by component (an exact match wins). nullopt when there is none.
std::optional<std::string> FindFileNoCase(const std::string& path);

// FindFileNoCase, or `path` itself (with '/' separators) when nothing matches,
// so that a writer creates the name it was given.
std::string ResolvePath(const std::string& path);

bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);

// True when the file exists and nobody may write it (no write permission
// bit): the read-only attribute of the game's world. Checked explicitly,
// because a privileged process could otherwise write it regardless.
bool IsReadOnlyFile(const std::string& path);

// The whole file, or nullopt when it cannot be read. `path` is resolved
// case-insensitively.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path);
std::optional<std::string> ReadWholeTextFile(const std::string& path);

// The one way to save a file that a player or modder keeps: whole or not at
// all. The new contents go to a new file beside the old one (same folder,
// a name of its own, the old file's permission bits), are flushed and synced
// to the disk, and that file is renamed over the old one. When anything
// fails (no room, a folder that takes no new file, `write` answering false
// or throwing, which goes on to the caller) the new file is removed and the
// old one is left as it was, byte for byte; a save killed half-way leaves
// the old one too. An existing file that may not be written is refused, as a
// write in place would be. A symbolic link is written through: its target
// gets the contents, the link stays.
// 0 when saved, otherwise the errno value that says why not.
int SaveFile(const std::string& path, const std::function<bool(std::FILE*)>& write);

// SaveFile of the bytes given; false when the file is not saved.
bool WriteWholeFile(const std::string& path, const void* data, size_t size);

// Names of the entries of a directory (no "." or ".."), sorted, without
// changing the process's working directory. Empty when it cannot be read.
std::vector<std::string> ListDirectory(const std::string& dir);

// Case-insensitive comparison of ASCII names.
bool EqualsNoCase(const std::string& a, const std::string& b);

} // namespace plat
