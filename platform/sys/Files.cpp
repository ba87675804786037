#include "platform/sys/Files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace plat {

std::string NormalizeSeparators(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string JoinPath(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    bool aSlash = a.back() == '/';
    bool bSlash = b.front() == '/';
    if (aSlash && bSlash) return a + b.substr(1);
    if (aSlash || bSlash) return a + b;
    return a + "/" + b;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsReadOnlyFile(const std::string& path) {
    struct stat st;
    if (stat(ResolvePath(path).c_str(), &st) != 0) return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

std::vector<std::string> ListDirectory(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> FindFileNoCase(const std::string& rawPath) {
    std::string path = NormalizeSeparators(rawPath);
    if (path.empty()) return std::nullopt;
    if (FileExists(path)) return path;

    // Walk the components, keeping the exact spelling where it exists and
    // taking the first (sorted) case-insensitive match where it does not.
    std::string resolved;
    size_t pos = 0;
    if (path.front() == '/') {
        resolved = "/";
        pos = 1;
    }
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        pos = slash == std::string::npos ? path.size() + 1 : slash + 1;
        if (part.empty() || part == ".") {
            if (resolved.empty() && part == ".") resolved = ".";
            continue;
        }
        std::string candidate = resolved.empty() ? part : JoinPath(resolved, part);
        if (part != ".." && !FileExists(candidate)) {
            std::string dir = resolved.empty() ? "." : resolved;
            std::optional<std::string> match;
            for (const std::string& name : ListDirectory(dir)) {
                if (EqualsNoCase(name, part)) {
                    match = name;
                    break;
                }
            }
            if (!match) return std::nullopt;
            candidate = resolved.empty() ? *match : JoinPath(resolved, *match);
        }
        resolved = candidate;
    }
    if (resolved.empty() || !FileExists(resolved)) return std::nullopt;
    return resolved;
}

std::string ResolvePath(const std::string& path) {
    std::optional<std::string> found = FindFileNoCase(path);
    return found ? *found : NormalizeSeparators(path);
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
    std::optional<std::string> found = FindFileNoCase(path);
    if (!found || IsDirectory(*found)) return std::nullopt;
    FILE* f = std::fopen(found->c_str(), "rb");
    if (!f) return std::nullopt;
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    return data;
}

std::optional<std::string> ReadWholeTextFile(const std::string& path) {
    std::optional<std::vector<uint8_t>> data = ReadWholeFile(path);
    if (!data) return std::nullopt;
    return std::string(data->begin(), data->end());
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(NormalizeSeparators(path).c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

} // namespace plat
