#pragma once
// What the tests that run the program itself share: its output files read
// whole, and a copy of the sample game directory the build wrote.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/fakes/ChildProcess.h"
#include "tools/sampledata/SampleFileList.h"

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sample game directory as the build wrote it: the files its writer
// listed, without the settings file (each test's program writes its own or
// is given one). What a player made by playing in the directory (`make
// play` plays there: the input record, a rebinding's User.config, saved
// games, screenshots) is left behind: a test's program would read it (a
// player's input record played back), or a test could not make its own
// (the fed input's pipe). Throws, with the reason, when a file cannot be
// copied.
inline void CopyGameDirectory(const std::string& to, const std::string& from = MERIDANE_BINARY_DIR "/game") {
    namespace fs = std::filesystem;
    const fs::path listPath = fs::path(from) / sampledata::SAMPLE_FILE_LIST;
    std::ifstream list(listPath);
    if (!list)
        throw std::runtime_error(listPath.string() + ": no list of the sample's files (the gamedir target writes it)");
    int copied = 0;
    for (std::string file; std::getline(list, file);) {
        if (file.empty() || file == "Meridane.ini")
            continue;
        const fs::path target = fs::path(to) / file;
        fs::create_directories(target.parent_path());
        fs::copy_file(fs::path(from) / file, target);
        ++copied;
    }
    if (copied == 0)
        throw std::runtime_error(listPath.string() + " names no file");
}
