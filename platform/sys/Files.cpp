#include "platform/sys/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>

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

namespace {

// The file a save replaces: a symbolic link is followed to the file it names
// (a link that names nothing yet names the file to create), so that the link
// itself stays and its target gets the new contents, as a write in place
// would have done. Empty, with errno set, when a link cannot be followed.
std::string SavedFileBehind(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) {
            if (n >= 0) errno = n == 0 ? ENOENT : ENAMETOOLONG;
            return {};
        }
        std::string next(target.data(), static_cast<size_t>(n));
        const size_t slash = path.find_last_of('/');
        if (next.front() != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
        path = std::move(next);
    }
    errno = ELOOP;
    return {};
}

// A name no file has yet, created beside `path` and open for writing. The
// name starts with '.' and ends in ".tmp", so that a save cut off by a crash
// leaves nothing that passes for one of the game's files.
int CreateBeside(const std::string& path, std::string* name) {
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    // Cut short, so that a name near the longest a folder takes still has
    // room for the marks around it.
    const std::string base = (slash == std::string::npos ? path : path.substr(slash + 1)).substr(0, 200);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(8, 'x');
        for (char& c : suffix) c = letters[random() % (sizeof letters - 1)];
        *name = dir + "." + base + "." + suffix + ".tmp";
        const int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void SyncDirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The file is already replaced whole; a folder that cannot be synced
    // (some file systems refuse) only leaves the rename less durable.
    fsync(fd);
    close(fd);
}

} // namespace

int SaveFile(const std::string& rawPath, const std::function<bool(std::FILE*)>& write) {
    const std::string path = SavedFileBehind(NormalizeSeparators(rawPath));
    if (path.empty()) return errno ? errno : EIO;

    struct stat old;
    const bool exists = stat(path.c_str(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode)) return EISDIR;
        // A rename needs no right to the file it replaces: the file's own
        // permission is asked for here, as opening it for writing would.
        if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno ? errno : EACCES;
    }

    std::string temporary;
    const int fd = CreateBeside(path, &temporary);
    if (fd < 0) return errno ? errno : EIO;
    int error = 0;
    if (exists) {
        // Who owns the old file can only be kept by a process allowed to
        // give files away; its permission bits are kept always.
        if (fchown(fd, old.st_uid, old.st_gid) != 0) errno = 0;
        if (fchmod(fd, old.st_mode & 07777) != 0) error = errno;
    }
    std::FILE* file = error ? nullptr : fdopen(fd, "wb");
    if (!file && !error) error = errno ? errno : EIO;
    if (file) {
        errno = 0;
        bool written = false;
        try {
            written = write(file);
        } catch (...) {
            std::fclose(file);
            unlink(temporary.c_str());
            throw;
        }
        if (!written || std::ferror(file)) error = errno ? errno : EIO;
        if (!error && std::fflush(file) != 0) error = errno ? errno : EIO;
        if (!error && fsync(fileno(file)) != 0) error = errno ? errno : EIO;
        if (std::fclose(file) != 0 && !error) error = errno ? errno : EIO;
    } else {
        close(fd);
    }
    if (!error && rename(temporary.c_str(), path.c_str()) != 0) error = errno ? errno : EIO;
    if (error) {
        unlink(temporary.c_str());
        return error;
    }
    SyncDirectoryOf(path);
    return 0;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
    return SaveFile(path, [&](std::FILE* f) { return std::fwrite(data, 1, size, f) == size; }) == 0;
}

} // namespace plat
