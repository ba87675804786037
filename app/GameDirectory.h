#pragma once
// Where the program runs. Everything it reads and writes is relative to its
// working directory, the game directory; started from elsewhere (the source
// tree, the build directory) it would find no data and stop with a box about
// a file it cannot write. The sample game directory sits beside the program.
#include <filesystem>

// The directory to move to: empty when the working directory is a game
// directory (it holds the data folder or the settings file) or when no game
// directory is beside the program either.
std::filesystem::path GameDirectoryToEnter(const std::filesystem::path& working,
                                           const std::filesystem::path& program);

// Moves the process into the game directory beside the program where the
// working directory is none. Returns whether it moved.
bool EnterGameDirectory();
