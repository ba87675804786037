/*
 * Moves a process started outside a game directory into the game folder beside its executable; any
 * failed step leaves the working directory unchanged.
 */
#include "app/GameDirectory.h"

#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsGameDirectory(const fs::path& dir) {
    std::error_code error;
    // With the error code, a missing or unreadable path answers false instead of throwing.
    return fs::is_directory(dir / "data", error) || fs::is_regular_file(dir / "Meridane.ini", error);
}

} // namespace

fs::path GameDirectoryToEnter(const fs::path& working, const fs::path& program) {
    if (IsGameDirectory(working) || program.empty())
        return {};
    const fs::path beside = program.parent_path() / "game";
    std::error_code error;
    return fs::is_directory(beside / "data", error) ? beside : fs::path{};
}

bool EnterGameDirectory() {
    std::error_code error;
    const fs::path working = fs::current_path(error);
    if (error)
        return false;
    // The Linux link to the running executable; where it cannot be read the program stays put.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return false;
    const fs::path target = GameDirectoryToEnter(working, program);
    if (target.empty())
        return false;
    fs::current_path(target, error);
    if (error)
        return false;
    std::fprintf(stderr, "meridane: %s is no game directory: running in %s\n", working.c_str(), target.c_str());
    return true;
}
