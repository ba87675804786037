#pragma once
// What the tests that run the program itself share: its output files read
// whole, and a copy of the sample game directory the build wrote.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sample game directory without a settings file or dump.
inline void CopyGameDirectory(const std::string& to) {
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry : fs::directory_iterator(MERIDANE_BINARY_DIR "/game")) {
        const std::string name = entry.path().filename().string();
        if (name != "Meridane.ini" && name != "dump")
            fs::copy(entry.path(), fs::path(to) / name, fs::copy_options::recursive);
    }
}
